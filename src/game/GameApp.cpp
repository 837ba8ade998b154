#include "game/GameApp.h"

#include <cstdio>
#include <utility>

#include "audio/SoundEffectManager.h"
#include "audio/Voice.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxEditorMessage.h"
#include "engine/images/hxImageCache.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/core/hxMessageHub.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/widgets/hxWidget.h"
#include "framework/SoundServices.h"
#include "framework/widgets/WidgetManager.h"
#include "game/Menu.h"
#include "game/SaveFolder.h"
#include "game/SceneFactory.h"
#include "game/SceneMembers.h"
#include "game/StartData.h"
#include "game/EntryPoint.h"
#include "gameplay/HiddenObjectGame.h"
#include "graphics/codecs/ImageLib.h"
#include "graphics/raster/TriRaster.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Trace.h"
#include "platform/window/Window.h"
#include "storage/GroupFileStore.h"
#include "storage/IniStore.h"
#include "storage/StringUtil.h"

namespace {

GameApp* g_pGameApp = nullptr;

constexpr const char* kPublisherAnimation = "Logo\\Publisher\\animation.xml";
constexpr const char* kOakmereAnimation = "Logo\\oakmere\\animation.xml";
constexpr const char* kLanternfoldAnimation = "Logo\\lanternfold\\animation.xml";
constexpr const char* kLogoFadeOut = "screen\\fadeinfadeout\\fadeout_animation.xml";

struct TMusicTrack {
    const char* file;
    float volume;
    bool playOnce;
};

// Numbered from 1 in this order; scenes and menus select tracks by number.
// Tracks 6, 8-14 and 16-18 are the game's own choice of tune.
constexpr TMusicTrack kMusicTracks[] = {
    {"music\\empty.ogg", 0.5f, false},
    {"music\\intro1.ogg", 1.0f, true},
    {"music\\intro2.ogg", 1.0f, true},
    {"music\\nrx2_menu.ogg", 0.5f, false},
    {"music\\nrx2_gameplay1.ogg", 0.3f, false},
    {"music\\demo_track06.ogg", 0.8f, false},
    {"music\\nrx1_action1.ogg", 0.5f, false},
    {"music\\demo_track08.ogg", 1.0f, true},
    {"music\\demo_track09.ogg", 1.0f, true},
    {"music\\demo_track10.ogg", 1.0f, true},
    {"music\\demo_track11.ogg", 1.0f, true},
    {"music\\demo_track12.ogg", 1.0f, true},
    {"music\\demo_track13.ogg", 1.0f, true},
    {"music\\demo_track14.ogg", 1.0f, true},
    {"music\\nrx2_action1.ogg", 1.0f, false},
    {"music\\demo_track16.ogg", 1.0f, false},
    {"music\\demo_track17.ogg", 1.0f, false},
    {"music\\demo_track18.ogg", 1.0f, false},
    {"music\\nrx2_dialog1.ogg", 1.0f, false},
    {"music\\nrx2_dialog2.ogg", 1.0f, false},
    {"music\\nrx2_action1.ogg", 1.0f, false},
    {"music\\qvr_evil_near.ogg", 1.0f, false},
    {"music\\qvr_train2.ogg", 1.0f, false},
    {"music\\time.ogg", 0.5f, true},
    {"music\\cutscene_screen_2a.ogg", 1.0f, true},
    {"music\\cutscene_screen_2b.ogg", 1.0f, true},
    {"music\\cutscene_screen_9.ogg", 1.0f, true},
};
static_assert(std::size(kMusicTracks) == 27);

struct TAmbientTrack {
    const char* file;
    float volume;
};

constexpr TAmbientTrack kAmbientTracks[] = {
    {"sounds\\amb\\empty.ogg", 1.0f},
    {"sounds\\amb\\house.ogg", 0.6f},
    {"sounds\\amb\\house_2.ogg", 0.6f},
    {"sounds\\amb\\house1_ambience.ogg", 1.0f},
    {"sounds\\amb\\house2_ambience.ogg", 1.0f},
    {"sounds\\amb\\cave_ambient.ogg", 0.3f},
    {"sounds\\amb\\town_ambience.ogg", 0.4f},
    {"sounds\\amb\\snowstorm.ogg", 1.0f},
    {"sounds\\amb\\121_wood_ambient.ogg", 0.55f},
    {"sounds\\amb\\desert_wind.ogg", 1.0f},
    {"sounds\\amb\\town_ambience.ogg", 0.5f},
    {"sounds\\amb\\sea_ambience.ogg", 0.2f},
    {"sounds\\amb\\in_wood_barn_ambience.ogg", 1.0f},
    {"sounds\\amb\\river.ogg", 0.2f},
};
static_assert(std::size(kAmbientTracks) == 14);

// The program's pointer pictures (resources 109 to 119) with their hot
// spots, and the arrow.
struct TCursorResource {
    int id;
    int hotSpotX;
    int hotSpotY;
};
constexpr TCursorResource kCursorResources[] = {
    {109, 15, 20}, {110, 16, 8}, {111, 9, 0},   {112, 2, 2},   {113, 21, 14}, {114, 19, 10},
    {115, 20, 18}, {116, 9, 8},  {117, 10, 14}, {118, 12, 11}, {119, 12, 18},
};
constexpr const char* kArrowCursorResource = "32512";

} // namespace

GameApp::GlobalPointerReset::~GlobalPointerReset()
{
    g_pGameApp = nullptr;
}

GameApp* GameApp::Get()
{
    return g_pGameApp;
}

TGameCursor* GameApp::GetCursor()
{
    return &g_pGameApp->m_Cursor;
}

TInventory* GameApp::GetInventory()
{
    return &g_pGameApp->m_Inventory;
}

THintManager* GameApp::GetHintManager()
{
    return &g_pGameApp->m_HintManager;
}

THiddenObjectsList* GameApp::GetHiddenObjectsList()
{
    return &g_pGameApp->m_HiddenObjectsList;
}

THiddenObjectsListPic* GameApp::GetHiddenObjectsListPic()
{
    return &g_pGameApp->m_HiddenObjectsListPic;
}

TGameState GameApp::GetState()
{
    return g_pGameApp->m_iState;
}

int GameApp::GetUpdateCount()
{
    return g_pGameApp->m_iUpdateCount;
}

TiXmlElement* GameApp::GetSaveRoot()
{
    return g_pGameApp->m_SaveDocument.RootElement();
}

GameApp::GameApp()
{
    g_pGameApp = this;
    hxSetGameHooks(this);
    m_sProductName = "Velmora";

    m_pMenu = std::make_unique<TMenu>();
    ResetGame();

    m_sProductVersion = "1.0";
    m_sTitle = g_Localization.GetString("Velmora");
    m_sRegistryKey = "";
    m_bEditorMode = false;
    m_iWidth = 1024;
    m_iContentWidth = 1024;
    m_iHeight = 768;
    m_bAutoWidescreen = true;
    m_bFullScreenDesktopAspect = true;

    m_pZoomFrame = std::make_unique<TZoomScreenFrame>("screen\\zoomframe\\layout.xml", "global_zoom_frame_close_field2",
                                                      "global_zoom_frame_close_button2", "global_zoom_frame2");
    m_pZoomFrame->SetNames("screen\\zoomframe\\animations\\mouse_enter.xml",
                           "screen\\zoomframe\\animations\\mouse_leave.xml",
                           "screen\\Particles\\Tail_800x600\\800x600.xml");
    m_pZoomFrame->CopySetup(195, 93, 635, 510);
    m_pMiniZoomFrame = std::make_unique<TZoomScreenFrame>("screen\\miniZoomFrame\\layout.xml",
                                                          "global_minizoom_close_field",
                                                          "global_minizoom_close_button", "global_minizoom_frame");
    m_pMiniZoomFrame->SetNames("screen\\minizoomframe\\animations\\mouse_enter.xml",
                               "screen\\minizoomframe\\animations\\mouse_leave.xml",
                               "screen\\Particles\\Tail_800x600\\500x500.xml");
    m_pMiniZoomFrame->CopySetup(315, 134, 404, 404);
    m_pGuideZoomFrame = std::make_unique<TZoomScreenFrame>("screen\\ZoomFrame3\\layout.xml", "GUIDE_ZOOM_FRAMECLOSE",
                                                           "", "GUIDE_ZOOM_FRAME");

    m_iState = STATE_NONE;
    m_bDebugOverlay = false;
    ReadTesterProfiles();
    Glim::TriRaster::InitFillers();
    ResetSaveDocument();

    // The registry is static: these work before the engine starts. Every
    // name the game gives is registered once the application is made, so
    // the start's check, before the window, knows the callbacks the game
    // plays with.
    hxRegisterCallback::Register("DLGTELEPORT_OK", hxMakeFunctor(this, &GameApp::OnTeleportOk));
    hxRegisterCallback::Register("DLGTELEPORT_CANCEL", hxMakeFunctor(this, &GameApp::OnTeleportCancel));
    hxRegisterCallback::Register("MainMenuPlayClick", hxMakeFunctor(this, &GameApp::OnMainMenuPlayClick));
}

GameApp::~GameApp()
{
    // The framework's threads call virtual hooks; none may run on a
    // half-destroyed object.
    WaitForLoadingThread();
    for (const char* name : {"DLGTELEPORT_OK", "DLGTELEPORT_CANCEL", "MainMenuPlayClick"})
        hxRegisterCallback::Unregister(name);
    m_pZoomFrame.reset();
    m_pMiniZoomFrame.reset();
    m_pGuideZoomFrame.reset();
    DestroyScreens();
    m_pSoundEffects.reset();
    if (hxGetGameHooks() == this)
        hxSetGameHooks(nullptr);
    m_pCurrentScreen = nullptr;
    // The members follow in reverse order, the menu last.
}

std::optional<int> GameApp::InitGame(bool editorMode, int startScreenId)
{
    m_bEditorMode = editorMode;
    m_bWindowed = editorMode || ReadProfileIntFromDisk("Windowed", 0) != 0;
    m_iStartScreenId = startScreenId;

    if (std::optional<int> exitCode = Init())
        return exitCode;
    m_bWaitForVSync = true;

    m_pSoundEffects = std::make_unique<TSoundEffectManager>();
    m_pSoundEffects->RegisterAll();

    if (!editorMode)
        AddTracks();
    for (std::unique_ptr<TGameScreen>& scene : m_apScreens) {
        if (scene)
            scene->InitOnce();
    }
    for (TTrailer* trailer : {m_pTrailer1.get(), m_pTrailer2.get(), m_pTrailer3.get()})
        trailer->Reset();
    m_pMenu->InitOnce();

    for (const TCursorResource& cursor : kCursorResources)
        AddCursorResource(std::to_string(cursor.id), "cursors\\" + std::to_string(cursor.id) + ".png",
                          cursor.hotSpotX, cursor.hotSpotY);
    m_bCustomCursors = m_bCustomCursor;
    m_bCustomCursorSetting = m_bCustomCursor;
    if (!editorMode) {
        if (m_bCustomCursor) {
            if (m_pWindowSystem)
                m_pWindowSystem->SetCursor(Platform::SystemCursor::None);
        } else
            SetArrowCursor();
    }
    return std::nullopt;
}

void GameApp::AddTracks()
{
    if (m_pMusicPlayer) {
        for (const TMusicTrack& track : kMusicTracks)
            (void)m_pMusicPlayer->AddTrack(track.file, track.volume, track.playOnce);
        (void)m_pMusicPlayer->SetTrack(1);
    }
    if (m_pAmbientPlayer) {
        for (const TAmbientTrack& track : kAmbientTracks)
            (void)m_pAmbientPlayer->AddTrack(track.file, track.volume);
        (void)m_pAmbientPlayer->SetTrack(1);
    }
}

int GameApp::ReadProfileIntFromDisk(const char* key, int defaultValue)
{
    std::string profile;
    m_pMenu->GetLogin().GetIniPath(profile);
    if (profile.empty())
        return defaultValue;
    // The player may have changed the file since the store read it.
    Glim::IniStore::Forget(profile);
    return Glim::IniStore::GetInt("Game", key, defaultValue, profile);
}

void GameApp::SetArrowCursor()
{
    m_iShownPointer = kStandardArrow;
    if (!ShowCursorResource(kArrowCursorResource))
        (void)ShowSystemCursorByName("IDC_ARROW");
}

void GameApp::Start()
{
    BuildComplexItems();
    GlimAppBase::Start();
}

void GameApp::InitBeforeWindow()
{
    // The saves before the data: no welcome, no settings written, whatever
    // else is wrong.
    std::optional<std::string> refused = Game::CheckSaveFolder();
    int exitCode = Game::kExitSavesUnreadable;
    if (!refused) {
        refused = Game::CheckStartData(*this);
        exitCode = Game::kExitNoData;
    }
    if (!refused) {
        // The start goes on: its save folder may be made now.
        Game::HoldSaveFolderCreation(false);
        (void)Game::GetSaveFolder();
        return;
    }
    // Standard error in every case; a box too where the user sees one.
    Platform::WriteNotice("Error: " + *refused + "\n");
    if (Platform::MessageBoxIsSeen())
        (void)Platform::ShowMessageBox(nullptr, *refused, m_sTitle,
                                       Platform::MB_OK | Platform::MB_ICONERROR | Platform::MB_WORDS_TOLD);
    EndProgram(exitCode);
}

void GameApp::LoadingFinished()
{
    if (m_bShutdownRequested)
        return;
    if (g_pLayoutManager != nullptr && g_pLayoutManager->FindWidget("Screen") == nullptr)
        (void)g_pLayoutManager->CreateWidget("Screen", "Screen", nullptr, "");
    m_Cursor.AddToScreen();
    m_HintManager.Init();
    if (!hxIsEditorMode())
        SetState(STATE_INIT, false);
}

void GameApp::GetDataFolder(std::string* folder)
{
    *folder = Game::GetSaveFolder();
}

std::unique_ptr<ImageLib::Image> GameApp::LoadWindowIcon()
{
    return ImageLib::GetImage("icon.png", false);
}

void GameApp::SetSystemCursorByName(const std::string&)
{
    // The game draws its own pointer.
}

// ---------------------------------------------------------------------------
// Game states

TGameScreen* GameApp::GetSceneOfState(TGameState state) const
{
    return IsSceneState(state) ? m_apScreens[static_cast<size_t>(state - kFirstSceneState)].get() : nullptr;
}

void GameApp::SetState(TGameState state, bool fromLoad)
{
    if (m_bChangingState) {
        m_PendingStates.push_back({state, fromLoad});
        return;
    }
    m_bChangingState = true;
    ChangeState(state, fromLoad);
    while (!m_PendingStates.empty()) {
        const PendingState next = m_PendingStates.front();
        m_PendingStates.pop_front();
        ChangeState(next.state, next.fromLoad);
    }
    m_bChangingState = false;
}

void GameApp::ChangeState(TGameState state, bool fromLoad)
{
    if (state == STATE_NONE)
        return;
    // A scene whose class this build lacks must not play as an empty
    // screen: the player is told and gets the main menu instead.
    if (IsSceneState(state) && GetSceneOfState(state) == nullptr) {
        ReportMissingScene(state);
        state = STATE_MAIN_MENU;
    }
    if (state != m_iState) {
        m_pZoomFrame->AbortAnimation();
        m_pMiniZoomFrame->AbortAnimation();
        // The main menu opens clear: a line, a banner or the task list of
        // the scene stays with it (its save keeps what an end still had to
        // say). Before the save, whose own failure the menu must tell.
        if (state == STATE_MAIN_MENU && IsSceneState(m_iState)) {
            m_HintWindow.Clear();
            m_TaskWindow.Clear();
        }
        if (THiddenObjectGame* scene = m_pCurrentScreen != nullptr ? m_pCurrentScreen->GetHiddenObjectGame() : nullptr;
            scene != nullptr && scene->WayOnTo() == state)
            scene->WayOnArrives();
        AutoSave();
    }
    if (m_pCurrentScreen != nullptr)
        m_pCurrentScreen->Leave();
    TEffectsManager::StopAll();

    switch (state) {
    case STATE_INIT:
    case STATE_OAKMERE_LOGO:
    case STATE_LANTERNFOLD_LOGO:
        m_pCurrentScreen = nullptr;
        if (!EnterLogo(state))
            return;
        break;
    case STATE_MAIN_MENU:
        // The pause a scene was left under (its Exit) ends with it, once
        // the save above has kept what it held; behind another window the
        // clock stays stopped until the player's return.
        if (m_InGameMenu.IsPaused()) {
            m_InGameMenu.EndPause();
            if (!m_bActive)
                FreezeGameClock();
        }
        m_InGameMenu.m_bJournalOpen = false;
        m_InGameMenu.m_bGuideOpen = false;
        m_InGameMenu.m_bMapOpen = false;
        if (g_pLayoutManager != nullptr)
            g_pLayoutManager->UnloadAll();
        m_Cursor.LoadCursorLayout();
        m_Cursor.ProcessItemReturn();
        m_pCurrentScreen = m_pMenu.get();
        break;
    case STATE_TRAILER1:
    case STATE_TRAILER2:
    case STATE_TRAILER3: {
        TTrailer* trailer = state == STATE_TRAILER1   ? m_pTrailer1.get()
                            : state == STATE_TRAILER2 ? m_pTrailer2.get()
                                                      : m_pTrailer3.get();
        m_pCurrentScreen = nullptr;
        m_iState = state;
        TraceState();
        // A trailer without data ends inside Start; its state change is
        // queued behind this one.
        trailer->Start(nullptr);
        return;
    }
    case STATE_EXIT:
        // The loop ends at its next turn; the framework's shutdown hook is
        // not involved.
        m_pCurrentScreen = nullptr;
        m_bBreakLoop = true;
        m_bShutdown = true;
        break;
    default:
        // A screen that was left is never entered again by a state without
        // a screen of its own.
        m_pCurrentScreen = IsSceneState(state) ? GetSceneOfState(state) : nullptr;
        break;
    }

    const bool changed = m_iState != state && !fromLoad;
    m_iState = state;
    TraceState();
    if (m_pCurrentScreen != nullptr) {
        if (m_pCurrentScreen->GetHiddenObjectGame() != nullptr && THiddenObjectGame::IsTesterProfile()) {
            (void)SetSceneMember("Screen_02.m_bMapTaken", true);
        }
        m_pCurrentScreen->Enter();
        if (std::string unshown = m_pCurrentScreen->UnshownLayout(); !unshown.empty()) {
            // The scene stopped entering before it read its saved state: it
            // is not left (its leave would save what it never read).
            m_pCurrentScreen = nullptr;
            m_iUnshownState = state;
            m_sUnshownLayout = std::move(unshown);
            if (!m_bLoadingSave)
                LeaveUnshownScene();
            return;
        }
        if (changed)
            AutoSave();
    }
    if (changed && g_pLayoutManager != nullptr)
        g_pLayoutManager->PreloadAll();
}

void GameApp::ReportMissingScene(TGameState state)
{
    const std::string scene = GetSceneNameOfState(state);
    const std::string name(GetStateName(state));
    Platform::WriteDebugOutput("GameApp: no scene class for state " + std::to_string(state) + " " + name + "\n");
    (void)MessageBoxText("The scene " + scene + " (" + name + ") is missing from this build of the game. " +
                             "The main menu is shown instead.",
                         m_sTitle, Platform::MB_OK | Platform::MB_ICONERROR);
}

void GameApp::LeaveUnshownScene()
{
    const TGameState state = std::exchange(m_iUnshownState, STATE_NONE);
    const std::string layout = std::move(m_sUnshownLayout);
    m_sUnshownLayout.clear();
    if (state == STATE_NONE)
        return;
    const std::string name(GetStateName(state));
    Platform::WriteDebugOutput("GameApp: state " + std::to_string(state) + " " + name + " cannot be shown\n");
    const std::string sentence = "The scene " + GetSceneNameOfState(state) + " cannot be shown: its file " +
                                 hxShownLayoutName(layout.c_str()) + " " + hxUnshownReason(layout.c_str()) +
                                 ". The main menu is shown instead.";
    Platform::WriteNotice(sentence + "\n");
    (void)MessageBoxText(sentence, m_sTitle, Platform::MB_OK | Platform::MB_ICONERROR | Platform::MB_WORDS_TOLD);
    // The fast menu's Exit's way from the scene, so that nothing of it
    // (its bar of items, its heads-up menu, a line, a banner or list) stays
    // on the main menu; but without its save.
    m_pCurrentScreen = nullptr;
    m_iState = state;
    m_bLeavingUnshown = true;
    ChangeState(STATE_MAIN_MENU, false);
    m_bLeavingUnshown = false;
}

void GameApp::TraceState() const
{
    Platform::WriteDebugOutput("GameApp: state " + std::to_string(m_iState) + " " +
                               std::string(GetStateName(m_iState)) + "\n");
}

bool GameApp::EnterLogo(TGameState state)
{
    if (g_pLayoutManager == nullptr || g_pAnimationManager == nullptr)
        return true;
    g_pLayoutManager->UnloadAll();
    m_Cursor.LoadCursorLayout();
    if (state == STATE_INIT) {
        hxAnimationContainer* animation = g_pAnimationManager->GetAnimation(kPublisherAnimation);
        if (animation == nullptr) {
            // Runs once this change is over; state 1 never becomes current.
            SetState(STATE_OAKMERE_LOGO, false);
            return false;
        }
        PlaySoundEffect("SE_logo_boom");
        (void)g_pLayoutManager->LoadLayout("Logo\\Publisher\\layout.xml", true);
        animation->Play(hxMakeFunctor(this, &GameApp::OnPublisherLogoDone), false);
        return true;
    }
    m_Cursor.UpdatePointer();
    if (state == STATE_OAKMERE_LOGO) {
        StopSoundEffect("SE_logo_boom");
        PlaySoundEffect("SE_logo_boom");
        (void)g_pLayoutManager->LoadLayout("Logo\\oakmere\\layout.xml", true);
        // A missing animation ends at once: its state change is queued.
        hxPlayAnimation(kOakmereAnimation, hxMakeFunctor(this, &GameApp::OnOakmereLogoDone));
    } else {
        PlaySoundEffect("SE_logo_woosh");
        (void)g_pLayoutManager->LoadLayout("Logo\\lanternfold\\layout.xml", true);
        hxPlayAnimation(kLanternfoldAnimation, hxMakeFunctor(this, &GameApp::OnLanternfoldLogoDone));
    }
    return true;
}

void GameApp::AutoSave()
{
    if (IsSceneState(m_iState) && m_pMenu && !m_bLeavingUnshown)
        m_pMenu->SaveProfile();
}

int GameApp::GetCurrentMapScene() const
{
    return GetMapSceneOfState(m_iState);
}

TGameScreen* GameApp::FindScreenById(int id)
{
    return GetSceneOfState(GetStateOfSceneId(id));
}

bool GameApp::GoToScreenById(int id)
{
    TGameScreen* screen = FindScreenById(id);
    if (screen == nullptr)
        return false;
    SetState(screen->GetScreenId(), false);
    return true;
}

void GameApp::ResetGame()
{
    m_bSSPresent = false;
    m_iProgressID = 0;
    m_iAchievementFlags = 0;
    m_iAchievementHOThreeInRow = 0;
    m_iAchievementHONoHint = 0;
    m_iAchievementMGThreeInRow = 0;
    m_iAchievementMGNoSkip = 0;
    m_iCollectibleFlags0 = 0;
    m_iCollectibleFlags1 = 0;
    m_iCollectibleSetFlags0 = 0;
    m_iCollectibleSetFlags1 = 0;
    m_iCharacterFlags = 0;
    m_iMorphingFlags = 0;

    DestroyScreens();
    for (int state = kFirstSceneState; state <= kLastSceneState; ++state)
        m_apScreens[static_cast<size_t>(state - kFirstSceneState)] = CreateSceneObject(state);
    m_pVoice = std::make_unique<TVoice>();
    m_pTrailer1 = std::make_unique<TTrailer>(1, true, "", -1, "", "screen\\Trailer1", STATE_SCREEN_01);
    m_pTrailer2 = std::make_unique<TTrailer>(2, true, "", -1, "", "screen\\Trailer2", STATE_MAIN_MENU);
    m_pTrailer3 = std::make_unique<TTrailer>(3, true, "", -1, "", "screen\\Trailer3", STATE_MAIN_MENU);
    ResetFoundTasks();
    m_Inventory.ClearAll();
    m_TutorialWindow.Reset();
    if (g_pLayoutManager != nullptr)
        BuildComplexItems();
    BuildTutorialSteps();
}

void GameApp::DestroyScreens()
{
    // The current screen may be one of them.
    for (std::unique_ptr<TGameScreen>& scene : m_apScreens) {
        if (scene.get() == m_pCurrentScreen)
            m_pCurrentScreen = nullptr;
        scene.reset();
    }
    m_pTrailer1.reset();
    m_pTrailer2.reset();
    m_pTrailer3.reset();
    m_pVoice.reset();
}

// ---------------------------------------------------------------------------
// Frame update and input

void GameApp::UpdateFraction(float updates)
{
    GlimAppBase::UpdateFraction(updates);
    // The framework runs the tree's share of a frame only when the display
    // paces the loop, which the game never asks for: what moves between
    // updates (the pointer, a label growing under the mouse) moves every
    // frame all the same.
    if (!m_bVSyncPacing && !m_bMinimized && m_pWidgetManager)
        (void)m_pWidgetManager->UpdateTickFraction(updates);
}

void GameApp::UpdateFractionHook()
{
    // What the frame changes (an intro ending into a box, a box giving way
    // to the next) is looked at under a still mouse once, after it.
    Glim::HoverBatch hover(m_pWidgetManager.get());
    // A press while a step showed dismisses it, unless the press completed
    // it or showed another.
    if (m_iPendingTutorialStep >= 0 && m_iPendingTutorialStep == m_iCurrentTutorialStep)
        DismissTutorialStep();
    else
        m_iPendingTutorialStep = -1;
    ++m_iUpdateCount;
    if (g_pImageCache != nullptr)
        g_pImageCache->Trim();
    m_DlgYesNo.UpdateFade();
    m_DlgTutorialYesNo.UpdateFade();
    m_DlgOK.UpdateFade();
    m_pMenu->UpdateDialogs();
    m_FoundWindow.Update();
    if (g_pLayoutManager != nullptr) {
        hxMsgTick frame;
        (void)hxSendMessage(&frame, hxDeliverEveryone, nullptr);
    }
    if (g_pAnimationManager != nullptr)
        g_pAnimationManager->Update();
    m_VideoPlayer.Update();
    if (m_pCurrentScreen != nullptr)
        m_pCurrentScreen->UpdateScreen();
    m_pMenu->UpdateScreen();
    ReloadChangedLocalization();
    m_InGameMenu.Update();
    m_Inventory.Update();
    m_Cursor.ProcessItemReturn();
    m_TutorialWindow.Update();
    m_HintWindow.UpdateFrame();
    m_TaskWindow.Update();
    m_pMiniZoomFrame->Update();
    m_pZoomFrame->Update();
    if (m_iState == STATE_TRAILER1)
        m_pTrailer1->Update();
    else if (m_iState == STATE_TRAILER2)
        m_pTrailer2->Update();
    else if (m_iState == STATE_TRAILER3)
        m_pTrailer3->Update();
    if (m_InGameMenu.IsPaused())
        FreezeGameClock();
    UpdateVolumeFade();
    // Last: a change lets the mouse go once everything of the frame has
    // moved on.
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->UpdateChanges();
}

void GameApp::ReloadChangedLocalization()
{
    // RegisterFile waits for the menu's preload to end; the flags stay set.
    if (!Glim::GroupFileStore::IsInitialised() || hxIsStorePreloadRunning())
        return;
    const std::string& base = Glim::GroupFileStore::GetBaseFolder();
    bool reloaded = false;
    if (m_bLocXmlChanged.exchange(false)) {
        Glim::GroupFileStore::RegisterFile("loc.xml");
        g_Localization.ReloadWorkbook(base + "loc.xml");
        reloaded = true;
    }
    if (m_bLocIniChanged.exchange(false)) {
        g_Localization.ReloadIni(base + "loc_eng.ini");
        reloaded = true;
    }
    // Any text on the screen may read otherwise now.
    if (reloaded && m_pWidgetManager)
        m_pWidgetManager->MarkEverythingDirty();
}

bool GameApp::MouseDownHook(int x, int y, int button, int clicks)
{
    auto stopLogo = [](const char* name) {
        if (g_pAnimationManager == nullptr)
            return;
        // Only a loaded animation is stopped; asking would load it.
        auto found = g_pAnimationManager->registry.find(name);
        if (found != g_pAnimationManager->registry.end() && found->second)
            found->second->Stop();
    };
    switch (m_iState) {
    case STATE_INIT:
        stopLogo(kPublisherAnimation);
        SetState(STATE_OAKMERE_LOGO, false);
        return false;
    case STATE_OAKMERE_LOGO:
        stopLogo(kOakmereAnimation);
        SetState(STATE_LANTERNFOLD_LOGO, false);
        return false;
    case STATE_LANTERNFOLD_LOGO:
        stopLogo(kLanternfoldAnimation);
        SetState(STATE_LF_TO_MM, false);
        hxPlayAnimation(kLogoFadeOut, hxMakeFunctor(this, &GameApp::OnLogoFadeOutDone));
        return false;
    default:
        break;
    }
    // A right click anywhere closes the credits, as their back does.
    if (button == 1 && CloseCreditsOnTop())
        return true;
    if (m_pCurrentScreen == nullptr)
        return false;
    if (!PressReachesScene(x, y, button == 0))
        return false;
    return PressOnScreen(x, y, button, clicks);
}

bool GameApp::PressReachesScene(int x, int y, bool left)
{
    // The scene beneath an open page (the pause's menu, a dialog, the
    // found box) takes no press: the press is the page's alone. Nor does
    // it while the pause holds, as between a page the pause opened closing
    // and its menu coming back.
    if (IsPageOpen() || m_InGameMenu.IsPaused())
        return false;
    if (!left || !m_pWidgetManager)
        return true;
    // Nor the press that opens the pause's menu: as at a lost focus, the
    // menu takes nothing from the scene, so no line or words close, no
    // task window or tutorial step goes and no item is sent home. While
    // another button is held, the press goes where that one went.
    Glim::Widget* pressed = m_pWidgetManager->m_pCaptureWidget;
    if (pressed == nullptr)
        pressed = GetWidgetAt(x, y, nullptr, nullptr);
    return !m_InGameMenu.OpensFastMenu(pressed);
}

bool GameApp::PressOnScreen(int x, int y, int button, int clicks)
{
    const bool consumed = m_pCurrentScreen->OnMouseDown(x - hxScreenMarginX(), y, button, clicks);
    m_Cursor.DelayItemReturn();
    m_iPendingTutorialStep = m_iCurrentTutorialStep;
    return consumed;
}

bool GameApp::MouseUpHook(int x, int y, int button, int clicks)
{
    return m_pCurrentScreen != nullptr && m_pCurrentScreen->OnMouseUp(x, y, button, clicks);
}

void GameApp::MouseMoveHook(int x, int y)
{
    if (m_pCurrentScreen != nullptr)
        m_pCurrentScreen->OnMouseMove(x, y);
}

void GameApp::RawMouseMessage(uint32_t message)
{
    // Button presses (left, left double, right, right double, middle).
    if (message == 513 || message == 515 || message == 516 || message == 518 || message == 519) {
        // A press that a page or a change holds reaches nothing, the words
        // and the task banner of an end included: they stay their time.
        // The framework has just moved the mouse to the press.
        if (!m_pWidgetManager)
            return;
        const bool left = message == 513 || message == 515;
        if (!PressReachesScene(m_pWidgetManager->m_iLastMouseX, m_pWidgetManager->m_iLastMouseY, left))
            return;
        m_HintWindow.Update();
        m_TaskWindow.AutoClose();
    }
}

void GameApp::CloseRequested()
{
    AutoSave();
}

void GameApp::ShuttingDown()
{
    // Until the found window, zoom frames and the in-game menu exist, the
    // quiet-state test fails at its "GAMEMENU_menu_button" step.
    if (m_FoundWindow.IsShown())
        return;
    if (m_pCurrentScreen != nullptr) {
        const THiddenObjectGame* scene = m_pCurrentScreen->GetHiddenObjectGame();
        if (scene != nullptr && scene->IsFoundAnimationPending())
            return;
    }
    if (m_pZoomFrame->IsTailPlaying() || m_pMiniZoomFrame->IsTailPlaying())
        return;
    hxWidget* button = g_pLayoutManager != nullptr ? g_pLayoutManager->FindWidget("GAMEMENU_menu_button") : nullptr;
    if (button == nullptr)
        return;
    if (m_Inventory.IsHudHidden())
        return;
    // Nothing may cover the button's centre.
    const int centreX = button->GetInt("Left") + button->GetInt("Width") / 2 + hxScreenMarginX();
    const int centreY = button->GetInt("Top") + button->GetInt("Height") / 2;
    Glim::Widget* top = m_pWidgetManager ? m_pWidgetManager->FindWidgetAt(centreX, centreY, nullptr, nullptr) : nullptr;
    const std::string topName = top != nullptr ? top->GetName() : std::string();
    if (topName != "GAMEMENU_menu_button" && topName != "tut_anticlick")
        return;
    AutoSave();
}

// ---------------------------------------------------------------------------
// Engine hooks

void GameApp::HintLeaveSkipMode()
{
    m_HintManager.LeaveSkipMode();
}

void GameApp::InventoryLayoutsCleared()
{
    m_Inventory.OnLayoutsCleared();
}

void GameApp::InGameMenuLayoutsCleared()
{
    m_InGameMenu.OnLayoutsCleared();
}

// ---------------------------------------------------------------------------
// Named callbacks and animation ends

void GameApp::OnMainMenuPlayClick(hxWidgetEvent*)
{
    SetState(STATE_SCREEN_02, false);
}

void GameApp::OnPublisherLogoDone(hxWidgetEvent*)
{
    SetState(STATE_OAKMERE_LOGO, false);
}

void GameApp::OnOakmereLogoDone(hxWidgetEvent*)
{
    SetState(STATE_LANTERNFOLD_LOGO, false);
}

void GameApp::OnLanternfoldLogoDone(hxWidgetEvent*)
{
    SetState(STATE_MAIN_MENU, false);
}

void GameApp::OnLogoFadeOutDone(hxWidgetEvent*)
{
    SetState(STATE_MAIN_MENU, false);
}

void GameApp::PlaySoundEffect(const char* name)
{
    if (m_pSoundEffects)
        m_pSoundEffects->PlaySound(name, false);
}

void GameApp::StopSoundEffect(const char* name)
{
    if (m_pSoundEffects)
        m_pSoundEffects->StopSound(name);
}
