// GameApp's per-frame update and its input, focus, close and shutdown hooks.

#include "GameTestSupport.h"
#include "audio/SoundEngine.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/core/hxRegisterCallback.h"
#include "engine/core/hxPropertyTable.h"
#include "engine/widgets/hxScreen.h"
#include "engine/widgets/hxWidgetEx.h"
#include "gameplay/HiddenObjectGame.h"
#include "graphics/Graphics.h"
#include "platform/files/FileSystem.h"
#include "platform/window/KeyState.h"

namespace GameTest {
namespace FrameHooksCases {

// A screen that notes what the frame had done when its update ran.
class RecordingScreen : public TGameScreen {
public:
    void InitOnce() override {}
    void Enter() override {}
    // Each call appends one entry to all four vectors, so index i in any of them describes the
    // i-th screen update. A test can then compare the state of several frame steps at the same
    // moment.
    void UpdateScreen() override
    {
        GameApp* app = GameApp::Get();
        updateCounts.push_back(GameApp::GetUpdateCount());
        finishesSeen.push_back(finishes);
        returnsSeen.push_back(static_cast<int>(app->m_Inventory.CountReturnFlights()));
        // The entry is true once game time has parted from clock time. Time spent frozen is not
        // made up later, so it stays true after a freeze has ended and does not by itself prove
        // that the clock stands still now.
        clockFrozen.push_back(hxGameTime() != hxClockTime());
    }
    void PrepareSave() override {}
    void SaveScreenState() override {}
    void Leave() override {}
    int GetScreenId() override { return STATE_SCREEN_02; }
    // Bound as the finish functor of an animation in one test and of the video player in another.
    // It ignores the event and just counts, so a second call would show up as 2.
    void OnFinish(hxWidgetEvent*) { ++finishes; }

    int finishes = 0;
    std::vector<int> updateCounts;
    std::vector<int> finishesSeen;
    std::vector<int> returnsSeen;
    std::vector<bool> clockFrozen;
};

// A widget that notes where its content is drawn.
const hxPropertyDesc kProbeRows[] = {
    {"Top", 3}, {"Left", 3}, {"Width", 1}, {"Height", 1}, {"zOrder", 1}, {"Visible", 1}, {"Layer", 1}, {nullptr, 0},
};

// Stands in for a real widget in the curtain test. The size of drawnAt counts how often it was
// painted, and each entry holds the position of that painting.
class DrawProbe : public hxWidgetEx<Glim::Widget> {
public:
    explicit DrawProbe(const hxWidgetCreateInfo& info) : hxWidgetEx<Glim::Widget>(info, &Table()) {}
    // A function-local static: the table is built on the first call and lives until the program
    // ends. The constructor hands its address to the base class, so it has to outlive each probe.
    static const hxPropertyTable& Table()
    {
        static const hxPropertyTable table(kProbeRows);
        return table;
    }
    // Has the signature hxRegisterWidgetClass expects, so the layout manager can build a probe
    // from its class name and own it through the returned pointer.
    static std::unique_ptr<hxWidget> Create(const hxWidgetCreateInfo* info)
    {
        return std::make_unique<DrawProbe>(*info);
    }
    // The probe adds no properties of its own. Both accessors forward to the common ones and drop
    // the result, so an index the base does not handle goes unreported.
    void GetPropertyAt(int index, std::string& text) override { (void)GetCommonProperty(index, text); }
    void SetPropertyAt(int index, const char* text, int flags) override
    {
        (void)SetCommonProperty(index, text, flags);
    }
    void DrawContent(Glim::Graphics& graphics) override
    {
        // Reads the translation in force while painting, not the widget's Left and Top. A shift
        // added by the caller, such as the screen margin, therefore shows in the recorded pair.
        // Fractions are cut off.
        drawnAt.push_back({static_cast<int>(graphics.mTransX), static_cast<int>(graphics.mTransY)});
    }
    std::vector<std::pair<int, int>> drawnAt;
};

class FrameHooksTest : public GameFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because m_program is written to next, and the shell data
        // has to be on disk before the application starts and reads it.
        GameFixture::SetUp();
        WriteShellData(m_program);
        StartAppAs("Bob");
        // Moves the clock off zero, which is the value m_fVolumeFadeStart holds when no fade is
        // running.
        AdvanceSeconds(1.0);
    }
    void EnterScene() { m_app->SetState(STATE_SCREEN_02, true); }
    void SetProfile(const char* key, const char* value)
    {
        // A failed ASSERT in a helper returns from the helper alone. The test is marked as failed
        // but carries on with the old profile value.
        ASSERT_TRUE(Glim::IniStore::SetString("Game", key, value, Profile()));
    }
    float Volume(int category) { return Glim::SoundEngine::GetUserVolume(category); }
    bool SaveExists() { return Platform::GetFileInfo(SavePath()).has_value(); }
    void RemoveSave() { (void)Platform::RemoveFile(SavePath()); }
    // The in-game menu button with its centre at (112, 720).
    void LoadMenuButton(bool covered)
    {
        std::vector<WidgetBox> widgets = {
            {"GAMEMENU_menu_button", 100, 700, 25, 41, "    <OnClickCallback value=\"NoSuchCallback\" />\n"}};
        // The cover spans x 0 to 400 and y 600 to 768, so the button's centre at (112, 720) lies
        // inside it.
        if (covered)
            widgets.push_back({"COVER", 0, 600, 400, 168, "    <zOrder value=\"200\" />\n"});
        // Parsed layouts are kept by name: each variant has its own file.
        LoadLayoutFile(covered ? "screen/test/hud_covered.xml" : "screen/test/hud.xml", widgets);
    }
};

// The order is proved from inside the frame: each step is set up to fall due in the same frame,
// and the recording screen notes which effects are already there when its own update runs.
TEST_F(FrameHooksTest, TheFrameRunsItsStepsInOrder)
{
    RecordingScreen screen;
    // State and screen are set directly instead of through SetState, which would install the
    // application's own screen for that state.
    m_app->m_iState = STATE_SCREEN_02;
    m_app->m_pCurrentScreen = &screen;
    // An animation ending in this frame (step 8) is seen by the screen (10).
    hxAnimationContainer* animation = g_pAnimationManager->CreateAnimation("probe");
    animation->AddKey("Left", "nothing", 1, 1, 0, "0");
    animation->AddKey("Left", "nothing", 1, 1, 3, "1");
    // The range covers frames 0 to 3 and ends within the 0.2 seconds advanced below. The finish
    // functor raises the screen's counter, so a 1 seen in UpdateScreen means animations ran first.
    animation->PlayRange(0, 3, false, hxMakeFunctor(&screen, &RecordingScreen::OnFinish));
    // A carried item due now is returned (15) after the screen's update.
    LoadLayoutFile("screen/test/items.xml", {{"ITEM_key", 300, 200, 60, 40, ""}});
    m_app->m_Cursor.AttachItem(Find("ITEM_key"), 1, true);
    m_app->m_iUpdateCount = 20;
    // The return time equals the update count just set, so the item is due in the very next frame.
    m_app->m_Cursor.m_uReturnTime = 20;
    // The fast menu's freeze (20) comes after the screen's update.
    m_app->m_InGameMenu.m_bPaused = true;
    // A tutorial step shown and clicked is dismissed (1) before the count.
    m_app->m_iCurrentTutorialStep = 4;
    m_app->m_iPendingTutorialStep = 4;

    const int before = GameApp::GetUpdateCount();
    AdvanceSeconds(0.2);
    Frames(1);
    // Stops the test here if the screen was not updated exactly once, since the lines below index
    // the vectors.
    ASSERT_EQ(screen.updateCounts.size(), 1u);
    EXPECT_EQ(screen.updateCounts[0], before + 1);
    EXPECT_EQ(screen.finishesSeen[0], 1);
    // No return flight exists while the screen updates, but one does after the frame. The two
    // checks together place the return behind the screen's update.
    EXPECT_EQ(screen.returnsSeen[0], 0);
    EXPECT_EQ(m_app->m_Inventory.CountReturnFlights(), 1u);
    // m_bPaused was already set before this frame, yet the clocks still agree during the screen's
    // update. The second frame then sees them apart, which places the freeze after the update.
    EXPECT_FALSE(screen.clockFrozen[0]);
    AdvanceSeconds(0.2);
    Frames(1);
    EXPECT_TRUE(screen.clockFrozen[1]);
    // The screen is a local variable, so the application must let go of it before the scope ends;
    // fixture teardown would otherwise work with a dangling pointer.
    m_app->m_pCurrentScreen = nullptr;
}

TEST_F(FrameHooksTest, EveryFrameMovesThePlayingVideoOnAndAnEscEndsIt)
{
    // Twenty frames at the demo data's fifteen a second.
    ASSERT_TRUE(TestSupport::LayDemoDataOf(m_program.String(), {{"video", "video video\\clip.ogg 20 32 32\n"}}, false));
    Glim::GroupFileStore::RegisterFile("video\\clip.ogg");
    LoadLayoutFile("screen/test/video.xml",
                   {{"VideoPlayerWidget", 0, 0, 32, 32, "    <Image value=\"video\\clip.ogg\" />\n"}});
    // Only the finish counter of this object is used here; it is never made the current screen.
    RecordingScreen finish;
    m_app->m_VideoPlayer.Start("video\\clip.ogg", nullptr, hxMakeFunctor(&finish, &RecordingScreen::OnFinish));
    // Looks the widget up anew on each call and reads the frame as text. It may be called only
    // while the widget exists, because the result of Find is used unchecked.
    auto shownFrame = [&] {
        std::string text;
        Find("VideoPlayerWidget")->GetProperty("TileAnimFrameIndex", text);
        return std::atof(text.c_str());
    };
    // At fifteen frames a second, 0.4 s gives frame 0.4 * 15 = 6, and the further 0.2 s adds 3 to
    // reach 9.
    AdvanceSeconds(0.4);
    Frames(1);
    EXPECT_EQ(shownFrame(), 6.0);
    AdvanceSeconds(0.2);
    Frames(1);
    EXPECT_EQ(shownFrame(), 9.0);

    // Frame 9 of 20 is well short of the clip's end, so the stop that follows comes from the key.
    // The key states are reset after one frame so that the held key does not leak into later ones.
    Platform::SetKeyHeld(Platform::VK_ESCAPE, true);
    Frames(1);
    Platform::ResetKeyStates();
    EXPECT_FALSE(m_app->m_VideoPlayer.IsPlaying());
    EXPECT_EQ(Find("VideoPlayerWidget"), nullptr);
    EXPECT_EQ(finish.finishes, 1);
}

TEST_F(FrameHooksTest, TheFastMenuFreezesTheGameClockUntilFocusReturnsWithoutIt)
{
    m_app->m_InGameMenu.m_bPaused = true;
    // The flag alone does not stop the clock; the frame that sees it does. The frozen time is
    // therefore read after this frame.
    Frames(1);
    const double frozen = hxGameTime();
    AdvanceSeconds(2.0);
    Frames(1);
    EXPECT_EQ(hxGameTime(), frozen);
    // Regaining the focus while paused keeps the clock frozen.
    m_app->ActivateAppHook(1);
    AdvanceSeconds(1.0);
    EXPECT_EQ(hxGameTime(), frozen);
    m_app->m_InGameMenu.m_bPaused = false;
    m_app->ActivateAppHook(1);
    AdvanceSeconds(1.0);
    // Three seconds of clock time passed while frozen, and none of them are added on resuming:
    // game time goes on from the frozen value and gains just the last second.
    EXPECT_NEAR(hxGameTime(), frozen + 1.0, 1e-3);
}

TEST_F(FrameHooksTest, RegainingTheFocusFadesTheVolumesInOverOneSecond)
{
    SetProfile("Sound Volume", "80");
    SetProfile("Music Volume", "40");
    m_app->ActivateAppHook(0);
    // The mask covers the low four bits, one for each muted group. Losing the focus sets all four
    // at once, and regaining it clears them while the volumes start again from zero.
    EXPECT_EQ(Glim::SoundEngine::GetMutedGroups() & 0xF, 0xF);
    m_app->ActivateAppHook(1);
    EXPECT_EQ(Glim::SoundEngine::GetMutedGroups() & 0xF, 0);
    EXPECT_EQ(Volume(0), 0.0f);
    AdvanceSeconds(0.5);
    Frames(1);
    // Half a second in, the volumes stand at a quarter of their settings: 0.8 * 0.25 = 0.2 and 0.4
    // * 0.25 = 0.1. That is the square of the elapsed 0.5; a linear fade would give 0.4 and 0.2.
    EXPECT_NEAR(Volume(0), 0.2f, 1e-4);
    EXPECT_NEAR(Volume(1), 0.1f, 1e-4);
    EXPECT_NEAR(Volume(3), 0.225f, 1e-4);  // the default 90
    EXPECT_NEAR(Volume(2), 0.225f, 1e-4);
    AdvanceSeconds(0.5);
    Frames(1);
    EXPECT_NEAR(Volume(0), 0.8f, 1e-4);
    // The fade ends once its factor passes 1.
    AdvanceSeconds(0.01);
    Frames(1);
    EXPECT_NEAR(Volume(0), 0.8f, 1e-4);
    EXPECT_EQ(m_app->m_fVolumeFadeStart, 0.0f);

    // "Muteall" 1: the sound stays muted and no fade starts.
    SetProfile("Muteall", "1");
    // The focus is lost and regained again with the new profile value, since the hook reads the
    // setting when the focus returns.
    m_app->ActivateAppHook(0);
    m_app->ActivateAppHook(1);
    EXPECT_EQ(Glim::SoundEngine::GetMutedGroups() & 0xF, 0xF);
    EXPECT_EQ(m_app->m_fVolumeFadeStart, 0.0f);
}

TEST_F(FrameHooksTest, LosingTheFocusPausesAtOnceAndLeavesACarriedItemOnThePointer)
{
    // fastMenu is the expected result, not an input: the menu opens on focus loss in a scene whose
    // bar is shown, and neither with a hidden bar nor in the main menu.
    struct Case {
        const char* name;
        TGameState state;
        bool hudHidden;
        bool fastMenu;
    };
    const Case cases[] = {
        {"scene, bar shown", STATE_SCREEN_02, false, true},
        {"scene, bar hidden", STATE_SCREEN_02, true, false},
        {"main menu", STATE_MAIN_MENU, false, false},
    };
    // The fast menu needs a layout and its animations on disk before the first case opens it. All
    // of the animations move the same FastResume widget.
    m_program.Write("screen/FastMenu/layout.xml",
                    LayoutOf({{"FastResume", 400, 300, 100, 40, ""},
                              {"FASTMENU_resume", 400, 360, 100, 40, "<OnClickCallback value=\"FastMenuResume\" />"}}));
    m_program.Write("screen/FastMenu/begin.xml", AnimationOf("FastResume", 6));
    for (const char* name : {"options_L", "resume_L"})
        m_program.Write(std::string("screen/FastMenu/") + name + ".xml", AnimationOf("FastResume", 6));
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        m_app->SetState(entry.state, true);
        LoadLayoutFile("screen/test/items.xml", {{"ITEM_key", 300, 200, 60, 40, ""}});
        m_app->m_Inventory.m_bHudHidden = entry.hudHidden;
        m_app->m_InGameMenu.m_bPaused = false;
        m_app->m_Cursor.AttachItem(Find("ITEM_key"), 1, true);
        // The count is compared right after the hook, which shows that the hook pauses without
        // running a frame of its own.
        const int before = GameApp::GetUpdateCount();
        const double lost = hxGameTime();
        m_app->ActivateAppHook(0);
        // Nothing is sent home or said: the player pressed nothing.
        EXPECT_EQ(m_app->m_Cursor.GetAttachedItem(), Find("ITEM_key"));
        EXPECT_EQ(m_app->m_Inventory.CountReturnFlights(), 0u);
        EXPECT_EQ(GameApp::GetUpdateCount(), before);
        EXPECT_FALSE(m_app->m_HintWindow.bHintBoxVisible);
        // The game stands still from the loss on, not once the fast menu
        // has opened.
        EXPECT_EQ(m_app->m_InGameMenu.IsPaused(), entry.fastMenu);
        AdvanceSeconds(0.5);
        Frames(1);
        // Holds for the rows without a fast menu too, so the standstill comes from the focus loss
        // itself and not from m_bPaused.
        EXPECT_NEAR(hxGameTime(), lost, 1e-3);
        EXPECT_EQ(m_app->m_InGameMenu.IsPaused(), entry.fastMenu);
        AdvanceSeconds(1.0);
        EXPECT_NEAR(hxGameTime(), lost, 1e-3);
        // Clears the pause before giving the focus back, because the hook keeps the clock frozen
        // while the fast menu is up. The next case then starts with a running clock and an empty
        // pointer.
        m_app->m_InGameMenu.m_bPaused = false;
        m_app->ActivateAppHook(1);
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
    }
}

TEST_F(FrameHooksTest, FocusEventsReachTheHookAndKeepThePlayersPointerChoice)
{
    SetProfile("CustomCursor", "1");
    m_app->m_bCustomCursors = true;
    // The test window system queues the change, and the hook runs when the messages are pumped.
    // Both calls are needed to cover the path from window event to hook.
    m_app->TestWindows().Activate(m_app->MainWindow(), false);
    m_app->PumpWindowMessages();
    // The drawing state follows the focus; the player's choice does not.
    EXPECT_FALSE(m_app->m_bCustomCursors);
    EXPECT_TRUE(m_app->m_bCustomCursorSetting);
    EXPECT_EQ(m_app->TestWindows().GetCursor(), Platform::SystemCursor::Arrow);
    m_app->TestWindows().Activate(m_app->MainWindow(), true);
    m_app->PumpWindowMessages();
    EXPECT_TRUE(m_app->m_bCustomCursors);
    EXPECT_EQ(m_app->TestWindows().GetCursor(), Platform::SystemCursor::None);

    SetProfile("CustomCursor", "0");
    // The profile is read again when the focus returns, so a choice changed in the meantime
    // reaches both the drawing state and the stored setting.
    m_app->ActivateAppHook(1);
    EXPECT_FALSE(m_app->m_bCustomCursors);
    EXPECT_FALSE(m_app->m_bCustomCursorSetting);
    EXPECT_EQ(m_app->TestWindows().GetCursor(), Platform::SystemCursor::Arrow);
}

TEST_F(FrameHooksTest, GetWidgetAtProbesFivePixelsAround)
{
    struct Target {
        void Pressed(hxWidgetEvent*) {}
    } target;
    // The functor points at a local object, so the name has to be unregistered before the test
    // returns.
    hxRegisterCallback::Register("ButtonPressed", hxMakeFunctor(&target, &Target::Pressed));
    LoadLayoutFile("screen/test/button.xml",
                   {{"BUTTON", 300, 300, 100, 40, "    <OnClickCallback value=\"ButtonPressed\" />\n"},
                    {"TYPO", 600, 300, 100, 40, "    <OnClickCallback value=\"ButonPressed\" />\n"},
                    {"PLAIN", 100, 100, 50, 50, ""}});
    Glim::Widget* button = Find("BUTTON")->GetGlimWidget();
    // GetWidgetAt takes window coordinates, while layout positions start after the left margin.
    // The margin is therefore added to each x below.
    const int margin = hxScreenMarginX();
    // The button covers x 300 to 400 and y 300 to 340. From 297 a probe five pixels to the right
    // lands on 302, inside; from 294 it reaches 299, one short.
    EXPECT_EQ(m_app->GetWidgetAt(margin + 297, 310, nullptr, nullptr), button);
    EXPECT_NE(m_app->GetWidgetAt(margin + 294, 310, nullptr, nullptr), button);
    EXPECT_EQ(m_app->GetWidgetAt(margin + 350, 297, nullptr, nullptr), button);
    EXPECT_EQ(m_app->GetWidgetAt(margin + 403, 310, nullptr, nullptr), button);
    // A plain widget under the point is kept when no probe finds a button.
    EXPECT_EQ(m_app->GetWidgetAt(margin + 120, 120, nullptr, nullptr), Find("PLAIN")->GetGlimWidget());
    // One whose press runs nothing, a name the game does not have, is no
    // button to the probes.
    EXPECT_NE(m_app->GetWidgetAt(margin + 597, 310, nullptr, nullptr), Find("TYPO")->GetGlimWidget());
    hxRegisterCallback::Unregister("ButtonPressed");
}

TEST_F(FrameHooksTest, MouseUpAndMoveKeepXAsGiven)
{
    // The -1 defaults lie apart from the coordinates passed in, so a handler that was not called
    // is told from one called with a wrong x.
    struct Probe : TGameScreen {
        void InitOnce() override {}
        void Enter() override {}
        void UpdateScreen() override {}
        void PrepareSave() override {}
        void SaveScreenState() override {}
        bool OnMouseDown(int x, int, int, int) override { down = x; return false; }
        bool OnMouseUp(int x, int, int, int) override { up = x; return false; }
        void OnMouseMove(int x, int) override { move = x; }
        int down = -1;
        int up = -1;
        int move = -1;
    } probe;
    m_app->m_iState = STATE_SCREEN_02;
    m_app->m_pCurrentScreen = &probe;
    const int margin = hxScreenMarginX();
    m_app->MouseDownHook(500, 10, 0, 1);
    m_app->MouseUpHook(500, 10, 0, 1);
    m_app->MouseMoveHook(500, 10);
    // Only the press has the margin taken off before it reaches the screen. Release and move
    // arrive in window coordinates, so a screen comparing them with the press has to allow for the
    // margin.
    EXPECT_EQ(probe.down, 500 - margin);
    EXPECT_EQ(probe.up, 500);
    EXPECT_EQ(probe.move, 500);
    m_app->m_pCurrentScreen = nullptr;
}

TEST_F(FrameHooksTest, ACloseRequestSavesInScenesOnly)
{
    // The menu goes first: once the scene has written its save, the absence of a file could no
    // longer be checked without removing it.
    m_app->SetState(STATE_MAIN_MENU, true);
    m_app->CloseRequested();
    EXPECT_FALSE(SaveExists());
    EnterScene();
    m_app->CloseRequested();
    EXPECT_TRUE(SaveExists());
}

TEST_F(FrameHooksTest, ShutdownSavesOnlyInAQuietScene)
{
    // The first row is the one that saves. Each other row changes a single condition from it, so a
    // failure names the condition that is not respected.
    struct Case {
        const char* name;
        bool foundWindow;
        bool tail;
        bool button;
        bool hudHidden;
        bool covered;
        bool foundAnimation;
        bool saves;
    };
    const Case cases[] = {
        {"quiet", false, false, true, false, false, false, true},
        {"found window open", true, false, true, false, false, false, false},
        {"found animation pending", false, false, true, false, false, true, false},
        {"zoom tail playing", false, true, true, false, false, false, false},
        {"no menu button", false, false, false, false, false, false, false},
        {"bar hidden", false, false, true, true, false, false, false},
        {"button covered", false, false, true, false, true, false, false},
    };
    // A scene with a scene part whose found animation may be pending.
    struct SceneProbe : TGameScreen {
        void InitOnce() override {}
        void Enter() override {}
        void UpdateScreen() override {}
        void PrepareSave() override {}
        void SaveScreenState() override {}
        void Leave() override {}
        // Hands out the member game, which gives the shutdown check a list of hidden objects that
        // the test can fill.
        THiddenObjectGame* GetHiddenObjectGame() override { return &game; }
        struct Game : THiddenObjectGame {
            bool MakeHintSteps() override { return false; }
            void HintRecharged() override {}
        } game;
    } probe;
    // A found object in flight: an instance whose fly-out container lives.
    t_hidden_object flying;
    // One instance is in use, and its flyAnimation names a container. The object counts as in
    // flight once a container of that name exists, which the loop creates for its own row.
    flying.count = 1;
    flying.instances[0].widget = "Probe";
    flying.instances[0].flyAnimation = "Probe|flyout";
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EnterScene();
        if (entry.button)
            LoadMenuButton(entry.covered);
        // Removed after entering the scene, so a file found later was written by ShuttingDown and
        // not by an earlier case or the state change.
        RemoveSave();
        m_app->m_FoundWindow.m_bVisible = entry.foundWindow;
        // The small frame's particle tail, playing.
        constexpr const char* kTail = "screen\\Particles\\Tail_800x600\\500x500.xml";
        if (entry.tail)
            g_pAnimationManager->CreateAnimation(kTail)->Play();
        m_app->m_Inventory.m_bHudHidden = entry.hudHidden;
        // The real screen is put aside and swapped back right after the shutdown call, so the
        // state changes around it work on the application's own screen.
        TGameScreen* scene = m_app->m_pCurrentScreen;
        // The probe is shared by all cases, so the object added for one row must not reach the
        // next.
        probe.game.m_HiddenObjects.clear();
        if (entry.foundAnimation) {
            ASSERT_NE(g_pAnimationManager->CreateAnimation("Probe|flyout"), nullptr);
            probe.game.m_HiddenObjects.push_back(flying);
        }
        m_app->m_pCurrentScreen = &probe;
        m_app->ShuttingDown();
        m_app->m_pCurrentScreen = scene;
        EXPECT_EQ(SaveExists(), entry.saves);
        m_app->m_FoundWindow.m_bVisible = false;
        g_pAnimationManager->UnloadByName(kTail);
        // Leaving for another screen makes the next EnterScene a real change of state, which also
        // ends containers made in code such as "Probe|flyout".
        m_app->SetState(STATE_SCREEN_01, true);
    }
}

TEST_F(FrameHooksTest, TheCurtainsArePaintedLastShiftedByTheMarginAndTheScreenGivesTheTransform)
{
    // A second application with a 1280-wide logical screen.
    StopApp();
    Glim::GroupFileStore::Shutdown();
    ASSERT_FALSE(StartUp({}).has_value());
    MakeApp();
    // Both fields are set between creation and initialisation, so that start-up already works with
    // the wide screen.
    m_app->m_bAutoWidescreen = false;
    m_app->m_iWidth = 1280;
    InitApp();
    // InitApp is a helper whose fatal failures do not end this test by themselves, hence the
    // explicit check.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(hxScreenMarginX(), 128);
    hxRegisterWidgetClass("DrawProbe", DrawProbe::Create);
    (void)g_pLayoutManager->CreateWidget("Screen", "Screen", nullptr, "");

    float x = -1;
    float y = -1;
    float scale = -1;
    hxWidget* screen = Find("Screen");
    screen->SetProperty("ScalePointX", "10", 0);
    screen->SetProperty("ScalePointY", "20", 0);
    screen->SetProperty("Scale", "0.001", 0);
    m_app->GetScreenTransform(&x, &y, &scale, nullptr, nullptr);
    // The margin is added to x alone: 10 + 128 = 138, while y stays 20. The scale of 0.001 comes
    // back as 1, and the two outputs not wanted are passed as null.
    EXPECT_EQ(x, 138.0f);
    EXPECT_EQ(y, 20.0f);
    EXPECT_EQ(scale, 1.0f);

    EnterScene();
    // The probe takes the place of the demo data's own curtain.
    g_pLayoutManager->DeleteWidget("COULISSE_LEFT1");
    auto* left = dynamic_cast<DrawProbe*>(g_pLayoutManager->CreateWidget("DrawProbe", "COULISSE_LEFT1", nullptr, ""));
    ASSERT_NE(left, nullptr);
    left->SetInt("Left", -60, 0);
    left->SetInt("Top", 5, 0);
    // Hidden, the probe is passed over by the normal drawing of the tree. The single entry
    // expected below must then come from the separate painting of the curtains.
    left->SetProperty("Visible", "0", 0);
    // Painted over the tree a frame draws, not at its place in it.
    const auto drawFrame = [this] {
        // DrawDirtyWidgets paints what is marked, so a second frame without changes might
        // otherwise draw nothing and prove nothing.
        m_app->m_pWidgetManager->MarkEverythingDirty();
        (void)m_app->m_pWidgetManager->DrawDirtyWidgets();
    };
    drawFrame();
    ASSERT_EQ(left->drawnAt.size(), 1u);
    // Left -60 plus the margin of 128 gives 68; the top of 5 is not shifted.
    EXPECT_EQ(left->drawnAt[0], (std::pair<int, int>{68, 5}));
    // Without a current screen no curtains are drawn.
    m_app->m_pCurrentScreen = nullptr;
    drawFrame();
    EXPECT_EQ(left->drawnAt.size(), 1u);
}

} // namespace
} // namespace GameTest
