#include "support/SceneStubs.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

#include <tinyxml.h>

#include "audio/SoundEffectManager.h"
#include "engine/core/ThxFunctor.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxHelpers.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "platform/system/Trace.h"

namespace {

constexpr const char* kFadeOut = "screen\\fadeinfadeout\\fadeout_animation.xml";
constexpr const char* kBackCallback = "PlaceholderBack";

// The stand-in whose Enter registered the back callback last.
TSceneStub* g_pBackOwner = nullptr;

// The members the shell and its tests read or set of scenes not built yet,
// by state; the base's members are everyone's.
struct TStubMemberRow {
    TGameState state;
    const char* name;
    TMemberType type;
};

constexpr TStubMemberRow kStubMembers[] = {
    {9, "m_bLeatherGloveUsed", TMemberType::Bool},
    {9, "m_bKeyUsed", TMemberType::Bool},
    {10, "m_bOnceVisited", TMemberType::Bool},
    {11, "m_bOnceVisited", TMemberType::Bool},
    {12, "m_iLeatherGloveUsed", TMemberType::Int},
    {12, "m_bTrailer1Played", TMemberType::Bool},
    {12, "m_bMapTaken", TMemberType::Bool},
    {13, "m_bZ1GasJetUsed", TMemberType::Bool},
    {13, "m_bZ2GasJetUsed", TMemberType::Bool},
    {13, "m_iClawHammerUsed", TMemberType::Int},
    {16, "m_bOnceVisited", TMemberType::Bool},
    // The trailer that ends with Teodor saved and the shard given.
    {16, "m_bTrailerPlayed2", TMemberType::Bool},
    {16, "m_bTrailerPlayed3", TMemberType::Bool},
    {16, "m_iChronometerShardUsed", TMemberType::Int},
    // What scene 4's street shows of the explosion, and the chronometer
    // carried in through scene 4's way.
    {16, "m_bTrailerPlaying0", TMemberType::Bool},
    {16, "m_bTrailerPlayed1", TMemberType::Bool},
    {16, "m_bShieldClicked", TMemberType::Bool},
    {16, "m_bPartChronometerTaken", TMemberType::Bool},
    {16, "m_bChronoBrought", TMemberType::Bool},
    {17, "m_bAdjustableWrenchUsed", TMemberType::Bool},
    {19, "m_bTrailerPlayed0", TMemberType::Bool},
    {19, "m_bTrailerPlayed8", TMemberType::Bool},
    // Its tenth trailer sends the watchmaker to scene 5.
    {19, "m_bTrailerPlayed9", TMemberType::Bool},
    {19, "m_bTrailerPlayed10", TMemberType::Bool},
    {19, "m_bClawHammerUsed", TMemberType::Bool},
    {19, "m_bCrackerUsed", TMemberType::Bool},
    // What the workshop's owl shows of the clock-hands lock.
    {20, "m_bZipperSliderUsed", TMemberType::Bool},
    {20, "m_bDogFigurineUsed", TMemberType::Bool},
    {20, "m_bMermaidFigurineUsed", TMemberType::Bool},
    {20, "m_iKeyUsedCnt", TMemberType::Int},
    {23, "m_bDaggerUsed", TMemberType::Bool},
    {23, "m_iDaggerUsed", TMemberType::Int},
    // Scene 3's villain waits for the end of the second trailer here.
    {23, "m_bTrailer2Played", TMemberType::Bool},
    // Scene 9's sparkle on the cylinder puzzle waits for both rewards.
    {24, "m_bJackTaken", TMemberType::Bool},
    {24, "m_bNippersTaken", TMemberType::Bool},
    {28, "m_bClawHammerUsed", TMemberType::Bool},
    {31, "m_bWrenchUsed0", TMemberType::Bool},
    {31, "m_bWrenchUsed1", TMemberType::Bool},
    {31, "m_bWrenchUsed2", TMemberType::Bool},
};

} // namespace

TSceneStub::TSceneStub(TGameState state)
    : m_iState(state),
      m_sClassName("T" + GetSceneNameOfState(state)),
      m_sStateElement(GetSceneNameOfState(state) + "State")
{
    for (const TStubMemberRow& row : kStubMembers) {
        if (row.state == state)
            m_Members.push_back({row.name, row.type});
    }
    Platform::WriteDebugOutput("stub: built " + m_sClassName + "\n");
}

TSceneStub::~TSceneStub()
{
    if (g_pBackOwner == this) {
        hxRegisterCallback::Unregister(kBackCallback);
        g_pBackOwner = nullptr;
    }
    Platform::WriteDebugOutput("stub: freed " + m_sClassName + "\n");
}

TMemberSlot TSceneStub::FindMember(std::string_view name)
{
    for (Member& member : m_Members) {
        if (member.name != name)
            continue;
        switch (member.type) {
        case TMemberType::Bool:
            return {member.type, &member.b};
        case TMemberType::Int:
            return {member.type, &member.i};
        case TMemberType::Float:
            return {member.type, &member.f};
        }
    }
    return FindBaseSceneMember(*this, name);
}

void TSceneStub::Enter()
{
    if (g_pLayoutManager == nullptr)
        return;
    hxRegisterCallback::Register(kBackCallback, hxMakeFunctor(this, &TSceneStub::OnBack));
    g_pBackOwner = this;
    g_pLayoutManager->UnloadAll();
    GameApp::GetHiddenObjectsListPic()->Clear();
    GameApp::GetCursor()->LoadCursorLayout();
    // The heads-up menu goes in before the placeholder's own layout, as in
    // every scene: it lies on its own layer above the scene either way.
    if (GameApp* app = GameApp::Get()) {
        app->m_InGameMenu.LoadGameMenuLayout();
        app->m_InGameMenu.SetListener(this);
        app->m_HintWindow.LoadLayout();
    }
    GameApp::GetHiddenObjectsList()->RefreshItems();
    GameApp::GetHintManager()->InitHintWidgets();
    GameApp::GetInventory()->RestoreItemWidgets();
    (void)g_pLayoutManager->LoadLayout(kLayout, true);
    if (hxWidget* title = g_pLayoutManager->FindWidget("PlaceholderTitle"))
        title->SetProperty("Text", std::string(GetStateName(m_iState)).c_str(), 0);
    // The hint manager's effects play over the scene; their layouts must be
    // there before the first one.
    TEffectsManager::LoadEffects();

    SetHiddenObjectsList(GameApp::GetHiddenObjectsList());
    SetInventory(GameApp::GetInventory());
    SetCursor(GameApp::GetCursor());
    SetHintManager(GameApp::GetHintManager());
    // One of each: an item to take, an object to carry onto its zone with a
    // stencil shown meanwhile, a plain target.
    AddPickableObject("inventory_key", "Key", "PlaceholderPickable", "", true, false);
    AddUsableObject("PlaceholderZone", "PlaceholderItem", true, 2, false, false);
    AddStencilObject("PlaceholderItem", "PlaceholderStencil");
    AddTargetObject("PlaceholderTarget", 2);
    LoadSceneState(false);
    RefreshWidgets();
}

void TSceneStub::SaveScreenState()
{
    TiXmlElement* root = GameApp::GetSaveRoot();
    if (root == nullptr)
        return;
    hxXmlRemoveChild(root, m_sStateElement.c_str());
    auto* element = new TiXmlElement(m_sStateElement.c_str());
    root->LinkEndChild(element);
    TEffectsManager::Save(element);
}

void TSceneStub::LoadSceneState(bool stateOnly)
{
    TiXmlElement* root = GameApp::GetSaveRoot();
    TiXmlElement* element = root != nullptr ? root->FirstChildElement(m_sStateElement.c_str()) : nullptr;
    GameApp* app = GameApp::Get();
    if (element == nullptr || stateOnly || app == nullptr)
        return;
    TEffectsManager::Load(&app->m_EffectsManager, element);
}

void TSceneStub::LeaveToMainMenu()
{
    // The scenes' own way out, forced: taken from the pause, its fade-out
    // runs on the clock time. Without the fade-out's data the end action
    // runs at once.
    FadeOutTo(hxMakeFunctor(this, &TSceneStub::OnLeaveFadeOutDone), true);
}

void TSceneStub::OnLeaveFadeOutDone(hxWidgetEvent*)
{
    const hxAnimationContainer* fade = g_pAnimationManager != nullptr ? g_pAnimationManager->Find(kFadeOut) : nullptr;
    if (fade != nullptr && fade->IsPlaying())
        return;
    GameApp* app = GameApp::Get();
    if (app == nullptr)
        return;
    if (TMenu* menu = app->GetMenu())
        menu->SaveProfile();
    app->SetState(STATE_MAIN_MENU, false);
}

bool TSceneStub::OnMouseDown(int x, int y, int button, int clicks)
{
    if (OnSceneMouseDown(x, y, false))
        return true;
    return m_pInventory != nullptr && m_pInventory->HandleMouseDown(x, y, button, clicks);
}

void TSceneStub::CollectReachableScenes(std::vector<int>& sceneIds)
{
    for (int id = 101; id <= 112; ++id)
        sceneIds.push_back(id);
}

void TSceneStub::HintRecharged()
{
    if (GameApp* app = GameApp::Get(); app != nullptr && app->m_pSoundEffects)
        app->m_pSoundEffects->PlaySound("SE_HINT_AVAILABLE", false);
}

void TSceneStub::OnBack(hxWidgetEvent*)
{
    if (GameApp* app = GameApp::Get())
        app->SetState(STATE_MAIN_MENU, false);
}

namespace {

template <TGameState State>
std::unique_ptr<TGameScreen> MakeStandIn()
{
    return std::make_unique<TSceneStub>(State);
}

template <size_t... Index>
constexpr std::array<TSceneMaker, kSceneCount> StandInMakers(std::index_sequence<Index...>)
{
    return {&MakeStandIn<kFirstSceneState + static_cast<TGameState>(Index)>...};
}

constexpr std::array<TSceneMaker, kSceneCount> kStandInMakers = StandInMakers(std::make_index_sequence<kSceneCount>());

} // namespace

TSceneMaker SceneStandInMaker(TGameState state)
{
    return IsSceneState(state) ? kStandInMakers[static_cast<size_t>(state - kFirstSceneState)] : nullptr;
}

void RegisterSceneStandIns()
{
    for (TGameState state = kFirstSceneState; state <= kLastSceneState; ++state) {
        if (!HasSceneClass(state))
            RegisterSceneClass(state, SceneStandInMaker(state));
    }
}
