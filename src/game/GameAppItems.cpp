// GameApp's services over the scenes' progress: the composite-item registry,
// the reusable tools, the open tasks, the found-task names and the two
// chronometer queries. They read members of particular scene classes; a
// scene object that is missing reads as untouched. Main thread.

#include <array>
#include <string>
#include <vector>

#include "engine/hxLocalization.h"
#include "game/GameApp.h"
#include "game/SceneStubs.h"
#include "game/ShellTables.h"

namespace {

// The messages are GameApp.cpp's: section "gameapp_msg".
constexpr const char* kKeyFile = "GameApp.cpp";

// The scene object of a state as its class, null when it is missing.
template <class TScene>
const TScene* SceneOf(const GameApp& app, TGameState state)
{
    return dynamic_cast<const TScene*>(app.GetSceneOfState(state));
}

} // namespace

void GameApp::BuildComplexItems()
{
    m_Inventory.ClearComplexItems();
    for (const TComplexItemRow& row : kComplexItemRows)
        (void)m_Inventory.AddComplexItem(row.inventoryId, hxGetItemName(row.nameKey));
}

void GameApp::ConsumeInventoryItem(const std::string& itemId)
{
    const auto freeOfComplexUse = [this](const char* id) { return m_Inventory.IsItemFreeOfComplexUse(id); };
    bool reusable = true;
    bool lastUse = false;
    if (itemId == "inventory_leather_glove") {
        const auto* s1 = SceneOf<TScreen_01>(*this, 9);
        const auto* s2 = SceneOf<TScreen_02>(*this, 12);
        lastUse = s1 != nullptr && s1->m_bLeatherGloveUsed && s2 != nullptr && s2->m_iLeatherGloveUsed >= 6;
    } else if (itemId == "inventory_adjustable_wrench") {
        const auto* s6 = SceneOf<TScreen_06>(*this, 17);
        lastUse = freeOfComplexUse("inventory_adjustable_wrench") && s6 != nullptr && s6->m_bAdjustableWrenchUsed;
    } else if (itemId == "inventory_gas-jet") {
        const auto* s3 = SceneOf<TScreen_03>(*this, 13);
        lastUse = freeOfComplexUse("inventory_gas-jet") && s3 != nullptr && s3->m_bZ1GasJetUsed && s3->m_bZ2GasJetUsed;
    } else if (itemId == "inventory_claw_hammer") {
        const auto* s7 = SceneOf<TScreen_07>(*this, 19);
        const auto* s3 = SceneOf<TScreen_03>(*this, 13);
        const auto* s12 = SceneOf<TScreen_12>(*this, 28);
        lastUse = freeOfComplexUse("inventory_claw_hammer") && s7 != nullptr && s7->m_bClawHammerUsed &&
                  s3 != nullptr && s3->m_iClawHammerUsed >= 3 && s12 != nullptr && s12->m_bClawHammerUsed;
    } else if (itemId == "inventory_wrench") {
        const auto* s14 = SceneOf<TScreen_14>(*this, 31);
        lastUse = s14 != nullptr && s14->m_bWrenchUsed0 && s14->m_bWrenchUsed1 && s14->m_bWrenchUsed2;
    } else if (itemId == "inventory_dagger") {
        const auto* s9 = SceneOf<TScreen_09>(*this, 23);
        lastUse = s9 != nullptr && s9->m_bDaggerUsed && s9->m_iDaggerUsed >= 2;
    } else {
        reusable = false;
    }
    if (!reusable || lastUse) {
        m_Inventory.RemoveItem(itemId);
        return;
    }
    // The tool stays; the cursor lets go of it without the failure remark.
    m_Cursor.CancelFailFeedback();
    m_Cursor.AttachItem(nullptr, 0, false);
}

std::vector<std::string> GameApp::GetOpenTasks()
{
    const auto* s1p1 = SceneOf<TScreen_01P1>(*this, 10);
    const auto* s2 = SceneOf<TScreen_02>(*this, 12);
    const auto* s4 = SceneOf<TScreen_04>(*this, 15);
    const auto* s5 = SceneOf<TScreen_05>(*this, 16);
    const auto* s6 = SceneOf<TScreen_06>(*this, 17);
    const auto* s7 = SceneOf<TScreen_07>(*this, 19);
    const auto* s8 = SceneOf<TScreen_08>(*this, 21);
    const auto* s9 = SceneOf<TScreen_09>(*this, 23);

    const bool s2Trailer1 = s2 != nullptr && s2->m_bTrailer1Played;
    const bool s7Trailer10 = s7 != nullptr && s7->m_bTrailerPlayed10;
    // Teodor saved and the shard given.
    const bool s5Trailer2 = s5 != nullptr && s5->m_bTrailerPlayed2;
    const int s5State = s5 != nullptr ? s5->m_iCurState : 0;
    const int s8State = s8 != nullptr ? s8->m_iCurState : 0;

    const std::array<bool, kOpenTaskTexts.size()> open{
        s5 == nullptr || !s5->m_bOnceVisited,
        s1p1 != nullptr && s1p1->m_bOnceVisited && s1p1->m_iCurState < 3,
        s2Trailer1 && (s6 == nullptr || s6->m_iCurState < 3),
        s2Trailer1 && (s4 == nullptr || s4->m_iCurState == 0),
        s5State >= 2 && (s7 == nullptr || !s7->m_bTrailerPlayed0),
        s7Trailer10 && !s5Trailer2,
        s7Trailer10 && !s7->m_bTrailerPlayed8,
        s5Trailer2 && s5->m_iChronometerShardUsed < 5,
        s5Trailer2 && s8State == 0,
        s8State > 0 && (s9 == nullptr || s9->m_iCurState == 0),
    };
    std::vector<std::string> tasks;
    for (size_t i = 0; i < open.size(); ++i) {
        if (open[i])
            tasks.push_back(hxGetMsg(kKeyFile, kOpenTaskTexts[i]));
    }
    if (tasks.empty())
        tasks.emplace_back("none");
    return tasks;
}

bool GameApp::IsTaskObjectFound(const std::string& name) const
{
    for (const std::string& found : m_TaskObjectsFound) {
        if (found == name)
            return true;
    }
    return false;
}

std::vector<std::string> GameApp::GetFoundTaskPages() const
{
    std::vector<std::string> pages;
    for (const std::string& name : m_TaskObjectsFound) {
        if (name.find("_p2") == std::string::npos)
            pages.push_back(name);
    }
    return pages;
}

void GameApp::ResetFoundTasks()
{
    m_TaskObjectsFound.assign(1, "task_empty");
}

int GameApp::GetChronometerMode()
{
    const auto* s7 = SceneOf<TScreen_07>(*this, 19);
    return s7 == nullptr || s7->m_iCurState < 9 ? 1 : 2;
}

bool GameApp::IsChronometerAvailable()
{
    if (!m_bSSPresent)
        return false;
    if (m_pCurrentScreen != nullptr) {
        const THiddenObjectGame* scene = m_pCurrentScreen->GetHiddenObjectGame();
        if (scene != nullptr && scene->m_iChronoChannel >= 0)
            return false;
    }
    const auto* s7 = SceneOf<TScreen_07>(*this, 19);
    if (s7 != nullptr && s7->m_bTrailerPlayed10 && s7->m_iCurState < 9)
        return false;
    return true;
}
