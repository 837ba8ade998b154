// The lost-and-found office behind scene 1, on the whole demo data through
// the window system: both searches' lists, the waiting objects and the
// steps that free them, the pieces and the box, the rewards and the timed
// returns, the ways out while the reward shows, pieces named by a save,
// piece words missing from a save, saves at each stage, the hint chain and
// the work query.

#include <tinyxml.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/Difficulty.h"
#include "game/GameTestSupport.h"
#include "game/Menu.h"
#include "gameplay/Inventory.h"
#include "platform/system/Random.h"
#include "scenes/Screen_01H1.h"

namespace SceneTest {
namespace Screen01H1Cases {

// Tests of the office scene, driven mostly by small text scripts of clicks, carries and waits,
// with direct reads of the scene's members and widget properties for the checks. One fixture makes
// a new game, sets the player's options and enters the office; its helpers then move the scene
// along by stage number: 1 is the first search, 2 the burnt-out lamp, 3 the second search, 4 the
// end. Stages 2 and 4 are usually reached by ending a search directly, and a closed reward window
// leads to the platform before the office can be entered again. The save tests edit the XML tree
// in memory between a save and a load.
constexpr TGameState kPlatform = 9;
constexpr TGameState kOffice = 11;
// Clears bit 1 of the option mask and leaves the other bits alone, so a mask of 7 would become 5.
// The sparkle test reads the same bit back with "options & 2".
constexpr int kNoSparkles = TDifficulty::kDefaultOptions & ~2;

// The first search's objects found from the start, with the bird and the
// hammer in between, then the pieces into the box.
constexpr const char* kAllFound =
    "find-all\n"
    "click h1_Target_bird\n"
    "carry h1_u_hammer to h1_Target_u_hammer\n"
    "find-all\n";
// Needs the objects of kAllFound found first, since a piece is no target before its object is
// found. The two waits at the end come in this order because the opening animation starts once the
// last flight has ended.
constexpr const char* kPiecesIn =
    "click h1_P1\nclick h1_P2\nclick h1_P3\nclick h1_P4\nclick h1_P5\nclick h1_P6\n"
    "click h1_P7\nclick h1_P8\nclick h1_P9\nclick h1_P10\nclick h1_P11\n"
    "wait anim screen\\screen_01_h1\\h1_P11.xml\nwait anim screen\\screen_01_h1\\h1_open_box.xml\n";

// Fixture for the office. Its helpers share the one running game, so they build on the state the
// last call left; Enter starts over. A failed ASSERT in a helper returns from that helper alone,
// and the calling test runs on with the failure recorded.
class Office : public ScreenWalk<TScreen_01H1, kOffice> {
protected:
    // A new game entered straight into the office with the player's
    // options, faded in.
    void Enter(int options = TDifficulty::kDefaultOptions)
    {
        NewGame();
        // A fatal failure inside NewGame only leaves NewGame, so it has to be asked for here
        // before m_app is used.
        ASSERT_FALSE(HasFatalFailure());
        // Set before the state change, because the waiting objects' marks depend on the options
        // and are already expected right after entry.
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        m_app->SetState(kOffice, false);
        ASSERT_EQ(GameApp::GetState(), kOffice);
        Step(50);
    }
    void Play(const std::string& steps)
    {
        // Heads the steps with the state the game is in now, so a script carries on from where the
        // last one stopped instead of assuming the office. The one script slot is overwritten on
        // each call.
        m_Scripts["steps"] = "enter " + std::to_string(GameApp::GetState()) + "\n" + steps;
        ASSERT_TRUE(PlayIsolated("steps"));
    }
    // The widgets of the search's entries, in list order.
    std::vector<std::string> Entries()
    {
        // Takes the first instance as the entry's name. An entry without instances gives an empty
        // string rather than being left out, so an index here is also the index in the scene's
        // list.
        std::vector<std::string> widgets;
        for (const t_hidden_object& entry : Scene().m_HiddenObjects)
            widgets.push_back(entry.count > 0 ? entry.instances[0].widget : std::string());
        return widgets;
    }
    // Searches the instances of the entries and returns a pointer into the scene's own list, or
    // null when the widget is not in it. Look it up again after a step that may change the list
    // instead of keeping the pointer.
    const t_hidden_object::Instance* Instance(const std::string& widget)
    {
        for (const t_hidden_object& entry : Scene().m_HiddenObjects)
            for (int i = 0; i < entry.count; ++i)
                if (entry.instances[i].widget == widget)
                    return &entry.instances[i];
        return nullptr;
    }
    // Answers false both for a freed object and for one not in the list. The tests of the freeing
    // steps therefore first assert that the object waits, and then that it no longer does.
    bool Waiting(const std::string& widget)
    {
        const t_hidden_object::Instance* instance = Instance(widget);
        return instance != nullptr && !instance->bAccesible;
    }
    // The first search ended and its reward closed: the lamp waits.
    void ToSecondSearch(uint32_t seed = 1)
    {
        // The three calls depend on their order: ending the search leads to stage 2 and opens the
        // reward, closing the reward leads out and back in, and only then can the lamp take the
        // bulb and reach stage 3.
        Scene().FinishHiddenObjectMode();
        AfterTheReward();
        FitBulb(seed);
    }
    // The reward's box closed: its end holds the office until its return
    // leads to the platform; the office entered again.
    void AfterTheReward()
    {
        // The 9 in the script is kPlatform's value written out, so the two have to change
        // together. The wait must end before the office is set again, or the pending return would
        // still be under way.
        Play("click sof_ok\nwait state 9\n");
        m_app->SetState(kOffice, false);
        Step(50);
    }
    // The bulb into the waiting lamp.
    void FitBulb(uint32_t seed = 1)
    {
        m_app->m_Inventory.AddItem("Light Bulb", "inventory_light_bulb", 0, false, false);
        // Seeded just before the use, because fitting the bulb starts the second search, and the
        // open object it drops at random then follows from this seed.
        Platform::SeedRandom(seed);
        Play("use inventory_light_bulb on h1_Target_use_bulb\n");
        ASSERT_EQ(Scene().m_iCurState, 3);
    }
    // Resets the game between saving and loading, so that what the tests see afterwards comes from
    // the file and not from members left over in memory.
    void SaveAndReload()
    {
        const std::string path = m_home.String() + "/reload.xml";
        ASSERT_TRUE(m_app->Save(path.c_str()));
        m_app->ResetGame();
        ASSERT_TRUE(m_app->Load(path.c_str()));
        Step(50);
    }
    // The office's inner save element, written on the way out to the
    // platform, for a test to spoil; then the load of the spoilt text and
    // the office entered from it.
    TiXmlElement* SavedElement()
    {
        m_app->SetState(kPlatform, false);
        Step(10);
        const std::string path = m_home.String() + "/spoilt.xml";
        EXPECT_TRUE(m_app->Save(path.c_str()));
        // The outer and the inner element carry the same name, hence the two lookups. The result
        // is null if either is absent, which callers assert on. It points into the app's save
        // document, which owns it, so edits made through it are what LoadSpoilt prints.
        TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_01H1State");
        return outer != nullptr ? outer->FirstChildElement("Screen_01H1State") : nullptr;
    }
    bool LoadSpoilt()
    {
        // Turns the edited tree back into text and loads that, so the spoilt values pass through
        // the parser like those of a real save. The office is entered even when the load fails;
        // the result is handed back for the caller to assert.
        TiXmlPrinter printer;
        m_app->m_SaveDocument.Accept(&printer);
        const bool loaded = m_app->LoadFromText(std::string(printer.CStr()));
        m_app->SetState(kOffice, false);
        Step(50);
        return loaded;
    }
};

// --- The two searches' lists -------------------------------------------------------------

TEST_F(Office, TheFirstSearchStandsInTheSwappedOrderWithItsThreeObjectsWaiting)
{
    Enter();
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_TRUE(Scene().m_bOnceVisited);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"h1_i_lily", "h1_i_letter", "h1_i_lock_mechanism", "h1_i_dove",
                                                   "h1_i_record", "h1_i_feather", "h1_i_butterfly", "h1_i_coin",
                                                   "h1_i_anuran", "h1_i_bow", "h1_i_tape-measure",
                                                   "h1_i_binoculars"}));
    for (const std::string& widget : Entries()) {
        // Each of the three has its own way free: the lock mechanism by the opened box, the
        // feather by the bird and the coin by the hammer.
        const bool waits = widget == "h1_i_lock_mechanism" || widget == "h1_i_feather" || widget == "h1_i_coin";
        EXPECT_EQ(Waiting(widget), waits) << widget;
    }
    // Twelve lines in the list; the morph, the hammer, the bird and the box.
    EXPECT_FALSE(m_app->m_HiddenObjectsList.IsSmallNumber());
    EXPECT_EQ(Scene().m_MorphingObjects.size(), 1u);
    for (const char* target : {"Target_Back", "h1_Target_u_hammer", "h1_Target_bird", "h1_Target_P_collect"})
        EXPECT_TRUE(Scene().IsTarget(target)) << target;
    // The lamp is shut in two ways: it is no target of the scene, and its widget ignores the
    // mouse. Both open at stage 2.
    EXPECT_FALSE(Scene().IsTarget("h1_Target_use_bulb"));
    EXPECT_EQ(Property("h1_Target_use_bulb", "IgnoreMouseClicks"), "1");
}

TEST_F(Office, TheSecondSearchKeepsEightOfItsNineAtRandomAndPutsTheWaitingAtTwoFiveAndSeven)
{
    // Listed in the order in which the kept ones must appear, since the expected list below is
    // made by walking this one.
    const std::vector<std::string> open = {"h1_i_cookies", "h1_i_lightning", "h1_i_moon", "h1_i_pawn", "h1_i_pomade",
                                           "h1_i_ship", "h1_i_treble_clef", "h1_i_B", "h1_i_6"};
    std::set<std::string> removed;
    // Each seed starts from a new game, so the runs do not influence one another; only the set of
    // dropped widgets is carried across them.
    for (uint32_t seed : {1u, 2u, 7u, 4242u, 99991u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Enter();
        ToSecondSearch(seed);
        const std::vector<std::string> entries = Entries();
        ASSERT_EQ(entries.size(), 12u);
        EXPECT_EQ(entries[2], "h1_i_smiling_face");
        EXPECT_EQ(entries[5], "h1_i_glasses");
        EXPECT_EQ(entries[7], "h1_i_number_2");
        EXPECT_EQ(entries[8], "h1_i_leather_glove");
        for (size_t i : {2u, 5u, 7u})
            EXPECT_TRUE(Waiting(entries[i]));
        // The eight kept, in their order, in the other places.
        std::vector<std::string> kept;
        // Reads the list as if places 2, 5 and 7 had been swapped with 11, 10 and 9. If the pawn
        // is dropped, the moon, third of those kept, stands at 11, the treble clef, sixth, at 10,
        // and h1_i_6, eighth, at 9. Place 8 is left out, as the glove has it.
        for (size_t i : {0u, 1u, 11u, 3u, 4u, 10u, 6u, 9u})
            kept.push_back(entries[i]);
        std::vector<std::string> expected;
        for (const std::string& widget : open)
            if (std::find(entries.begin(), entries.end(), widget) == entries.end()) {
                removed.insert(widget);
                // The one that went answers no click.
                EXPECT_EQ(Property(widget, "OnClickCallback"), "");
            } else {
                expected.push_back(widget);
            }
        // Eight places are compared, so a second object dropped, one doubled or two out of order
        // would all fail here.
        EXPECT_EQ(kept, expected);
        // The first search's morph shows again beside the second's.
        EXPECT_EQ(Scene().m_MorphingObjects.size(), 2u);
        // Ending the first search hid this morph, so it has to be shown anew when the second
        // search begins.
        EXPECT_FALSE(Scene().m_MorphingObjects[0].bHidden);
        EXPECT_TRUE(Playing("screen\\screen_01_h1\\H1_ani_loop_morf2.xml"));
        EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_light_bulb"));
        EXPECT_FALSE(Scene().IsTarget("h1_Target_use_bulb"));
    }
    // One seed cannot tell a random choice from a fixed one. Over five seeds at least two
    // different objects must have gone; more is not asked, since two seeds may pick the same.
    EXPECT_GT(removed.size(), 1u);
}

TEST_F(Office, WaitingObjectsCarryTheirMarkOnlyWhileTheOptionsShowSparkles)
{
    for (const int options : {TDifficulty::kDefaultOptions, kNoSparkles}) {
        // Worked out from the mask rather than from the loop's position. With the bit off, no
        // entry may carry a mark although the same objects still wait: bAccesible decides whether
        // an object waits, bHasDependency only its mark.
        const bool sparkles = (options & 2) != 0;
        SCOPED_TRACE(sparkles ? "sparkles" : "no sparkles");
        Enter(options);
        for (const std::string& widget : Entries())
            EXPECT_EQ(Instance(widget)->bHasDependency, sparkles && Waiting(widget)) << widget;
        ToSecondSearch();
        for (const std::string& widget : Entries())
            EXPECT_EQ(Instance(widget)->bHasDependency, sparkles && Waiting(widget)) << widget;
    }
}

// --- The steps that free waiting objects ---------------------------------------------------

TEST_F(Office, EachStepFreesItsObjectAndClearsItsMark)
{
    using T = TScreen_01H1;
    // One row for each freeing step. The member pointer names the scene's flag that the step must
    // set, so one loop body can check five different flags.
    struct Case {
        const char* step;
        bool second;  // in the second search
        const char* freed;
        bool T::*flag;
        const char* sound;  // "": none
        const char* gone;   // the target that is no target after it
    } const cases[] = {
        {"click h1_Target_bird\n", false, "h1_i_feather", &T::m_bBirdClicked, "SE_s1h1_bird", "h1_Target_bird"},
        {"carry h1_u_hammer to h1_Target_u_hammer\n", false, "h1_i_coin", &T::m_bHammerUsed, "SE_s1h1_u_hammer",
         "h1_Target_u_hammer"},
        {"click h1_Target_n2\n", true, "h1_i_number_2", &T::m_bN2Clicked, "", "h1_Target_n2"},
        {"carry h1_u_glasses to h1_Target_u_glasses\n", true, "h1_i_glasses", &T::m_bGlassesUsed,
         "SE_s1h1_u_glasses", "h1_Target_u_glasses"},
        {"carry h1_u_brush to h1_Target_u_brush\n", true, "h1_i_smiling_face", &T::m_bBrushUsed, "SE_s1h1_u_brush",
         "h1_Target_u_brush"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Enter();
        if (c.second)
            ToSecondSearch();
        // Asserted before the step, because the check after it would also pass for an object that
        // was not in the list at all.
        ASSERT_TRUE(Waiting(c.freed));
        EXPECT_TRUE(Instance(c.freed)->bHasDependency);
        Play(c.step);
        EXPECT_FALSE(Waiting(c.freed));
        EXPECT_FALSE(Instance(c.freed)->bHasDependency);
        EXPECT_TRUE(Scene().*c.flag);
        EXPECT_FALSE(Scene().IsTarget(c.gone));
        if (*c.sound != '\0') {
            EXPECT_EQ(CountPlayed(c.sound), 1);
        }
        // A tool that has done its work must leave the cursor; for the steps that are plain clicks
        // this holds from the start.
        EXPECT_EQ(Carried(), "");
        // Found now like any other.
        Play(std::string("click ") + c.freed + "\nwait 3 s\n");
        // A found object may stay in the list with bFound set or may have left it. The null test
        // has to come first, so the flag is read only from an instance that exists.
        EXPECT_TRUE(Instance(c.freed) == nullptr || Instance(c.freed)->bFound);
    }
}

TEST_F(Office, TheToolsPlacesSpeakWithoutTheirTool)
{
    Enter();
    Play("click h1_Target_u_hammer\n");
    EXPECT_EQ(Message(), "What if I break the piggy bank?");
    Play("wait 1 s\nclick h1_Target_P_collect\n");
    EXPECT_EQ(Message(), "Several puzzles are missing on this puzzle-box.");
    ToSecondSearch();
    Play("wait 1 s\nclick h1_Target_u_glasses\n");
    EXPECT_EQ(Message(), "One of the lenses is missing.");
    Play("wait 1 s\nclick h1_Target_u_brush\n");
    EXPECT_EQ(Message(), "I may make a fancy smiling makeup with brush for this sad doll.");
}

// --- The pieces and the box ----------------------------------------------------------------

TEST_F(Office, AFoundObjectFreesItsPieceAndOneStillWaitingFreesNothing)
{
    Enter();
    // Switched on by hand, ahead of the checks on tutorial steps 9 and 10 below.
    m_app->m_bTutorialStarted = true;
    // The coin in the piggy bank is not found yet: no piece, no step.
    Play("click h1_i_coin\nwait 3 s\n");
    EXPECT_FALSE(Scene().IsTarget("h1_P11"));
    // Bit n of this word says that piece n has been freed, so the coin would set 1 << 11, or 2048.
    // Bit 0 belongs to no piece and is set from the start: after the lily the word is 1 + 4 = 5.
    EXPECT_EQ(Scene().m_iHO1Flags & (1 << 11), 0);
    EXPECT_FALSE(m_app->m_TutorialSteps[9].m_bDone);
    EXPECT_FALSE(Visible("h1_Particle_P11"));
    // The lily frees piece 2.
    Play("click h1_i_lily\n");
    EXPECT_TRUE(Scene().IsTarget("h1_P2"));
    EXPECT_EQ(Scene().m_iHO1Flags, 1 | (1 << 2));
    EXPECT_TRUE(Visible("h1_Particle_P2"));
    EXPECT_EQ(Property("h1_P2", "IgnoreMouseClicks"), "0");
    EXPECT_EQ(Property("h1_P3", "IgnoreMouseClicks"), "1");
    // Found after the hammer, the coin frees piece 11 and moves the
    // tutorial on; a piece put in completes its step.
    Play("carry h1_u_hammer to h1_Target_u_hammer\nclick h1_i_coin\n");
    EXPECT_TRUE(Scene().IsTarget("h1_P11"));
    EXPECT_TRUE(m_app->m_TutorialSteps[9].m_bDone);
    EXPECT_FALSE(m_app->m_TutorialSteps[10].m_bDone);
    Play("wait 3 s\nclick h1_P2\n");
    // The second word has the same layout but counts the pieces put in. The coin has freed piece
    // 11 by now, yet its bit is absent here because that piece has not been clicked.
    EXPECT_EQ(Scene().m_iHO1PFlags, 1 | (1 << 2));
    EXPECT_FALSE(Scene().IsTarget("h1_P2"));
    EXPECT_FALSE(Visible("h1_Particle_P2"));
    EXPECT_TRUE(Playing("screen\\screen_01_h1\\h1_P2.xml"));
    EXPECT_TRUE(m_app->m_TutorialSteps[10].m_bDone);
}

TEST_F(Office, TheBoxOpensWhenTheLastFlightEndsNotWhenTheLastPieceGoesIn)
{
    Enter();
    // Waits for the ninth flight before going on, so that only the last two flights can overlap in
    // the part that follows.
    Play(std::string(kAllFound) +
         "click h1_P1\nclick h1_P2\nclick h1_P3\nclick h1_P4\nclick h1_P5\nclick h1_P6\nclick h1_P7\nclick h1_P8\n"
         "click h1_P9\nwait anim screen\\screen_01_h1\\h1_P9.xml\n");
    EXPECT_TRUE(Scene().IsTarget("h1_Target_P_collect"));
    // The eleventh goes in while the tenth still flies, and lands first.
    Play("click h1_P10\nwait 0 s\nclick h1_P11\n");
    // The word is full as soon as the eleventh piece is clicked, while both flights still run. A
    // full word alone must therefore not open the box.
    EXPECT_EQ(Scene().m_iHO1PFlags, TScreen_01H1::kAllPieces);
    Play("wait anim screen\\screen_01_h1\\h1_P10.xml\n");
    // One flight has ended and the other still plays, so the box stays shut and the lock mechanism
    // waits. Opening at the end of the first flight would show here as a played sound or a lost
    // target.
    EXPECT_TRUE(Playing("screen\\screen_01_h1\\h1_P11.xml"));
    EXPECT_TRUE(Scene().IsTarget("h1_Target_P_collect"));
    EXPECT_TRUE(Waiting("h1_i_lock_mechanism"));
    EXPECT_EQ(CountPlayed("SE_s1h1_open_box"), 0);
    Play("wait anim screen\\screen_01_h1\\h1_P11.xml\n");
    EXPECT_FALSE(Scene().IsTarget("h1_Target_P_collect"));
    EXPECT_FALSE(Waiting("h1_i_lock_mechanism"));
    EXPECT_EQ(CountPlayed("SE_s1h1_open_box"), 1);
    EXPECT_TRUE(Playing("screen\\screen_01_h1\\h1_open_box.xml"));
    EXPECT_EQ(Property("h1_Target_P_collect", "IgnoreMouseClicks"), "1");
}

// Targets come back from the save; a name that only looks like a piece's
// moves nothing and plays no file.
TEST_F(Office, APieceTargetNamedBySaveMovesOnlyPiecesOneToEleven)
{
    // Zero, 12 and 31 lie outside 1 to 11. 4294967298 is 2^32 + 2 and would wrap to 2 in 32 bits,
    // -3 has a sign, and 5x would pass as 5 if reading stopped at the first letter.
    const char* names[] = {"h1_P0", "h1_P12", "h1_P31", "h1_P4294967298", "h1_P-3", "h1_P5x"};
    Enter();
    TiXmlElement* inner = SavedElement();
    ASSERT_NE(inner, nullptr);
    TiXmlElement* game = inner->FirstChildElement("HiddenObjectGame");
    ASSERT_NE(game, nullptr);
    for (const char* name : names) {
        auto* target = new TiXmlElement("TargetObject");
        target->SetAttribute("Widget", name);
        target->SetAttribute("Cursor", "15");
        // LinkEndChild takes ownership of the new element, so it must not be deleted here.
        game->LinkEndChild(target);
    }
    // The load has to accept these names; the test is about what a click on such a target does,
    // not about a refused save.
    ASSERT_TRUE(LoadSpoilt());
    // Widgets of those names, as a layout could hold them, bound as the
    // scene binds its targets.
    const std::string bound = "    <OnClickCallback value=\"" +
                              Scene().GetCallbackName(THiddenObjectGame::kTargetClick) + "\" />\n";
    std::vector<GameTest::WidgetBox> boxes;
    int left = 100;
    for (const char* name : names) {
        boxes.push_back({name, left, 560, 40, 40, bound});
        // Boxes 40 wide at steps of 50 leave gaps of 10, so a click on one cannot land on its
        // neighbour.
        left += 50;
    }
    m_program.Write("screen/screen_01_h1/named.xml", GameTest::LayoutOf(boxes));
    ASSERT_TRUE(g_pLayoutManager->LoadLayout("screen\\screen_01_h1\\named.xml", true));
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // Without this the check after the click would prove nothing, as a name that is no target
        // would leave the word alone anyway.
        ASSERT_TRUE(Scene().IsTarget(name));
        Click(name);
        // Bit 0 alone must remain. The wrapped number taken as piece 2 would give 5, and 5x taken
        // as piece 5 would give 33.
        EXPECT_EQ(Scene().m_iHO1PFlags, 1);
    }
    EXPECT_FALSE(m_app->m_TutorialSteps[10].m_bDone);
}

// A save without the piece words (or with bits beyond the pieces): bit 0
// stays set, so the full box still opens.
TEST_F(Office, PieceWordsReadFromASaveKeepBitsZeroToElevenWithBitZeroSet)
{
    struct Case {
        const char* value;  // null: the attribute missing
        // The expected value is the saved one cut to bits 0 to 11 with bit 0 added. 12 is binary
        // 1100 and becomes 13; 8192 is bit 13 alone, so it falls away and leaves 1; -1 and
        // 2147483647 have all twelve bits set and give 4095.
        int read;
    } const cases[] = {{nullptr, 1}, {"0", 1}, {"-1", 4095}, {"8192", 1}, {"2147483647", 4095}, {"12", 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "missing");
        Enter();
        TiXmlElement* inner = SavedElement();
        ASSERT_NE(inner, nullptr);
        for (const char* name : {"m_iHO1Flags", "m_iHO1PFlags"}) {
            if (c.value == nullptr)
                inner->RemoveAttribute(name);
            else
                inner->SetAttribute(name, c.value);
        }
        ASSERT_TRUE(LoadSpoilt());
        EXPECT_EQ(Scene().m_iHO1Flags, c.read);
        EXPECT_EQ(Scene().m_iHO1PFlags, c.read);
    }
    // From the save without them, the search plays to the open box.
    Enter();
    // Plays a whole search from the missing words. If bit 0 were lost on loading, eleven pieces
    // would add up to 4094 instead of 4095, and the box would stay shut.
    TiXmlElement* inner = SavedElement();
    ASSERT_NE(inner, nullptr);
    inner->RemoveAttribute("m_iHO1Flags");
    inner->RemoveAttribute("m_iHO1PFlags");
    ASSERT_TRUE(LoadSpoilt());
    Play(std::string(kAllFound) + kPiecesIn);
    EXPECT_FALSE(Waiting("h1_i_lock_mechanism"));
}

// --- The rewards and the timed returns --------------------------------------------------------

TEST_F(Office, EachRewardShowsItsItemThenTheScreenReturnsOnTimeButNotForTheTester)
{
    // returnAfter counts the seconds from the click on the window's button, not from the end of
    // the search.
    struct Case {
        const char* name;
        bool second;
        bool tester;
        const char* item;
        double returnAfter;  // 0: never
    } const cases[] = {
        {"first", false, false, "inventory_lock_mechanism", 5.0},
        {"first, tester", false, true, "inventory_lock_mechanism", 0.0},
        {"second", true, false, "inventory_leather_glove", 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // There is no game before the first Enter, hence the null test. In later cases the profile
        // is set or cleared, so that the tester's treatment does not carry over to the next row.
        if (m_app != nullptr)
            m_app->m_sTesterProfile2 = c.tester ? "Bob" : "";
        Enter();
        // The office is entered a second time with the profile set again, so this entry is sure to
        // run for the tester. It must then hold the bulb and have the tutorial started without a
        // step played.
        if (c.tester) {
            m_app->m_sTesterProfile2 = "Bob";
            Enter();
            EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_light_bulb"));
            EXPECT_TRUE(m_app->m_bTutorialStarted);
        }
        if (c.second)
            ToSecondSearch();
        // Read before the search ends, so the same check serves both searches: 1 becomes 2 and 3
        // becomes 4.
        const int stage = Scene().m_iCurState;
        // Forgets the sounds heard so far. On the way to the second search the first reward has
        // already played SE_HOFound, and the count of 1 below would otherwise come out as 2.
        m_pSounds->m_Calls.clear();
        // The tester's space key ends the running search at once.
        if (c.tester) {
            m_app->TestWindows().Key(m_app->MainWindow(), 32, true);
            m_app->TestWindows().Key(m_app->MainWindow(), 32, false);
            Turns();
        } else {
            Scene().FinishHiddenObjectMode();
        }
        EXPECT_EQ(Scene().m_iCurState, stage + 1);
        EXPECT_TRUE(m_app->m_FoundWindow.IsShown());
        EXPECT_EQ(CountPlayed("SE_HOFound"), 1);
        EXPECT_EQ(Property("sof_item_text"), hxGetItemName(c.second ? "Leather Glove" : "Lock Mechanism"));
        EXPECT_TRUE(m_app->m_Inventory.HasItem(c.item));
        // By the second search the list holds both morphs, the first search's at 0 and its own at
        // 1.
        EXPECT_TRUE(Scene().m_MorphingObjects[c.second ? 1 : 0].bHidden);
        EXPECT_EQ(Scene().IsTarget("h1_Target_use_bulb"), !c.second);
        EXPECT_TRUE(Scene().m_HiddenObjects.empty());
        // Nothing runs on before the window's button.
        Play("wait 10 s\n");
        // Ten seconds are longer than both return times, 5 and 2, so a timer already running
        // behind the window would have led away by now.
        EXPECT_EQ(GameApp::GetState(), kOffice);
        Play("click sof_ok\n");
        EXPECT_FALSE(m_app->m_FoundWindow.IsShown());
        if (!c.second) {
            EXPECT_EQ(CountPlayed("SE_s1h1_burn_blub"), 1);
            EXPECT_TRUE(Playing("screen\\screen_01_h1\\h1_ani_bulb.xml"));
            EXPECT_EQ(Message(), "Ah! Electrical surge burnt out the lamp. ");
            EXPECT_EQ(Property("h1_Target_use_bulb", "IgnoreMouseClicks"), "0");
        }
        if (c.returnAfter == 0.0) {
            Play("wait 20 s\n");
            EXPECT_EQ(GameApp::GetState(), kOffice);
            continue;
        }
        // Brackets the return from both sides: for the first reward no fade at 4.8 seconds and a
        // fade at 5.1, for the second 1.8 and 2.1.
        AdvanceGameTime(c.returnAfter - 0.2);
        EXPECT_FALSE(Playing("screen\\fadeinfadeout\\fadeout_animation.xml"));
        AdvanceGameTime(0.3);
        // The return clears the message and is forced.
        EXPECT_TRUE(Playing("screen\\fadeinfadeout\\fadeout_animation.xml"));
        EXPECT_FALSE(m_app->m_HintWindow.bHintBoxVisible);
        // The leave time is back at 0 once the return has begun, while the fade is still playing.
        EXPECT_EQ(Scene().m_fLeaveTime, 0.0f);
        Play("wait state 9\n");
    }
}

TEST_F(Office, TheWaysOutWaitWhileTheRewardShows)
{
    Enter();
    Scene().FinishHiddenObjectMode();
    ASSERT_TRUE(m_app->m_FoundWindow.IsShown());
    // The reward holds the mouse: a press on the way back in sight does nothing.
    ClickBeneath("Target_Back");
    Play("wait 2 s\n");
    // The bar's back target answers only while a list or a task shows, and
    // the ended search has neither: the call stands for a back button.
    Scene().GoBack();
    Play("wait 2 s\n");
    EXPECT_EQ(GameApp::GetState(), kOffice);
    EXPECT_TRUE(m_app->m_FoundWindow.IsShown());
    // Closed, the box gives way to the end's return: the way back waits.
    Play("click sof_ok\n");
    EXPECT_FALSE(m_app->m_FoundWindow.IsShown());
    ClickBeneath("Target_Back");
    Step(1);
    // Has to be checked at once: the timed return fades out too, and once that began, a fade could
    // no longer be laid to the click.
    EXPECT_FALSE(FadeOutStart().has_value());
    Play("wait state 9\n");
    // The lamp shows burnt out on the way back in.
    m_app->SetState(kOffice, false);
    Step(50);
    EXPECT_EQ(Property("h1_dark", "Color"), "0x80000000");
    // Leaving and entering again must not move the stage on: the lamp still wants its bulb.
    EXPECT_EQ(Scene().m_iCurState, 2);
}

TEST_F(Office, TheLampTakesTheBulbAndSpeaksWithoutIt)
{
    Enter();
    Scene().FinishHiddenObjectMode();
    AfterTheReward();
    Play("click h1_Target_use_bulb\n");
    EXPECT_EQ(Message(), "I'd better find a replacement for this broken lamp.");
    // Another item changes nothing.
    m_app->m_Inventory.AddItem("Key", "inventory_key", 0, false, false);
    Play("wait 1 s\nuse inventory_key on h1_Target_use_bulb\n");
    // A wrong item must leave the stage at 2. The cursor is then reset by hand, so the next use
    // does not start out from the key.
    EXPECT_EQ(Scene().m_iCurState, 2);
    m_app->m_Cursor.AttachItem(nullptr, 0, true);
    m_app->m_Inventory.AddItem("Light Bulb", "inventory_light_bulb", 0, false, false);
    Play("wait 1 s\nuse inventory_light_bulb on h1_Target_use_bulb\n");
    EXPECT_EQ(Scene().m_iCurState, 3);
    EXPECT_EQ(CountPlayed("SE_s1h1_use_blub"), 1);
    EXPECT_TRUE(Playing("screen\\screen_01_h1\\h1_use_bulb.xml"));
    EXPECT_EQ(Property("h1_Target_use_bulb", "IgnoreMouseClicks"), "1");
}

// --- Saves at each stage ------------------------------------------------------------------------

TEST_F(Office, SavedAtEachStageTheScreenComesBackAsItWas)
{
    // The rows form one playthrough, not separate games: each reach continues from the reloaded
    // state of the row before. They cannot be reordered, and the lily's 1 | 4 has to survive
    // through all four.
    struct Case {
        const char* name;
        std::function<void()> reach;
        int stage;
        size_t entries;
        std::vector<const char*> targets;
        std::vector<const char*> notTargets;
        int flags;
        int pieces;
    } const cases[] = {
        {"first search, a piece in",
         [&] { Play("click h1_i_lily\nclick h1_Target_bird\nwait 3 s\nclick h1_P2\nwait 1 s\n"); }, 1, 12,
         {"Target_Back", "h1_Target_u_hammer", "h1_Target_P_collect"}, {"h1_Target_bird", "h1_P2"}, 1 | 4, 1 | 4},
        {"first search done",
         [&] {
             Scene().FinishHiddenObjectMode();
             AfterTheReward();
         },
         2, 0, {"h1_Target_use_bulb"}, {"h1_Target_bird"}, 1 | 4, 1 | 4},
        {"second search, the hiding place open",
         [&] {
             // FitBulb and not ToSecondSearch, because the row before has already ended the first
             // search and closed its reward.
             FitBulb();
             Play("click h1_Target_n2\n");
         },
         3, 12, {"h1_Target_u_glasses", "h1_Target_u_brush"}, {"h1_Target_n2", "h1_Target_use_bulb"}, 1 | 4, 1 | 4},
        {"second search done",
         [&] {
             Scene().FinishHiddenObjectMode();
             AfterTheReward();
         },
         4, 0, {"Target_Back"}, {"h1_Target_n2"}, 1 | 4, 1 | 4},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.reach();
        SaveAndReload();
        ASSERT_EQ(GameApp::GetState(), kOffice);
        EXPECT_EQ(Scene().m_iCurState, c.stage);
        EXPECT_EQ(Scene().m_HiddenObjects.size(), c.entries);
        for (const char* target : c.targets)
            EXPECT_TRUE(Scene().IsTarget(target)) << target;
        for (const char* target : c.notTargets)
            EXPECT_FALSE(Scene().IsTarget(target)) << target;
        EXPECT_EQ(Scene().m_iHO1Flags, c.flags);
        EXPECT_EQ(Scene().m_iHO1PFlags, c.pieces);
        // The lamp's widget answers the mouse at stage 2 alone, and this has to be restored by the
        // load as well, not just by the step that burnt the lamp out.
        EXPECT_EQ(Property("h1_Target_use_bulb", "IgnoreMouseClicks"), c.stage == 2 ? "0" : "1");
    }
    // The element: the members in order, then the animations, then the base.
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* inner =
        GameApp::GetSaveRoot()->FirstChildElement("Screen_01H1State")->FirstChildElement("Screen_01H1State");
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + " ";
    // Cuts off what follows the scene's own members, so attributes added further on do not fail
    // this test. The space at the start of the searched text goes with the cut, so the expected
    // text ends without one; the list of children below keeps its last space.
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version m_iHO1Flags m_iHO1PFlags m_bBirdClicked m_bHammerUsed m_bN2Clicked m_bGlassesUsed "
              "m_bBrushUsed m_bOnceVisited");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children,
              "h1_use_key h1_u_hammer h1_bird h1_P1 h1_P2 h1_P3 h1_P4 h1_P5 h1_P6 h1_P7 h1_P8 h1_P9 h1_P10 h1_P11 "
              "h1_open_box h1_ani_bulb h1_use_bulb h1_u_glasses h1_u_brush h1_n2 H1_ani_loop_morf H1_ani_loop_morf2 "
              "HiddenObjectGame ");
}

// Leaves and returns without writing or loading a file. The found dove and its loose piece 5 must
// both be there again, and the order of the list must be the one noted just before leaving.
TEST_F(Office, LeftAndEnteredAgainTheSearchComesFromTheSaveNotAnew)
{
    Enter();
    Play("click h1_i_dove\nwait 3 s\n");
    // Noted after the dove was found, so it describes the list as it stood on leaving.
    const std::vector<std::string> before = Entries();
    m_app->SetState(kPlatform, false);
    m_app->SetState(kOffice, false);
    Step(50);
    EXPECT_EQ(Entries(), before);
    EXPECT_TRUE(Instance("h1_i_dove")->bFound);
    EXPECT_TRUE(Scene().IsTarget("h1_P5"));
    EXPECT_TRUE(Visible("h1_Particle_P5"));
}

// --- The hint chain and the work query ------------------------------------------------------------

TEST_F(Office, TheHintFollowsTheStageAndEndsOnThePlatformsLastResort)
{
    using T = TScreen_01H1;
    // Marks as found what can be found now and skips what still waits, which pushes the hint on to
    // the steps that free things. It writes the flags directly, so no piece comes loose along the
    // way.
    const auto foundAll = [](T& scene) {
        for (t_hidden_object& entry : scene.m_HiddenObjects)
            for (int i = 0; i < entry.count; ++i)
                if (entry.instances[i].bAccesible)
                    entry.instances[i].bFound = true;
    };
    // The hint has an order of preference, so each setup must first use up what would be pointed
    // at earlier: the bird is named only once the open objects are found and the hammer is gone.
    struct Case {
        const char* name;
        std::function<void(T&)> setUp;
        bool chargeUsed;
        const char* pointed;  // null: none
    } const cases[] = {
        {"an object to find", [](T&) {}, true, nullptr},
        {"the hammer", foundAll, true, "h1_u_hammer"},
        {"the bird",
         [&](T& scene) {
             foundAll(scene);
             scene.RemoveUsableObject("h1_u_hammer");
         },
         true, "h1_Target_bird"},
        {"a loose piece",
         [&](T& scene) {
             foundAll(scene);
             scene.RemoveUsableObject("h1_u_hammer");
             scene.m_bBirdClicked = true;
             // Frees piece 7 by its bit, without finding the object it belongs to; the bit is
             // enough for the hint to point at the piece.
             scene.m_iHO1Flags |= 1 << 7;
         },
         true, "h1_P7"},
        {"the lamp with the bulb",
         [this](T& scene) {
             scene.FinishHiddenObjectMode();
             AfterTheReward();
             m_app->m_Inventory.AddItem("Light Bulb", "inventory_light_bulb", 0, false, false);
         },
         true, "h1_Target_use_bulb"},
        {"the lamp without", [this](T& scene) {
             scene.FinishHiddenObjectMode();
             AfterTheReward();
         },
         false, nullptr},
        {"the hiding place",
         [&, this](T& scene) {
             // The reference passed in is used again after this call has left the office and come
             // back, so the setup relies on the scene object staying the same across state
             // changes.
             ToSecondSearch();
             foundAll(scene);
             // The hammer is still there because the first search was ended without using it, so
             // it has to be removed along with the second search's two tools.
             scene.RemoveUsableObject("h1_u_hammer");
             scene.RemoveUsableObject("h1_u_glasses");
             scene.RemoveUsableObject("h1_u_brush");
         },
         true, "h1_Target_n2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        c.setUp(Scene());
        THintManager& hints = m_app->m_HintManager;
        // Set to a value that no accepted target has, so a target left by the row before cannot
        // pass for a new one.
        hints.m_HintTarget[0] = hints.m_HintTarget[1] = -1.0f;
        EXPECT_EQ(static_cast<THintMakerInterface&>(Scene()).MakeHint(), c.chargeUsed);
        if (c.pointed != nullptr) {
            hxWidget* widget = Find(c.pointed);
            ASSERT_NE(widget, nullptr);
            const float x = hints.m_HintTarget[0];
            const float y = hints.m_HintTarget[1];
            // Any point within the widget's rectangle is accepted, edges included; the exact spot
            // is not fixed.
            EXPECT_TRUE(x >= widget->GetFloat("Left") && x <= widget->GetFloat("Left") + widget->GetFloat("Width") &&
                        y >= widget->GetFloat("Top") && y <= widget->GetFloat("Top") + widget->GetFloat("Height"));
        } else if (c.chargeUsed) {
            // Which object the hint picks is left open in this row, so it is enough that the
            // target has moved off -1.
            EXPECT_GE(hints.m_HintTarget[0], 0.0f);
        }
    }
}

TEST_F(Office, TheWorkQueryFollowsTheStageAndTheMapWalksOnFromThePlatform)
{
    // The bulb matters at stage 2, where there is work only if the player carries it. At stage 4
    // there is none, even with it.
    struct Case {
        int stage;
        bool bulb;
        bool work;
    } const cases[] = {{0, false, true}, {1, false, true}, {2, false, false}, {2, true, true},
                       {3, false, true}, {4, true, false}};
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) + (c.bulb ? " with the bulb" : ""));
        // The stage is written directly, without playing up to it; the rest of the scene stays as
        // Enter left it.
        Scene().m_iCurState = c.stage;
        // The inventory lasts from row to row, so the bulb is taken away as well as added;
        // otherwise the bulb of one row would still be held in the next.
        if (c.bulb)
            m_app->m_Inventory.AddItem("Light Bulb", "inventory_light_bulb", 0, false, false);
        else
            m_app->m_Inventory.RemoveItem("inventory_light_bulb");
        std::vector<int> visited;
        EXPECT_EQ(Scene().HasSomethingToDo(visited, 0), c.work);
        EXPECT_EQ(visited, std::vector<int>{1012});
        // Asked again with the list that now holds 1012, and with 3 in place of 0, the answer must
        // be false even at the stages that have work.
        EXPECT_FALSE(Scene().HasSomethingToDo(visited, 3));
    }
    std::vector<int> reachable;
    Scene().CollectReachableScenes(reachable);
    ASSERT_FALSE(reachable.empty());
    // Only the first entry is fixed, so the list behind it may change without failing this test.
    EXPECT_EQ(reachable.front(), 101);
}

} // namespace
} // namespace SceneTest
