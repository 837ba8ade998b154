// GameApp's services over the scenes' progress: the composite-item registry,
// the reusable tools, the open tasks, the found-task names and the two
// chronometer queries. They read members of particular scenes through the
// checked lookup; a member missing reads as untouched. Main thread.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/localisation/hxLocalization.h"
#include "game/GameApp.h"
#include "game/SceneMembers.h"
#include "gameplay/HiddenObjectGame.h"
#include "game/ShellTables.h"

namespace {

// The messages are GameApp.cpp's: section "gameapp_msg".
constexpr const char* kKeyFile = "GameApp.cpp";

// The path is a scene name, a dot and a member name. False can mean "not done" or "no such
// member"; the tool conditions below join their flags with "and", so a missing member keeps a tool
// rather than removing it.
bool Flag(std::string_view path)
{
    return GetSceneMember<bool>(path);
}

int Number(std::string_view path)
{
    return GetSceneMember<int>(path);
}

} // namespace

// Clearing first leaves only the table's rows after a repeated call. The names are looked up here,
// so they are those in force at the time of the call.
void GameApp::BuildComplexItems()
{
    m_Inventory.ClearComplexItems();
    for (const TComplexItemRow& row : kComplexItemRows)
        (void)m_Inventory.AddComplexItem(row.inventoryId, hxGetItemName(row.nameKey));
}

// An id with no branch here is single-use and goes on the first call. A listed tool goes only once
// all its recorded uses are done, so a scene must set its flag or counter before calling;
// otherwise the last use still counts as open and the tool stays.
void GameApp::ConsumeInventoryItem(const std::string& itemId)
{
    // Composite use is a separate claim on a tool: while the inventory answers false here, the
    // tool stays even if its scene uses are all done.
    const auto freeOfComplexUse = [this](const char* id) { return m_Inventory.IsItemFreeOfComplexUse(id); };
    bool reusable = true;
    bool lastUse = false;
    if (itemId == "inventory_leather_glove") {
        // Both scenes must be finished, in either order: with the flag set, a count of 5 keeps the
        // glove and 6 removes it.
        lastUse = Flag("Screen_01.m_bLeatherGloveUsed") && Number("Screen_02.m_iLeatherGloveUsed") >= 6;
    } else if (itemId == "inventory_adjustable_wrench") {
        lastUse = freeOfComplexUse("inventory_adjustable_wrench") && Flag("Screen_06.m_bAdjustableWrenchUsed");
    } else if (itemId == "inventory_gas-jet") {
        lastUse = freeOfComplexUse("inventory_gas-jet") && Flag("Screen_03.m_bZ1GasJetUsed") &&
                  Flag("Screen_03.m_bZ2GasJetUsed");
    } else if (itemId == "inventory_claw_hammer") {
        lastUse = freeOfComplexUse("inventory_claw_hammer") && Flag("Screen_07.m_bClawHammerUsed") &&
                  Number("Screen_03.m_iClawHammerUsed") >= 2 && Flag("Screen_12.m_bClawHammerUsed");
    } else if (itemId == "inventory_wrench") {
        lastUse = Flag("Screen_14.m_bWrenchUsed0") && Flag("Screen_14.m_bWrenchUsed1") &&
                  Flag("Screen_14.m_bWrenchUsed2");
    } else if (itemId == "inventory_dagger") {
        lastUse = Flag("Screen_09.m_bDaggerUsed") && Number("Screen_09.m_iDaggerUsed") >= 2;
    } else {
        reusable = false;
    }
    if (!reusable || lastUse) {
        // A used-up item leaves the pointer with the bar: left on it, hidden,
        // the pointer would show a carrying hand with nothing in it.
        hxWidget* widget = m_Inventory.FindItemWidget(itemId);
        // The widget is looked up before the removal, while the item is still there to be found;
        // afterwards the pointer is only compared, never dereferenced. An item other than the
        // removed one stays on the cursor.
        m_Inventory.RemoveItem(itemId);
        if (widget != nullptr && m_Cursor.GetAttachedItem() == widget) {
            m_Cursor.CancelFailFeedback();
            m_Cursor.AttachItem(nullptr, 0, false);
        }
        return;
    }
    // The tool stays; the cursor lets go of it without the failure remark.
    m_Cursor.CancelFailFeedback();
    m_Cursor.AttachItem(nullptr, 0, false);
}

std::vector<std::string> GameApp::GetOpenTasks()
{
    const bool s2Trailer1 = Flag("Screen_02.m_bTrailer1Played");
    const bool s7Trailer10 = Flag("Screen_07.m_bTrailerPlayed10");
    // Teodor saved and the shard given.
    const bool s5Trailer2 = Flag("Screen_05.m_bTrailerPlayed2");
    const int s5State = Number("Screen_05.m_iCurState");
    const int s8State = Number("Screen_08.m_iCurState");

    // Entry i decides whether text i of kOpenTaskTexts is shown, so both lists must keep the same
    // order. Too many entries fail to compile, but too few leave the tail false and its texts
    // never appear. With all progress untouched only entry 0 is true.
    const std::array<bool, kOpenTaskTexts.size()> open{
        !Flag("Screen_05.m_bOnceVisited"),
        Flag("Screen_01P1.m_bOnceVisited") && Number("Screen_01P1.m_iCurState") < 3,
        s2Trailer1 && Number("Screen_06.m_iCurState") < 3,
        s2Trailer1 && Number("Screen_04.m_iCurState") == 0,
        s5State >= 2 && !Flag("Screen_07.m_bTrailerPlayed0"),
        s7Trailer10 && !s5Trailer2,
        s7Trailer10 && !Flag("Screen_07.m_bTrailerPlayed8"),
        s5Trailer2 && Number("Screen_05.m_iChronometerShardUsed") < 5,
        s5Trailer2 && s8State == 0,
        s8State > 0 && Number("Screen_09.m_iCurState") == 0,
    };
    std::vector<std::string> tasks;
    for (size_t i = 0; i < open.size(); ++i) {
        if (open[i])
            tasks.push_back(hxGetMsg(kKeyFile, kOpenTaskTexts[i]));
    }
    // Callers get at least one entry; this word is a literal and does not pass through the message
    // lookup.
    if (tasks.empty())
        tasks.emplace_back("none");
    return tasks;
}

// The whole name must match, case included, so a name with a "_p2" suffix does not stand for the
// one without it.
bool GameApp::IsTaskObjectFound(const std::string& name) const
{
    for (const std::string& found : m_TaskObjectsFound) {
        if (found == name)
            return true;
    }
    return false;
}

// Keeps the order of finding and skips names with "_p2" anywhere in them: "a", "a_p2", "b" gives
// "a", "b".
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
    // The list is left with one placeholder, not empty, and the two queries above treat it like
    // any other name.
    m_TaskObjectsFound.assign(1, "task_empty");
}

// State 8 gives mode 1 and state 9 gives mode 2; an unreadable state counts as 0 and gives 1.
int GameApp::GetChronometerMode()
{
    return Number("Screen_07.m_iCurState") < 9 ? 1 : 2;
}

bool GameApp::IsChronometerAvailable()
{
    if (!m_bSSPresent)
        return false;
    if (m_pCurrentScreen != nullptr) {
        const THiddenObjectGame* scene = m_pCurrentScreen->GetHiddenObjectGame();
        // Channel 0 also refuses; only a negative value lets the check go on.
        if (scene != nullptr && scene->m_iChronoChannel >= 0)
            return false;
    }
    // From that trailer until state 9 the answer is no, so mode 1 is only available before the
    // trailer.
    if (Flag("Screen_07.m_bTrailerPlayed10") && Number("Screen_07.m_iCurState") < 9)
        return false;
    return true;
}
