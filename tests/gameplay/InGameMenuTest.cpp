// The in-game menu on the scene harness: the fast menu and the frozen game
// clock, every way out of it, the final-action text in the save, the
// collectible counters and the chronometer button.

#include "SceneHarness.h"

#include <tinyxml.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/hxEngine.h"
#include "engine/core/hxRegisterCallback.h"
#include "game/SceneMembers.h"
#include "gameplay/InGameMenu.h"
#include "gameplay/Map.h"
#include "gameplay/TaskWindow.h"
#include "gameplay/ZoomScreenFrame.h"
#include "platform/system/GameClock.h"
#include "storage/GroupFileStore.h"

namespace InGameMenuCases {

using SceneTest::SceneFixture;

// Fixture of the in-game menu tests: it lays cut-down demo data, starts a scene with a menu button
// and one item, and the tests then press widgets and step frames. A hundred steps move the running
// game clock by one second, so step counts below read as hundredths of a second.
class InGameMenuTest : public SceneFixture {
protected:
    // Every file is written before StartScene at the end, so that the scene and the menu find
    // their layouts and animations when they ask for them.
    void SetUp() override
    {
        SceneFixture::SetUp();
        std::vector<TestSupport::ManifestText> texts;
        ASSERT_TRUE(TestSupport::ReadDemoManifests({"fastmenu.txt", "options.txt", "tasks.txt"}, texts));
        // The options' labels, drawn while the dialog stays open.
        texts.push_back({"fonts", "font fonts\\vinerhanditc16bold.txt 16 bold\n"});
        // The chronometer's videos, which the heads-up update shows.
        std::ifstream menu(std::string(VELMORA_DEMO_MANIFEST) + "/gamemenu.txt", std::ios::binary);
        // Just the lines starting with "video " are taken from the demo's game menu manifest; the
        // heads-up layout itself is written by hand further down.
        std::string videos;
        int count = 0;
        for (std::string line; std::getline(menu, line);) {
            if (line.rfind("video ", 0) == 0) {
                videos += line + "\n";
                ++count;
            }
        }
        // Six is the number of different videos ChronometerVideosFollowTheMode expects, three for
        // the heads-up display and three for the lens. A manifest that cannot be read gives 0 and
        // stops the setup here rather than in a test.
        ASSERT_EQ(count, 6);
        texts.push_back({"gamemenu.txt", videos});
        ASSERT_TRUE(TestSupport::LayDemoDataOf(m_program.String(), texts, false));
        // Of the two credits widgets, "CreditsBack" is what tests look up to learn whether the
        // credits are loaded, while "CREDITS_button_back" carries the callback that leaves them.
        m_program.Write("screen/credits/layout.xml",
                        GameTest::LayoutOf({{"CreditsBack", 20, 700, 100, 40, ""},
                                            {"CREDITS_button_back", 140, 700, 100, 40,
                                             "    <OnClickCallback value=\"CreditsBackClicked\" />\n"}}));
        m_program.Write("screen/credits/loop.xml", GameTest::AnimationOf("CreditsBack", 730));
        std::string hud = GameTest::LayoutOf({{"GAMEMENU_L_SS_glow_ani", 10, 10, 40, 40, ""}});
        // The label is a TextLabel with a size but no place, so it is spliced in as text. The
        // replacement runs from the closing tag to the end of the string and therefore has to
        // bring its own closing tag.
        hud.replace(hud.find("</WidgetLayout>"), std::string::npos,
                    "  <Widget name=\"GAMEMENU_itemname\" class=\"TextLabel\">\n"
                    "    <Width value=\"200\" />\n    <Height value=\"30\" />\n  </Widget>\n</WidgetLayout>\n");
        m_program.Write("screen/GameMenu/layout.xml", hud);
        for (const char* loop : {"animations/SS_glow_loop.xml", "highlight_loop.xml", "morphing_loop.xml",
                                 "animations/hint_loop.xml", "animations/hint.xml"})
            m_program.Write(std::string("screen/GameMenu/") + loop, GameTest::AnimationOf("GAMEMENU_itemname", 120));
        // "ExitButton" opens the fast menu through its callback. "ITEM_key" has no callback and
        // serves as something to carry on the pointer.
        StartScene({{"ExitButton", 900, 20, 80, 40, "    <OnClickCallback value=\"OnExitToMenuButtonClick\" />\n"},
                    {"ITEM_key", 300, 200, 60, 40, ""}});
    }
    TInGameMenu& Menu() { return m_app->m_InGameMenu; }
    // The resume button stands for the whole layout: it can be found from the press on, while the
    // opening still runs, and is gone once the layout is unloaded.
    bool FastMenuShown() { return Find("FASTMENU_resume") != nullptr; }
    // Opens the fast menu by its button and lets the opening end.
    void OpenFastMenu()
    {
        Click("ExitButton");
        ASSERT_TRUE(FastMenuShown());
        // Sixty steps are 0.6 s, just past the opening's half second, so a test using this helper
        // starts with the menu fully open.
        Step(60);
        ASSERT_TRUE(Menu().IsPaused());
    }
};

TEST_F(InGameMenuTest, TheFastMenuFreezesTheGameAtItsPressAndResumeThawsIt)
{
    // Taken before the press, so that any game time that slips by during the opening shows up in
    // the comparison with the frozen value.
    const double pressed = hxGameTime();
    Click("ExitButton");
    ASSERT_TRUE(FastMenuShown());
    // At the press, not once the opening (half a second on the clock time)
    // has ended.
    EXPECT_TRUE(Menu().IsPaused());
    Step(60);
    EXPECT_TRUE(Menu().IsPaused());
    const double frozen = hxGameTime();
    // The tolerance is a millisecond against 0.6 s stepped: a clock stopped only when the opening
    // ends would be about half a second off.
    EXPECT_NEAR(frozen, pressed, 1e-3);
    Step(200);
    // Compared exactly, because a frozen clock has to return the very same value and not merely a
    // close one.
    EXPECT_EQ(hxGameTime(), frozen);

    // The lead of the clock time over the game time, read while frozen. It already holds the 260
    // steps spent in the menu; if Resume dropped them, the game time would jump forward by about
    // 2.6 s.
    const double lead = hxClockTime() - hxGameTime();
    Click("FASTMENU_resume");
    EXPECT_FALSE(Menu().IsPaused());
    EXPECT_FALSE(FastMenuShown());
    // The frozen time is added to the pause offset: the game goes on from
    // where it stood.
    EXPECT_NEAR(hxClockTime() - hxGameTime(), lead, 0.02);
    Step(100);
    EXPECT_NEAR(hxGameTime(), frozen + 1.0, 0.05);
}

// Each way out is pressed right after the menu appears, with no steps between, so the opening is
// still under way. Its end must not come back later and pause a game that has been resumed.
TEST_F(InGameMenuTest, LeavingDuringTheOpeningNeverFreezesTheGameLater)
{
    // The credits hold the pause: their back leads to the pause's menu,
    // whose Resume is pressed during its opening in turn.
    const struct {
        const char* button;
        // The button that leads back to the fast menu, or null where the first press already
        // returns to the game.
        const char* back;
    } cases[] = {{"FASTMENU_resume", nullptr}, {"FASTMENU_credits", "CREDITS_button_back"}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.button);
        Click("ExitButton");
        ASSERT_TRUE(FastMenuShown());
        Click(entry.button);
        EXPECT_FALSE(FastMenuShown());
        // The credits must be there exactly when the case has a way back, so the resume case also
        // checks that nothing else was loaded.
        EXPECT_EQ(Find("CreditsBack") != nullptr, entry.back != nullptr);
        if (entry.back != nullptr) {
            const double frozen = hxGameTime();
            // A full second, twice the length of the opening, so an end of the opening that was
            // still pending would have come by now.
            Step(100);
            EXPECT_TRUE(Menu().IsPaused());
            EXPECT_EQ(hxGameTime(), frozen);
            Click(entry.back);
            Step(1);
            EXPECT_EQ(Find("CreditsBack"), nullptr);
            ASSERT_TRUE(FastMenuShown());
            // Only one step has passed since the menu came back, so this press falls into the
            // second opening.
            Click("FASTMENU_resume");
        }
        // An opening left running would freeze the clock about half a second into these hundred
        // steps, and the game time would then fall short of the full second expected.
        const double before = hxGameTime();
        Step(100);
        EXPECT_FALSE(Menu().IsPaused());
        EXPECT_NEAR(hxGameTime(), before + 1.0, 0.05);
    }
}

TEST_F(InGameMenuTest, OptionsKeepTheGameFrozenAndOKLeadsBackToThePause)
{
    // OK pressed before the opening would have ended must not leave the
    // opening to freeze the game after Resume.
    struct Case {
        const char* name;
        // Steps between the press on the menu button and the press on the options: 60 outlast the
        // opening, 0 falls into it.
        int stepsBeforeOptions;
        // Steps spent in the options before OK. With 0 in both counts, the options open and close
        // within the time the first opening would have taken.
        int stepsBeforeOk;
    };
    const Case cases[] = {
        {"once open", 60, 200},
        {"during the opening", 0, 200},
        {"OK during the opening", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Click("ExitButton");
        Step(c.stepsBeforeOptions);
        // Read after the first steps, yet the same as at the press, since the clock froze there.
        // The whole stay in the options and the return are measured against it.
        const double paused = hxGameTime();
        Click("FASTMENU_options");
        EXPECT_FALSE(FastMenuShown());
        EXPECT_TRUE(Menu().IsPaused());
        Step(c.stepsBeforeOk);
        Click("options_button_ok");
        // The way back is checked one frame after OK, as with the credits' back button.
        Step(1);
        EXPECT_TRUE(Menu().IsPaused());
        ASSERT_TRUE(FastMenuShown());
        // Long enough for the returned menu's opening to end too, so the clock is shown to stand
        // through both menus and the dialog between them.
        Step(100);
        EXPECT_EQ(hxGameTime(), paused);
        Click("FASTMENU_resume");
        const double resumed = hxGameTime();
        Step(100);
        EXPECT_FALSE(Menu().IsPaused());
        EXPECT_NEAR(hxGameTime(), resumed + 1.0, 0.05);
    }
}

// Exit has two outcomes. With a listener, the menu only tells it to leave and keeps the pause;
// with none, it closes itself and the game goes on.
TEST_F(InGameMenuTest, ExitGoesThroughTheSceneOrResumesWithoutOne)
{
    Menu().SetListener(m_pScene);
    OpenFastMenu();
    Click("FASTMENU_exit");
    EXPECT_EQ(std::count(m_pScene->m_Log.begin(), m_pScene->m_Log.end(), "LeaveToMainMenu"), 1);
    // The game stands until the scene is left: its way out saves what the
    // pause held.
    EXPECT_TRUE(Menu().IsPaused());
    // Half a second of steps after Exit must not move the game time at all.
    const double exited = hxGameTime();
    Step(50);
    EXPECT_EQ(hxGameTime(), exited);
    // The test ends the pause and unloads the fast layout itself, so that the second half starts
    // from a running game with no menu shown.
    Menu().EndPause();

    g_pLayoutManager->UnloadLayout(TInGameMenu::kFastLayout);
    Menu().SetListener(nullptr);
    OpenFastMenu();
    Click("FASTMENU_exit");
    EXPECT_FALSE(FastMenuShown());
    EXPECT_FALSE(Menu().IsPaused());
    // Without a listener the clock has to run again: 50 steps bring half a second.
    const double before = hxGameTime();
    Step(50);
    EXPECT_NEAR(hxGameTime(), before + 0.5, 0.05);
}

TEST_F(InGameMenuTest, ASceneGoneNoLongerListens)
{
    {
        // The inner block destroys the scene while it is still the listener. A menu that kept the
        // pointer would call into a dead object at its next exit.
        SceneTest::TestScene gone;
        Menu().SetListener(&gone);
    }
    EXPECT_EQ(Menu().GetListener(), nullptr);
}

TEST_F(InGameMenuTest, ClearedLayoutsCloseTheJournalWithOrWithoutTheFirstScene)
{
    // The scene's entry cleared the layouts once already.
    const int before = m_pScene->m_iJournalClosed;
    // The flag is set directly, with no journal layout loaded: what is tested is the reaction to
    // the cleared layouts, not the opening of the journal.
    Menu().m_bJournalOpen = true;
    Menu().OnLayoutsCleared();
    EXPECT_FALSE(Menu().IsJournalOpen());
    EXPECT_EQ(m_pScene->m_iJournalClosed, before + 1);

    // The last unload at shutdown may come after the scenes are gone.
    auto& slot = m_app->m_apScreens[static_cast<size_t>(SceneTest::kTestState - kFirstSceneState)];
    // Moving the scene out leaves a null pointer in the slot while the scene itself stays alive in
    // "first". The menu has to close the journal without reaching for it.
    std::unique_ptr<TGameScreen> first = std::move(slot);
    Menu().m_bJournalOpen = true;
    Menu().OnLayoutsCleared();
    EXPECT_FALSE(Menu().IsJournalOpen());
    // Handed back so that the application owns its scene again before the fixture is torn down.
    slot = std::move(first);
}

TEST_F(InGameMenuTest, TheFoundWindowKeepsTheFastMenuShut)
{
    // The flag alone stands for the open window. It is cleared at the end, so that nothing after
    // the check still sees a window in the way.
    m_app->m_FoundWindow.m_bVisible = true;
    Click("ExitButton");
    EXPECT_FALSE(FastMenuShown());
    m_app->m_FoundWindow.m_bVisible = false;
}

// Checks the text on its way through the scene's XML: in memory it is one byte per character, in
// the save it is UTF-8. A missing element or attribute has to read as an empty text.
TEST_F(InGameMenuTest, TheFinalActionTextSurvivesTheSave)
{
    const struct {
        const char* name;
        // The word "save" is a marker and not XML: that case fills the scene through Save, while
        // the others insert the element given here.
        const char* element;  // nullptr: no "InGameMenu"
        std::string expected;
    } cases[] = {
        {"round trip", "save", "Fix the clock \xe9t\xe9"},
        {"no attribute", "<InGameMenu version=\"1\" />", ""},
        {"no element", nullptr, ""},
        {"invalid UTF-8", "<InGameMenu version=\"1\" m_strFinalAction=\"a\xff\xfe\" />", ""},
    };
    m_app->m_HintWindow.LoadLayout();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        TiXmlElement scene("Scene");
        if (entry.element != nullptr && std::string(entry.element) == "save") {
            Menu().SetFinalAction(entry.expected);
            Menu().Save(&scene);
            const TiXmlElement* saved = scene.FirstChildElement("InGameMenu");
            ASSERT_NE(saved, nullptr);
            // The single byte E9 of the text in memory has to be written as the two bytes C3 A9,
            // its UTF-8 form.
            EXPECT_STREQ(saved->Attribute("m_strFinalAction"), "Fix the clock \xc3\xa9t\xc3\xa9");
        } else if (entry.element != nullptr) {
            TiXmlDocument document;
            document.Parse(entry.element);
            ASSERT_NE(document.RootElement(), nullptr);
            // InsertEndChild adds a copy of the element, so the document may go out of scope
            // before the scene is loaded.
            scene.InsertEndChild(*document.RootElement());
        }
        // A leftover text and an open journal are put in place before loading. Without them, a
        // Load that ignored a missing element would pass unnoticed, because the expected text is
        // empty.
        Menu().SetFinalAction("stale");
        Menu().m_bJournalOpen = true;
        Menu().Load(&scene);
        // For broken UTF-8 no particular text is demanded; what counts is the check further down,
        // that the result stays stable when saved and loaded again.
        if (std::string(entry.name) != "invalid UTF-8") {
            EXPECT_EQ(Menu().GetFinalAction(), entry.expected);
        }
        EXPECT_FALSE(Menu().IsJournalOpen());
        // Load is also expected to leave the heads-up layout loaded, here recognised by its label.
        EXPECT_NE(Find("GAMEMENU_itemname"), nullptr);
        // Whatever was read saves and loads back the same.
        const std::string loaded = Menu().GetFinalAction();
        TiXmlElement again("Scene");
        Menu().Save(&again);
        Menu().Load(&again);
        EXPECT_EQ(Menu().GetFinalAction(), loaded);
    }
}

TEST_F(InGameMenuTest, CountersShowWhatWasFound)
{
    Menu().LoadGameMenuLayout();
    // Seven numbers are marked, so the text must say 7 of 46. 50 and 63 lie above the total and
    // are counted like the rest.
    for (const int n : {1, 5, 9, 46, 50, 63, 12})
        m_app->SetCollectibleFound(n);
    // Number 0 and number 31, which is above the total of 15, both count, giving 3 of 15.
    for (const int n : {0, 3, 31})
        m_app->SetMorphingFound(n);
    const struct {
        const char* callback;
        std::string text;
    } cases[] = {{"OnMenuHeartButtonEnter", "Butterflies found: 7/46"},
                 {"OnMenuMorphingButtonEnter", "Morphing items found: 3/15"}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.callback);
        // The label is placed from the pointer: 600 - 220 gives a left edge of 380, and 400 - 50
        // gives the top of 350.
        SetMouse(600, 400);
        // Callbacks are run by their registered name with no widget, so no button has to exist in
        // the layout.
        hxRegisterCallback::Run(entry.callback, nullptr);
        hxWidget* label = Find("GAMEMENU_itemname");
        std::string text;
        label->GetProperty("Text", text);
        EXPECT_EQ(text, entry.text);
        EXPECT_TRUE(Visible(label));
        EXPECT_EQ(label->GetInt("Left"), 600 - 220);
        EXPECT_EQ(label->GetInt("Top"), 350);
        // The heart's leave is run in both cases, so it also has to hide the label that the
        // morphing button showed.
        hxRegisterCallback::Run("OnMenuHeartButtonLeave", nullptr);
        EXPECT_FALSE(Visible(label));
    }
}

// Editor mode is tried from both sides: an enter must not show the label, and a leave must not
// hide a label that was shown before the mode came on.
TEST_F(InGameMenuTest, CountersSleepInEditorMode)
{
    Menu().LoadGameMenuLayout();
    m_app->SetCollectibleFound(3);
    hxWidget* label = Find("GAMEMENU_itemname");
    // Reads the property anew at each call, so the checks see the label as it is then and not as
    // it was at the start.
    auto text = [&] {
        std::string value;
        label->GetProperty("Text", value);
        return value;
    };
    g_pLayoutManager->m_bEditorMode = true;
    for (const char* callback : {"OnMenuHeartButtonEnter", "OnMenuMorphingButtonEnter"}) {
        hxRegisterCallback::Run(callback, nullptr);
        EXPECT_FALSE(Visible(label)) << callback;
        EXPECT_EQ(text(), "") << callback;
    }
    g_pLayoutManager->m_bEditorMode = false;
    // Entering outside editor mode shows the label with one butterfly found. This gives the leave
    // callbacks below something they could wrongly hide.
    hxRegisterCallback::Run("OnMenuHeartButtonEnter", nullptr);
    ASSERT_TRUE(Visible(label));
    g_pLayoutManager->m_bEditorMode = true;
    for (const char* callback : {"OnMenuHeartButtonLeave", "OnMenuMorphingButtonLeave"}) {
        hxRegisterCallback::Run(callback, nullptr);
        EXPECT_TRUE(Visible(label)) << callback;
        EXPECT_EQ(text(), "Butterflies found: 1/46") << callback;
    }
    g_pLayoutManager->m_bEditorMode = false;
}

TEST_F(InGameMenuTest, TheChronometerButtonPicksUpOnlyWithEmptyHands)
{
    // The heads-up layout, which holds the glow, is not loaded: nothing to
    // pick up and no sound.
    ASSERT_EQ(Find("GAMEMENU_L_SS_glow_ani"), nullptr);
    hxRegisterCallback::Run("GAMEMENU_L_SS_button_CLICK", nullptr);
    EXPECT_EQ(Carried(), "");
    EXPECT_TRUE(m_pSounds->Played().empty());

    Menu().LoadGameMenuLayout();
    // With the key on the pointer, neither entering nor clicking the chronometer may change what
    // is carried.
    m_app->m_Cursor.AttachItem(Find("ITEM_key"), 1, true);
    hxRegisterCallback::Run("GAMEMENU_L_SS_button_ENTER", nullptr);
    // Read after the enter, so the comparison below concerns the click alone.
    const int kind = Kind();
    hxRegisterCallback::Run("GAMEMENU_L_SS_button_CLICK", nullptr);
    EXPECT_EQ(Carried(), "ITEM_key");
    EXPECT_EQ(Kind(), kind);
    EXPECT_TRUE(m_pSounds->Played().empty());

    // A null item empties the pointer.
    m_app->m_Cursor.AttachItem(nullptr, 0, false);
    hxRegisterCallback::Run("GAMEMENU_L_SS_button_ENTER", nullptr);
    // With empty hands, entering the button switches the pointer to kind 15, and only then does
    // the click pick up the glow.
    EXPECT_EQ(Kind(), 15);
    hxRegisterCallback::Run("GAMEMENU_L_SS_button_CLICK", nullptr);
    EXPECT_EQ(Carried(), "GAMEMENU_L_SS_glow_ani");
    // The whole list is compared. As it was empty up to here, this also shows that the click made
    // one sound and not several.
    EXPECT_EQ(m_pSounds->Played(), std::vector<std::string>{"SE_CLICK_MAINMENU"});
}

// A loose piece of the stained-glass window stays on the pointer, whatever
// is clicked meanwhile, until its own place takes it.
TEST_F(InGameMenuTest, ACollectiblePieceStaysOnThePointerUntilPlaced)
{
    const std::string take = "    <OnClickCallback value=\"DlgCollectTakeItem\" />\n";
    const std::string place = "    <OnClickCallback value=\"DlgCollectInsertPlace\" />\n";
    // Two places but only piece 5, so that place 4 is a wrong target and place 5 the right one.
    m_program.Write("screen/dlg_collectibles/layout.xml",
                    GameTest::LayoutOf({{"COLLECTIBLE_Target_icon4", 200, 200, 80, 80, place},
                                        {"COLLECTIBLE_Target_icon5", 400, 200, 80, 80, place},
                                        {"COLLECTIBLE_u_icon5", 300, 450, 70, 70, take},
                                        {"COLLECTIBLE_cloud", 0, 0, 1, 1, ""},
                                        {"DlgCollect_close", 900, 100, 40, 40,
                                         "    <OnClickCallback value=\"DlgCollectClose\" />\n"}}));
    for (const char* loop : {"COLLECTIBLE_loop_cloud.xml", "ani_fon.xml"})
        m_program.Write(std::string("screen/dlg_collectibles/") + loop, GameTest::AnimationOf("COLLECTIBLE_cloud", 30));
    // The number matches the loose piece in the layout, "COLLECTIBLE_u_icon5".
    m_app->SetCollectibleFound(5);
    m_app->ShowCollectibles();
    Step(100);
    Click("COLLECTIBLE_u_icon5");
    EXPECT_EQ(Carried(), "COLLECTIBLE_u_icon5");
    Step(100);
    EXPECT_EQ(Carried(), "COLLECTIBLE_u_icon5");
    // A wrong place leaves the piece where it is.
    Click("COLLECTIBLE_Target_icon4");
    Step(100);
    EXPECT_EQ(Carried(), "COLLECTIBLE_u_icon5");
    EXPECT_EQ(m_app->ReadCollectibleSetFlags(), 0u);
    Click("COLLECTIBLE_Target_icon5");
    EXPECT_EQ(Carried(), "");
    // Placing piece 5 sets bit 5, the value 32, and no other bit. After the wrong place the flags
    // were still 0.
    EXPECT_EQ(m_app->ReadCollectibleSetFlags(), uint64_t{1} << 5);
    // The dialog is taken down by hand and its shown flag cleared, so it does not stay marked as
    // open after the test.
    g_pLayoutManager->UnloadLayout("screen\\dlg_collectibles\\layout.xml");
    m_app->GetMenu()->m_DlgCollect.m_bShown = false;
}

} // namespace

namespace InGameMenuCases {

// The heads-up layout with its panels, driven every frame.
class HudUpdateTest : public InGameMenuTest {
protected:
    // Loads the panels as tiny stand-alone boxes. The 19 names get one pixel each, two apart, from
    // top 2 down to 38 at left 1100, clear of the places where the tests point the mouse.
    void LoadHud()
    {
        std::vector<GameTest::WidgetBox> boxes;
        int y = 0;
        for (const char* name :
             {"GAMEMENU_inventory_panel", "GAMEMENU_list_panel", "GAMEMENU_LArrow", "GAMEMENU_RArrow",
              "GAMEMENU_R_HINT_text", "GAMEMENU_R_HINT_progress_bar", "GAMEMENU_R_HINT_progress_bar_ugol",
              "GAMEMENU_R_HINT_text_glow", "GAMEMENU_R_SKIP_text", "GAMEMENU_R_SKIP_text_glow", "GAMEMENU_heart",
              "GAMEMENU_heart_bright", "GAMEMENU_heart_chain", "GAMEMENU_L_MAP_button", "GAMEMENU_L_MAP_button_img",
              "GAMEMENU_R_HINT_ani", "GAMEMENU_R_SKIP_ani", "GAMEMENU_lock_up", "GAMEMENU_L_GUIDE_button"})
            boxes.push_back({name, 1100, y += 2, 1, 1, ""});
        // The mask has a real height because TheMaskClipsLayerNine derives the clip from it: 600 +
        // 40 gives the top edge of 640.
        boxes.push_back({"GAMEMENU_HINT_SKIP_MASK", 1100, 600, 10, 40, ""});
        LoadLayoutFile("screen/hudtest/layout.xml", boxes);
    }
};

// Each row sets the open pages, the text and the list, runs a single frame and reads the
// visibility that the update wrote. The map alone changes nothing; the journal, the guide and the
// collectibles page hide both panels.
TEST_F(HudUpdateTest, PanelsFollowThePagesTheTextAndTheLists)
{
    LoadHud();
    const struct {
        const char* name;
        bool journal;
        bool map;
        const char* finalAction;
        // Expected values of "Visible", 1 or 0. For the arrows only a 0 is checked.
        int inventory, list, arrows, heart;
        bool guide = false;
        bool collectibles = false;
        bool listed = false;  // one object to find in the list
    } cases[] = {
        {"nothing open, lists empty", false, false, "", 1, 0, 1, 1},
        {"final-action text", false, false, "Find broken things", 0, 1, 0, 1},
        {"journal open", true, false, "Find broken things", 0, 0, 0, 0},
        {"only the map open", false, true, "", 1, 0, 1, 1},
        {"guide open", false, false, "", 0, 0, 0, 0, true},
        {"collectibles page open", false, false, "", 0, 0, 0, 0, false, true},
        {"a list that is not empty", false, false, "", 0, 1, 1, 1, false, false, true},
        {"guide open over a list", false, false, "", 0, 0, 0, 0, true, false, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        Menu().m_bJournalOpen = entry.journal;
        Menu().m_bMapOpen = entry.map;
        Menu().m_bGuideOpen = entry.guide;
        m_app->GetMenu()->m_DlgCollect.m_bShown = entry.collectibles;
        Menu().SetFinalAction(entry.finalAction);
        // One object to find is enough to swap the inventory panel for the list panel, unless a
        // page covers both.
        if (entry.listed)
            m_app->m_HiddenObjectsList.AddObjectToFind("Thing1", 1, 1, false);
        Step(1);
        EXPECT_EQ(Find("GAMEMENU_inventory_panel")->GetInt("Visible"), entry.inventory);
        EXPECT_EQ(Find("GAMEMENU_list_panel")->GetInt("Visible"), entry.list);
        // The inventory's own update shows the arrows with its bar; they
        // hide with the text and the pages.
        if (entry.arrows == 0) {
            EXPECT_EQ(Find("GAMEMENU_LArrow")->GetInt("Visible"), 0);
            EXPECT_EQ(Find("GAMEMENU_RArrow")->GetInt("Visible"), 0);
        }
        for (const char* name : {"GAMEMENU_heart", "GAMEMENU_lock_up"})
            EXPECT_EQ(Find(name)->GetInt("Visible"), entry.heart) << name;
        // The map is left out on purpose here: the hint animation stays visible while only the map
        // is open.
        const bool covered = entry.journal || entry.guide || entry.collectibles;
        EXPECT_EQ(Find("GAMEMENU_R_HINT_ani")->GetInt("Visible"), covered ? 0 : 1);
        // The guide button never shows.
        EXPECT_EQ(Find("GAMEMENU_L_GUIDE_button")->GetInt("Visible"), 0);
        // Emptied after each case, or the object would still be listed in the next one.
        m_app->m_HiddenObjectsList.ResetList();
    }
    Menu().m_bJournalOpen = false;
    Menu().m_bMapOpen = false;
    Menu().m_bGuideOpen = false;
    m_app->GetMenu()->m_DlgCollect.m_bShown = false;
    Menu().SetFinalAction("");
}

// Follows the lens as the carried chronometer moves on and off a target: the show animation starts
// on the way in, the hide animation on the way out, and the active loop lives only while over it.
TEST_F(HudUpdateTest, TheLensShowsOnceOverATargetAndHidesOnceOffIt)
{
    const char* show = "screen\\GameMenu\\animations\\SS_show.xml";
    const char* hide = "screen\\GameMenu\\animations\\SS_hide.xml";
    const char* active = "screen\\GameMenu\\L_SS_ani_active_loop.xml";
    for (const char* path : {show, hide, active}) {
        // The file is written to disk with forward slashes, but registered and looked up by its
        // path with backslashes, so only the copy is changed.
        std::string file = path;
        std::replace(file.begin(), file.end(), '\\', '/');
        m_program.Write(file, GameTest::AnimationOf("GAMEMENU_heart", 10));
        Glim::GroupFileStore::RegisterFile(path);
    }
    // The panels come first, since the animations written above act on "GAMEMENU_heart", which
    // this layout holds.
    LoadHud();
    // The centres are (450, 350) for the target and (650, 350) for the plain widget, the two
    // points the mouse jumps between below.
    LoadLayoutFile("screen/lenstest/layout.xml",
                   {{"z2_Target_SA", 400, 300, 100, 100, ""}, {"z2_Plain", 600, 300, 100, 100, ""}});
    Menu().LoadGameMenuLayout();
    // The glow on the pointer stands for the chronometer in hand; it comes from the heads-up
    // layout loaded just before.
    m_app->m_Cursor.AttachItem(Find("GAMEMENU_L_SS_glow_ani"), 2, false);

    SetMouse(450, 350);
    Step(1);
    EXPECT_TRUE(Playing(show));
    EXPECT_TRUE(Playing(active));
    EXPECT_TRUE(Menu().m_bLensShown);
    // Over the target it is not shown again once its opening has ended.
    Step(100);
    EXPECT_FALSE(Playing(show));
    EXPECT_TRUE(Playing(active));

    SetMouse(650, 350);
    Step(1);
    EXPECT_TRUE(Playing(hide));
    EXPECT_FALSE(Menu().m_bLensShown);
    Step(100);
    EXPECT_FALSE(Playing(hide));
    EXPECT_FALSE(Playing(show));
    // The active loop runs to its end and stops.
    EXPECT_FALSE(Playing(active));

    // Back over the target while hiding: the hide stops, the show plays.
    SetMouse(450, 350);
    // Three single frames, on, off and on again. The hide begun in the second has had no time to
    // end, so the third has to stop it.
    Step(1);
    SetMouse(650, 350);
    Step(1);
    SetMouse(450, 350);
    Step(1);
    EXPECT_TRUE(Playing(show));
    EXPECT_FALSE(Playing(hide));
    m_app->m_Cursor.AttachItem(nullptr, 0, false);
}

// Two values choose the videos: the state of scene 7 and the current scene's effect mode. In state
// 0 the mode makes no difference to them, while in state 9 mode 2 and mode 0 give different ones.
TEST_F(HudUpdateTest, ChronometerVideosFollowTheMode)
{
    const char* active = "screen\\GameMenu\\L_SS_ani_active.xml";
    m_program.Write("screen/GameMenu/L_SS_ani_active.xml", GameTest::AnimationOf("GAMEMENU_heart", 10));
    Glim::GroupFileStore::RegisterFile(active);
    LoadHud();
    LoadLayoutFile("screen/chronotest/layout.xml",
                   {{"GAMEMENU_L_SS_ani", 10, 500, 80, 80, ""}, {"GAMEMENU_SS_ani_lens", 200, 500, 120, 120, ""}});
    // Switched on so that the chronometer is shown at all during the cases, and off again at the
    // end.
    m_app->m_bSSPresent = true;
    const struct {
        const char* name;
        int scene07State;
        int effectMode;
        const char* hud;
        const char* lens;
    } cases[] = {
        {"before the rewind", 0, 0, "video\\clock_effect_HUD_active.ogg", "video\\clock_effect_CURSOR_active.ogg"},
        {"rewind on a rewinding scene", 9, 2, "video\\clock_effect_HUD_active_REWIND.ogg",
         "video\\clock_effect_CURSOR_active_REWIND.ogg"},
        {"rewind elsewhere", 9, 0, "video\\clock_effect_HUD_active_REWIND+PLAY.ogg",
         "video\\clock_effect_CURSOR_active_REWIND+PLAY.ogg"},
        {"an effect before the rewind", 0, 1, "video\\clock_effect_HUD_active.ogg",
         "video\\clock_effect_CURSOR_active.ogg"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        ASSERT_TRUE(SetSceneMember("Screen_07.m_iCurState", entry.scene07State));
        // The modes run 0, 2, 0, 1, so the third case starts with the active loop still playing
        // from the second and shows that it stops.
        m_pScene->m_iChronoEffectMode = entry.effectMode;
        Step(1);
        std::string image;
        Find("GAMEMENU_L_SS_ani")->GetProperty("Image", image);
        EXPECT_EQ(image, entry.hud);
        Find("GAMEMENU_SS_ani_lens")->GetProperty("Image", image);
        EXPECT_EQ(image, entry.lens);
        EXPECT_TRUE(Visible("GAMEMENU_L_SS_ani"));
        EXPECT_FALSE(Visible("GAMEMENU_SS_ani_lens"));
        // A scene with its chronometer effect on plays the active loop; off,
        // the loop runs to its end.
        Step(50);
        EXPECT_EQ(Playing(active), entry.effectMode > 0);
    }
    ASSERT_TRUE(SetSceneMember("Screen_07.m_iCurState", 0));
    m_pScene->m_iChronoEffectMode = 0;
    m_app->m_bSSPresent = false;
}

TEST_F(HudUpdateTest, TheMaskClipsLayerNine)
{
    LoadHud();
    Step(1);
    hxRect rect{};
    // The clip starts at 640, the lower edge of the mask, and spans from -128 to 1152 across.
    g_pLayoutManager->GetLayerRect(&rect, 9);
    EXPECT_EQ(rect.mX, -128);
    EXPECT_EQ(rect.mY, 640);
    EXPECT_EQ(rect.mWidth, 1280);
    EXPECT_EQ(rect.mHeight, 1024);
}

TEST_F(HudUpdateTest, TheMapFadesInOverAThirdOfASecond)
{
    LoadLayoutFile("screen/map/layout.xml",
                   {{"MAP_floor", 100, 100, 200, 200, ""},
                    {"MAP_close_button", 944, 20, 60, 60, "<OnClickCallback value=\"OnMenuMapButtonCloseClick\" />"}});
    // The start of the fade, set by hand in clock time instead of opening the map through its
    // button.
    Menu().m_fMapOpenTime = hxClockTime();
    Step(10);
    std::string color;
    Find("MAP_floor")->GetProperty("AnimColor", color);
    // 0x55 is 85, a third of 255, reached after ten steps or about a tenth of a second. Only the
    // leading two digits are compared here.
    EXPECT_EQ(color.substr(0, 4), "0x55");
    Step(20);
    Find("MAP_floor")->GetProperty("AnimColor", color);
    EXPECT_EQ(color, "0xffffffff");
    // Zero marks the fade as finished; the colour is fully 0xffffffff by then.
    EXPECT_EQ(Menu().m_fMapOpenTime, 0.0);
}

TEST_F(HudUpdateTest, ALongGapMovesTheMapButtonSpringATenthOfASecond)
{
    m_program.Write("screen/gamemenu/animations/map_button_over.xml", GameTest::AnimationOf("GAMEMENU_heart", 10));
    Glim::GroupFileStore::RegisterFile("screen\\gamemenu\\animations\\map_button_over.xml");
    LoadHud();
    // One ordinary frame first, so that the gap below is measured from a frame that has already
    // been updated.
    Step(1);
    Menu().m_MapSpring.target = 1.0;
    // Two seconds pass without a frame, so the next update sees them as one long gap.
    AdvanceSeconds(2.0);
    Step(1);
    // A separate spring with the same target is moved by 0.1 and gives the value to expect,
    // without repeating the formula here.
    TInGameMenu::Spring expected;
    expected.target = 1.0;
    expected.Update(0.1);
    EXPECT_NEAR(Menu().m_MapSpring.value, expected.value, 1e-9);
    // Confirms that a tenth of a second leaves the spring clearly short of its target of 1.0, so
    // the comparison above is not between two springs that have both arrived.
    EXPECT_LT(Menu().m_MapSpring.value, 0.9);
}

} // namespace

namespace InGameMenuCases {

class TaskWindowTest : public InGameMenuTest {
protected:
    TTaskWindow& Tasks() { return m_app->m_TaskWindow; }
    // Writes the whole option set at once. The banner tests use 0x20 to allow the banner and 0 to
    // forbid it.
    void SetOptions(int options) { m_app->GetMenu()->m_Difficulty.m_iOptions = options; }
};

TEST_F(TaskWindowTest, TheListShowsUpToThreeTasks)
{
    const std::vector<std::string> all = {"Find the key", "Open the gate", "Light the lamp", "Wind the clock"};
    // One opening for each count of tasks. The fourth repeats the third, because a longer list
    // still shows three lines.
    const char* openings[] = {"screen\\dlg_tasks\\tasks_open.xml", "screen\\dlg_tasks\\tasks_open_b2.xml",
                              "screen\\dlg_tasks\\tasks_open_b3.xml", "screen\\dlg_tasks\\tasks_open_b3.xml"};
    for (size_t count = 1; count <= 4; ++count) {
        SCOPED_TRACE(count);
        // Cleared in each round, so the sound list holds only what this window played.
        m_pSounds->m_Calls.clear();
        Tasks().ShowNewTask(std::vector<std::string>(all.begin(), all.begin() + count), true, 0, 0);
        EXPECT_TRUE(Tasks().IsOpen());
        EXPECT_EQ(Property("tasks_Text"), all[0]);
        EXPECT_EQ(Property("tasks_Text3"), count >= 3 ? all[2] : "");
        EXPECT_TRUE(Playing(openings[count - 1]));
        EXPECT_EQ(m_pSounds->Played(), std::vector<std::string>{"SE_menu_newtask"});
        // Close marks the window as not open and starts the closing animation that fits the number
        // of tasks; the layout is unloaded only when that has ended, within the 50 steps.
        Tasks().Close();
        EXPECT_TRUE(Playing(count >= 3 ? "screen\\dlg_tasks\\tasks_close_b3.xml"
                                       : (count == 2 ? "screen\\dlg_tasks\\tasks_close_b2.xml"
                                                     : "screen\\dlg_tasks\\tasks_close.xml")));
        Step(50);
        EXPECT_EQ(Find("tasks_Text"), nullptr);
    }
    // An empty list does nothing.
    Tasks().ShowNewTask({}, true, 0, 0);
    EXPECT_FALSE(Tasks().IsOpen());
}

TEST_F(TaskWindowTest, TheBannerNeedsItsOptionAndMovesOnce)
{
    // With the option clear, the banner is refused and its layout is not loaded.
    SetOptions(0);
    Tasks().ShowNewTask({"Find the key"}, false, 300, 0);
    EXPECT_FALSE(Tasks().IsOpen());
    EXPECT_EQ(Find("newtask_Text1"), nullptr);

    SetOptions(0x20);
    Tasks().ShowNewTask({"Find the key"}, false, 300, 100);
    ASSERT_NE(Find("newtask_Text1"), nullptr);
    EXPECT_EQ(Property("newtask_Text1"), "Find the key");
    // The layout puts the back at (112, 40), so offsets of 300 and 100 move it to (412, 140).
    EXPECT_EQ(Find("newtask_back")->GetInt("Left"), 112 + 300);
    EXPECT_EQ(Find("newtask_back")->GetInt("Top"), 40 + 100);
    // Shown again: moved from the layout's place, not from the last one.
    Tasks().ShowNewTask({"Open the gate"}, false, 300, 100);
    // Still 412. Counting from the last place would give 712.
    EXPECT_EQ(Find("newtask_back")->GetInt("Left"), 112 + 300);

    Tasks().Close();
    // Cleared after the close, so that the sounds checked below can come only from the steps and
    // from the call with the empty text.
    m_pSounds->m_Calls.clear();
    Step(50);
    Tasks().ShowNewTask({""}, false, 0, 0);
    EXPECT_FALSE(Tasks().IsOpen());
    EXPECT_TRUE(m_pSounds->Played().empty());
    EXPECT_TRUE(Playing("screen\\dlg_tasks\\newtask_open.xml"));
}

TEST_F(TaskWindowTest, PressesAndTheTenSecondLimitCloseIt)
{
    Tasks().ShowNewTask({"Find the key"}, true, 0, 0);
    Step(50);
    // Half a second after the window opened, a press is still ignored; at one and a half seconds,
    // below, it closes the window.
    Tasks().AutoClose();
    EXPECT_TRUE(Tasks().IsOpen());
    Step(100);
    Tasks().AutoClose();
    EXPECT_FALSE(Tasks().IsOpen());
    Step(50);

    Tasks().ShowNewTask({"Find the key"}, true, 0, 0);
    // With 990 steps the window has stood for 9.9 s and stays; 20 more pass the ten seconds and
    // close it.
    Step(990);
    EXPECT_TRUE(Tasks().IsOpen());
    Step(20);
    EXPECT_FALSE(Tasks().IsOpen());
    Step(50);

    // The frozen clock holds the limit.
    Tasks().ShowNewTask({"Find the key"}, true, 0, 0);
    Pause(true);
    // Twelve seconds of steps, more than the limit, but the game clock stands still.
    Step(1200);
    EXPECT_TRUE(Tasks().IsOpen());
    Pause(false);
}

TEST_F(TaskWindowTest, ACloseRunningEndsUnlessANewWindowReplacesIt)
{
    // The close's end unloads the window: a new window loaded meanwhile
    // must survive it, and a call that loads nothing must not cut it off
    // (nothing else would take the old window away).
    struct Case {
        const char* name;
        std::vector<std::string> tasks;
        bool showAll;
        int options;
        // Whether a list window is there and open once everything has run out; true only for the
        // case that really loads a new list.
        bool listStays;
    };
    const Case cases[] = {
        {"new list", {"Find the key", "Open the gate"}, true, 0, true},
        {"banner with the option clear", {"Open the gate"}, false, 0, false},
        {"banner with an empty text", {""}, false, 0x20, false},
        {"empty list", {}, true, 0x20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOptions(c.options);
        Tasks().ShowNewTask({"Find the key"}, true, 0, 0);
        // No step separates the close from the next call, so the closing animation is still
        // running when the new request arrives.
        Tasks().Close();
        Tasks().ShowNewTask(c.tasks, c.showAll, 0, 0);
        // Long enough for the close to end: either it takes the old window away, or the new list
        // has to be still there.
        Step(60);
        EXPECT_EQ(Find("tasks_Text") != nullptr, c.listStays);
        EXPECT_EQ(Tasks().IsOpen(), c.listStays);
        Tasks().Close();
        Step(60);
    }
}

TEST_F(TaskWindowTest, ABannerShownAgainMovesFromTheLayoutsPlace)
{
    // The label has no place in its layout: loading the layout again over
    // the shown banner would leave it where the last offsets put it.
    m_program.Write("screen/dlg_tasks/layout_newtask.xml",
                    "<WidgetLayout version=\"1\">\n"
                    "  <Widget name=\"newtask_label\" class=\"TextLabel\">\n"
                    "    <Width value=\"200\" />\n    <Height value=\"20\" />\n  </Widget>\n"
                    "  <Widget name=\"newtask_back\" class=\"Bitmap\">\n"
                    "    <Left value=\"100\" />\n    <Top value=\"40\" />\n"
                    "    <Width value=\"500\" />\n    <Height value=\"80\" />\n"
                    "    <OnClickCallback value=\"OnTaskBackClick\" />\n  </Widget>\n"
                    "</WidgetLayout>\n");
    Glim::GroupFileStore::RegisterFile("screen\\dlg_tasks\\layout_newtask.xml");
    SetOptions(0x20);
    // Three rounds, because an offset added to the last place would grow: 300, 600, 900 instead of
    // 300 each time.
    for (int shown = 1; shown <= 3; ++shown) {
        SCOPED_TRACE(shown);
        Tasks().ShowNewTask({"Find the key"}, false, 300, 100);
        ASSERT_NE(Find("newtask_label"), nullptr);
        // With no place in its layout, the label starts from 0, so its position is the bare
        // offset.
        EXPECT_EQ(Find("newtask_label")->GetInt("Left"), 300);
        EXPECT_EQ(Find("newtask_label")->GetInt("Top"), 100);
    }
}

TEST_F(TaskWindowTest, TheBackButtonUnloadsAtOnce)
{
    Tasks().ShowNewTask({"Find the key"}, true, 0, 0);
    Click("tasks_back");
    // Checked with no step after the press: unlike Close, the back button does not wait for a
    // closing animation.
    EXPECT_FALSE(Tasks().IsOpen());
    EXPECT_EQ(Find("tasks_Text"), nullptr);
}

} // namespace

namespace InGameMenuCases {

// Layouts name these objects' callbacks; a name left behind by a destroyed
// owner would call into freed memory.
TEST(CallbackOwners, ADestroyedOwnerLeavesNoNameRegistered)
{
    const struct {
        const char* owner;
        // A shared_ptr<void> made from a typed one keeps the right deleter, so owners of different
        // classes fit in one table and their own destructors still run.
        std::function<std::shared_ptr<void>()> make;
    } cases[] = {
        {"zoom frame",
         [] { return std::make_shared<TZoomScreenFrame>("screen\\owner\\layout.xml", "field", "button", "frame"); }},
        {"map", [] { return std::make_shared<TMap>(); }},
        {"in-game menu", [] { return std::make_shared<TInGameMenu>(); }},
        {"task window", [] { return std::make_shared<TTaskWindow>(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        // Taken before the owner exists, as the state its destruction has to restore.
        const std::vector<std::string> before = hxRegisterCallback::RegisteredNames();
        std::shared_ptr<void> owner = c.make();
        // Makes sure that the owner registers names at all; otherwise the comparison at the end
        // would hold without testing anything.
        EXPECT_GT(hxRegisterCallback::RegisteredNames().size(), before.size());
        // This is the only reference, so the owner is destroyed here and has to take back each
        // name it added.
        owner.reset();
        EXPECT_EQ(hxRegisterCallback::RegisteredNames(), before);
    }
}

} // namespace
