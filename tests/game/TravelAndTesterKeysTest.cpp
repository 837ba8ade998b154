// The travel dialog (picture, place name, code, OK and Cancel), the
// frozen-time message, and the tester keys for each player, state and key.

#include "ServicesTestSupport.h"

#include "engine/core/hxRegisterCallback.h"
#include "game/ShellTables.h"

namespace TravelAndTesterKeysCases {

using ServicesTest::RecordingScreen;
using ServicesTest::ServicesFixture;

// Drives the application of ServicesFixture and reads the outcome from widgets, the game state,
// the trace and counters. The dialog tests open the dialog, run a button's registered callback and
// then let the deferred deletions happen; only after that is the dialog gone. The key tests send
// combinations of player, state, key and modifiers through KeyDownHook and compare values taken
// before and after. The tester names come from the ini lines that a fixture supplies. Text yields
// "(missing)" for a null widget, so a failed lookup shows as a mismatch and not as a crash.
std::string Text(hxWidget* widget, const char* property)
{
    std::string text = "(missing)";
    if (widget != nullptr)
        widget->GetProperty(property, text);
    return text;
}

class TravelDialog : public ServicesFixture {
protected:
    // The dialog counts as open for as long as the layout manager knows its layout set.
    bool DialogLoaded() { return g_pLayoutManager->GetLayoutSet(kTeleportLayout) != nullptr; }
    // A click on a dialog button as the button raises it.
    void ClickButton(const char* widgetName, const char* callback)
    {
        hxWidgetEvent event;
        event.sender = Find(widgetName);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_NE(event.sender, nullptr) << widgetName;
        // The callback is run by its registered name, so mouse position and hit testing play no
        // part.
        hxRegisterCallback::Run(callback, &event);
        // The button is still there until the deferred deletions run.
        EXPECT_EQ(event.sender->GetName(), widgetName);
        m_app->ProcessDeferredDeletes();
    }
};

TEST_F(TravelDialog, ASubScreenShowsItsMainScenesPictureAndNameAndOkTravels)
{
    m_app->SetState(STATE_SCREEN_01, false);
    m_app->ShowTeleportDialog(1091);
    ASSERT_TRUE(DialogLoaded());
    // The picture follows the main scene within the code: a four-digit code loses its last digit
    // and the last two of the rest name the picture. So 1091 becomes 109 and then "screen_09",
    // while a three-digit code such as 113 gives "screen_13" directly.
    EXPECT_EQ(Text(Find("T_image"), "Image"), "screen\\dlg_teleport\\screen_09");
    EXPECT_EQ(Text(Find("T_name"), "Text"), "Watermill Backyard");
    EXPECT_EQ(Text(Find("T_Teleport_code"), "Text"), "1091");
    // The dialog's widgets lie over the scene on the layout's own layer.
    EXPECT_NE(Find("PlaceholderBack"), nullptr);

    ClickButton("T_ok", "DLGTELEPORT_OK");
    EXPECT_EQ(GameApp::GetState(), 24);
    EXPECT_FALSE(DialogLoaded());
    EXPECT_EQ(Find("T_ok"), nullptr);
}

TEST_F(TravelDialog, PlacesWithoutANameAndCancel)
{
    struct Case {
        int id;
        const char* picture;
        const char* name;
    };
    const Case cases[] = {
        {113, "screen\\dlg_teleport\\screen_13", ""},
        {101, "screen\\dlg_teleport\\screen_01", "Train Station"},
        {1071, "screen\\dlg_teleport\\screen_07", "Ferris's Workshop"},
        {124, "screen\\dlg_teleport\\screen_24", ""},
    };
    m_app->SetState(STATE_SCREEN_02, false);
    // Each round reopens the dialog, so it also depends on the Cancel before it having closed the
    // dialog completely and left the state alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        m_app->ShowTeleportDialog(c.id);
        EXPECT_EQ(Text(Find("T_image"), "Image"), c.picture);
        EXPECT_EQ(Text(Find("T_name"), "Text"), c.name);
        EXPECT_EQ(Text(Find("T_Teleport_code"), "Text"), std::to_string(c.id));
        ClickButton("T_cancel", "DLGTELEPORT_CANCEL");
        EXPECT_FALSE(DialogLoaded());
        EXPECT_EQ(GameApp::GetState(), STATE_SCREEN_02);
    }
}

TEST_F(TravelDialog, ACodeThatNamesNoSceneStaysAndStillCloses)
{
    m_app->SetState(STATE_SCREEN_02, false);
    // With this call the first round opens a dialog that is already open, and a single OK must
    // still close it. Later rounds start from a closed one.
    m_app->ShowTeleportDialog(105);
    // The codes are, in turn, too large for a 32-bit int, negative, not a number, and empty.
    for (const char* code : {"99999999999999", "-5", "abc", ""}) {
        SCOPED_TRACE(code);
        m_app->ShowTeleportDialog(105);
        Find("T_Teleport_code")->SetProperty("Text", code, 0);
        ClickButton("T_ok", "DLGTELEPORT_OK");
        EXPECT_EQ(GameApp::GetState(), STATE_SCREEN_02);
        EXPECT_FALSE(DialogLoaded());
    }
}

TEST_F(TravelDialog, TheButtonsAreUnregisteredWithTheApplication)
{
    m_app->SetState(STATE_SCREEN_02, false);
    m_app->ShowTeleportDialog(102);
    StopApp();
    // Nothing is left to call into the application that is gone.
    hxWidgetEvent event;
    // Running a name that is no longer registered does nothing. The test passes by getting through
    // both calls without touching the stopped application.
    hxRegisterCallback::Run("DLGTELEPORT_OK", &event);
    hxRegisterCallback::Run("DLGTELEPORT_CANCEL", &event);
    SUCCEED();
}

TEST_F(TravelDialog, TimeFrozenMessageGoesToTheHintWindow)
{
    m_app->ShowTimeFrozenMessage();
    EXPECT_EQ(CountInTrace("hint window: Time is frozen there and everything stopped motionless. (0xFFFFFFFF)"), 1);
}

// The keys heard by the editor's callback (message 44).
std::vector<std::string> g_keyMessages;

// A plain function pointer carries no context, hence the global list. The code is tested before
// the cast because only message 44 is read as a key message; key 9 with both modifiers is noted as
// "9 ctrl alt".
int RecordKeys(hxEditorMessage* message, int, const char*)
{
    if (message->code == 44) {
        const auto* key = static_cast<const hxMsgKey*>(message);
        g_keyMessages.push_back(std::to_string(key->key) + (key->first ? " ctrl" : "") + (key->second ? " alt" : ""));
    }
    return 0;
}

// The two settings as a test's game.ini gives them.
class TesterKeys : public ServicesFixture, public ::testing::WithParamInterface<const char*> {
protected:
    // The test parameter is the ini text itself; the empty one leaves the built-in names in force.
    std::string GameIniLines() const override { return GetParam(); }
};

TEST_P(TesterKeys, KeysByPlayerStateAndKey)
{
    const bool defaults = std::string(GetParam()).empty();
    // Names must match exactly, case included: "Kolbrand" is no tester while "kolbrand" is. An
    // empty player name is no tester either, even where "TesterProfile2" is empty as well.
    struct Player {
        const char* name;
        bool tester;
    };
    // With the defaults both built-in names are testers; with the settings
    // "TesterProfile1=tessa" and an empty "TesterProfile2" only "tessa".
    const std::vector<Player> players =
        defaults ? std::vector<Player>{{"wintermoths", true}, {"kolbrand", true}, {"Kolbrand", false},
                                       {"WINTERMOTHS", false}, {"tessa", false}, {"", false}}
                 : std::vector<Player>{{"wintermoths", false}, {"kolbrand", false}, {"tessa", true}, {"", false}};
    struct State {
        const char* name;
        TGameState state;
        bool screen;
    };
    const State states[] = {{"main menu", STATE_MAIN_MENU, true}, {"logo", STATE_INIT, false}, {"scene", 9, true}};
    // In scene 9 a tester's 9 toggles the overlay, 32 runs the screen's debug action, 72 asks for
    // a hint and 83 skips; 65 is a key without any action, as a control.
    const int keys[] = {9, 32, 72, 83, 65};

    RecordingScreen screen;
    g_pLayoutManager->m_pfnEditorCallback = RecordKeys;
    for (const Player& player : players) {
        m_app->GetMenu()->GetLogin().SetName(player.name);
        for (const State& state : states) {
            TGameScreen* current = nullptr;
            if (state.state == STATE_MAIN_MENU)
                current = m_app->GetMenu();
            else if (state.screen)
                current = &screen;
            MakeCurrent(current, state.state);
            for (int key : keys) {
                for (bool ctrl : {false, true}) {
                    SCOPED_TRACE(std::string(player.name) + ", " + state.name + ", key " + std::to_string(key) +
                                 (ctrl ? " with Ctrl" : ""));
                    // The application and the screen live through the whole loop, so the counters
                    // keep growing and the overlay keeps toggling. Each key is therefore judged by
                    // the difference to these values.
                    const bool overlay = m_app->m_bDebugOverlay;
                    const int actions = screen.m_iDebugActions;
                    const int hints = m_app->m_HintManager.m_iDebugHints;
                    const int skips = m_app->m_HintManager.m_iDebugSkips;
                    g_keyMessages.clear();

                    // The hook returns false even for a key it acted on. The value of ctrl goes in
                    // for both modifiers, so they are either both down or both up.
                    EXPECT_FALSE(m_app->KeyDownHook(key, ctrl, ctrl));

                    const std::string expectedMessage = std::to_string(key) + (ctrl ? " ctrl alt" : "");
                    EXPECT_EQ(g_keyMessages, std::vector<std::string>{expectedMessage});
                    // The main menu has a current screen too, yet the keys do nothing there: being
                    // a tester is not enough without state 9.
                    const bool acts = player.tester && state.state == 9;
                    EXPECT_EQ(m_app->m_bDebugOverlay != overlay, acts && key == 9);
                    EXPECT_EQ(screen.m_iDebugActions - actions, acts && key == 32 ? 1 : 0);
                    EXPECT_EQ(m_app->m_HintManager.m_iDebugHints - hints, acts && key == 72 ? 1 : 0);
                    EXPECT_EQ(m_app->m_HintManager.m_iDebugSkips - skips, acts && key == 83 ? 1 : 0);
                }
            }
        }
    }
    // Both the callback and the current screen are taken back before the local screen is
    // destroyed, so the application keeps no pointer to it.
    g_pLayoutManager->m_pfnEditorCallback = nullptr;
    MakeCurrent(nullptr, STATE_MAIN_MENU);
}

INSTANTIATE_TEST_SUITE_P(Settings, TesterKeys,
                         ::testing::Values("", "TesterProfile1=tessa\nTesterProfile2=\n"));

TEST_F(TravelDialog, TheOverlayIsDrawnOverASceneWhileOn)
{
    RecordingScreen screen;
    MakeCurrent(&screen, 9);
    m_app->Present(nullptr);
    // The count is checked with the overlay off first, so the single draw below belongs to the
    // flag and not to Present alone.
    EXPECT_EQ(screen.m_Scene.m_iDebugFrameDraws, 0);
    m_app->m_bDebugOverlay = true;
    m_app->Present(nullptr);
    EXPECT_EQ(screen.m_Scene.m_iDebugFrameDraws, 1);
    MakeCurrent(nullptr, STATE_MAIN_MENU);
}

// The scene base's test (and with it the map rule) follows the second setting.
class SecondTester : public ServicesFixture {
protected:
    // Only the second name is replaced, and the player logs in under it.
    std::string GameIniLines() const override { return "TesterProfile2=mira\n"; }
    std::string Player() const override { return "mira"; }
};

TEST_F(SecondTester, TheSceneBaseAsksTheSecondSetting)
{
    EXPECT_TRUE(THiddenObjectGame::IsTesterProfile());
    EXPECT_TRUE(m_app->IsTesterProfile(2));
    EXPECT_FALSE(m_app->IsTesterProfile(1));
    // "kolbrand" is a tester by default but not here: the setting replaces the built-in name
    // instead of adding to it.
    m_app->GetMenu()->GetLogin().SetName("kolbrand");
    EXPECT_FALSE(THiddenObjectGame::IsTesterProfile());
}

} // namespace
