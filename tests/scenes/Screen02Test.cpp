// Scene 2, the clock-shop street, on the whole demo data through the window
// system: the first visit through the street's cut-scene and its two
// follow-ups, both cut-scenes left and started again, the echo search
// closed early and then completed, the click rows of the close-ups with
// the right, a wrong and no item, the flowers in order, the oil place in
// either order, the lock's four clicks, saved counts read within their
// ranges, the map's flag missing from a save and the tester's map rule,
// close-ups saved open, the hint chain, the work query and the save
// element.

#include <tinyxml.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "audio/Voice.h"
#include "framework/SoundServices.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "engine/localisation/hxLocalization.h"
#include "game/SceneFactory.h"
#include "game/SceneMembers.h"
#include "gameplay/Inventory.h"
#include "gameplay/Trailer.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/Screen_02.h"

namespace SceneTest {
namespace Screen02Cases {

// These are the numbers SetState takes. The walkthrough text repeats kHouse as a bare number in
// "wait state 17", so the two must change together. The work query uses other ids for the same
// places: 101 for the platform, 102 for the street, 103 for the park and 106 for the house.
constexpr TGameState kPlatform = 9;
constexpr TGameState kStreet = 12;
constexpr TGameState kPark = 13;
constexpr TGameState kHouse = 17;
// The message texts here are compared whole with what the game shows, so their odd grammar and
// spelling have to stay exactly as they are.
constexpr const char* kFrozen = "Time is frozen there and everything stopped motionless.";
constexpr const char* kAfterTrailer =
    "They know Teodors name? And villain Morvane was talking about is a woman. But what her brute was talking "
    "about Teodor is in Danger? I'd better follow him and find out.";
constexpr const char* kIntertwined = "Flowers are too interwined. I'd better find the one that is free.";

// Steps in the walkthrough format, each from where the one before ends.
constexpr const char* kTrailerSkipped =
    "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n"
    "skip-trailer\n"
    "wait Screen_02.m_bTrailer1Played == 1\n"
    "wait 2 s\n";
// Needs the first cut-scene over and close-ups closed, since the zone is no target before that.
// The last wait matters to callers: close-up 2's entry is a target as soon as the state turns 2,
// but the tests rely on seeing it only after use_C has run.
constexpr const char* kEchoesFound =
    "chrono on Target_SA\n"
    "wait anim screen\\screen_02\\chrono\\C_Start.xml\n"
    "click C_Target_item_1\n"
    "click C_Target_item_2\n"
    "click C_Target_item_3\n"
    "click C_Target_item_4\n"
    "wait Screen_02.m_iCurState == 2\n"
    "wait anim screen\\screen_02\\use_C.xml\n";
// Expects the hour hand in the inventory already and no close-up open. It leaves close-up 3 open
// with its door unlocked, so a caller can go straight on to the letter.
constexpr const char* kDoorOpened =
    "click Target_zoom_3\nwait 1 s\n"
    "use inventory_hour_hand on z3_door_close\n"
    "wait anim screen\\screen_02\\zoom_3\\z3_tlock_activate.xml\n"
    "click z3_Target_lock\nclick z3_Target_lock\nclick z3_Target_lock\nclick z3_Target_lock\n"
    "wait anim screen\\screen_02\\zoom_3\\z3_lock_04.xml\n";

// The scenes around the street, whose work the tests decide.
template <TGameState State>
class TStreetNeighbour : public TNeighbour<State> {
public:
    // The constructor may use kMembers although it is declared further down, because member
    // function bodies are compiled as if they stood after the class. Binding the table is what
    // makes the field reachable as a scene member.
    TStreetNeighbour() { this->BindMembers(this, kMembers); }
    // What the shell reads of scene 1.
    bool m_bLeatherGloveUsed = false;
    // The array's size is written out, so a second row needs the 1 raised as well or the code does
    // not compile.
    static constexpr std::array<TMemberRow<TStreetNeighbour>, 1> kMembers{
        {TMemberRow<TStreetNeighbour>::Bool("m_bLeatherGloveUsed", &TStreetNeighbour::m_bLeatherGloveUsed)}};
};

// Fixture for the street on its own. Tests drive it with walkthrough text through Play() or single
// calls, then read the outcome from the scene's members, the widgets, the inventory and the
// recorded sounds and tracks. Tests that need neighbours with work of their own use StreetAround
// further down.
class Street : public ScreenWalk<TScreen_02, kStreet> {
protected:
    // A new game entered straight into the street, the chronometer owned;
    // a game already running is reset as the menu's new game resets it.
    void Enter(bool tutorial = false)
    {
        NewGame();
        // A failed ASSERT inside NewGame() returns only from NewGame(), so the failure has to be
        // asked for here, or the rest would run on a half-built game.
        ASSERT_FALSE(HasFatalFailure());
        m_app->m_bSSPresent = true;
        // Both tutorial switches are set before the street is entered, so the entry and the
        // cut-scene's follow-ups already run with the wanted setting.
        m_app->m_bTutorialStarted = tutorial;
        m_app->m_TutorialWindow.SetEnabled(tutorial);
        m_app->SetState(kStreet, false);
        ASSERT_EQ(GameApp::GetState(), kStreet);
    }
    // Puts the item straight into the inventory under its localised name, with no pickup click in
    // a scene. The flag that a real pickup would set is therefore not part of this, and tests that
    // need it set it themselves.
    void Give(const char* item) { m_app->m_Inventory.AddItem(hxGetItemName(item), item, 0, false, false); }
    void Leave(TGameState to = kPlatform)
    {
        // Goes out and comes straight back, so the code for leaving runs to its end before the
        // street is entered again. What a test sees afterwards is the street rebuilt from its
        // flags, not what its animations happened to leave on screen.
        m_app->SetState(to, false);
        m_app->SetState(kStreet, false);
        Step(50);
    }
    // Asks the scene's own list of things to pick up, not the widgets. The shop key, for example,
    // enters this list only with the sixth flower.
    bool HasPickable(const std::string& widget)
    {
        return std::any_of(Scene().m_PickableObjects.begin(), Scene().m_PickableObjects.end(),
                           [&](const t_pickable_object& p) { return p.widgetName == widget; });
    }
    // Gives the track started last, or 0 when none has been started. A track that was already
    // replaced by another does not show here and has to be looked for in Tracks().
    int Music() { return Tracks().empty() ? 0 : Tracks().back(); }
    // The save as text, the street's inner element changed by `edit`, the
    // text loaded (every scene's flags, then the street entered).
    void LoadEdited(const std::function<void(TiXmlElement&)>& edit)
    {
        const std::string path = m_home.String() + "/edited.xml";
        ASSERT_TRUE(m_app->Save(path.c_str()));
        TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_02State");
        ASSERT_NE(outer, nullptr);
        // The scene's element contains a child of the same name, and the flags are attributes of
        // that inner one, so the same name is looked up twice.
        TiXmlElement* inner = outer->FirstChildElement("Screen_02State");
        ASSERT_NE(inner, nullptr);
        edit(*inner);
        // The file written above keeps the old values. The edit is made in the tree the save left
        // in memory, and it reaches the game only because that tree is printed to text and the
        // text is loaded.
        TiXmlPrinter printer;
        m_app->m_SaveDocument.Accept(&printer);
        ASSERT_TRUE(m_app->LoadFromText(std::string(printer.CStr())));
        Step(50);
    }
};

// --- The first visit: the cut-scene and its follow-ups ----------------------------------

TEST_F(Street, TheCutScenePlaysInTheDarkAndItsEndOpensTheStreet)
{
    Enter();
    // The colour is read before the street goes dark. The checks below can then say "changed" and
    // "back as it was" without a colour value written into the test.
    const std::string lit = Property("S02_back", "AnimColor");
    EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
    EXPECT_EQ(Ambience(), 1);
    Play("wait anim screen\\fadeinfadeout\\fadein_animation.xml\n");
    // The cut-scene over the dark street, the bar sliding out.
    EXPECT_TRUE(Scene().m_bTrailer1Playing);
    EXPECT_NE(Find("T021_back"), nullptr);
    EXPECT_NE(Property("S02_back", "AnimColor"), lit);
    EXPECT_FALSE(Playing("screen\\screen_02\\loop.xml"));
    EXPECT_EQ(Music(), 25);
    EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
    for (const char* target : {"Target_SA", "Target_zoom_1", "Target_zoom_3", "Target_zoom_4"})
        EXPECT_FALSE(Scene().IsTarget(target)) << target;

    Play("skip-trailer\nwait Screen_02.m_bTrailer1Played == 1\n");
    // Its close: its sound, its track and voice, then the scene's track.
    EXPECT_EQ(CountPlayed("SE_cutscene_screen_2b_sfx"), 1);
    // By now the close's track has given way to the scene's own track 1, so it is searched for in
    // the whole list; Music() would only see the 1.
    EXPECT_NE(std::find(Tracks().begin(), Tracks().end(), 26), Tracks().end());
    EXPECT_NE(m_app->m_pVoice->m_iSound, 0);
    EXPECT_EQ(Music(), 1);
    EXPECT_EQ(Ambience(), 11);
    EXPECT_EQ(Property("S02_back", "AnimColor"), lit);
    EXPECT_TRUE(Playing("screen\\screen_02\\loop.xml"));
    EXPECT_TRUE(Playing("screen\\screen_02\\vantrel_go.xml"));
    // The chronometer's zone has a target kind of its own, 16, while the entries to the close-ups
    // share kind 14.
    EXPECT_EQ(TargetKind("Target_SA"), 16);
    for (const char* target : {"Target_zoom_1", "Target_zoom_3", "Target_zoom_4"})
        EXPECT_EQ(TargetKind(target), 14) << target;
    // Close-up 2 is no target yet; finding all four echoes is what opens it.
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_2"));
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    EXPECT_TRUE(m_app->m_TaskWindow.IsOpen());
    for (const char* figure : {"ani_C", "golub1", "key"})
        EXPECT_TRUE(Visible(figure)) << figure;
    // The zone speaks of frozen time until the chronometer comes.
    Play("wait 2 s\nclick newtask_back\nwait 2 s\nclick Target_SA\n");
    EXPECT_EQ(Message(), kFrozen);
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores, and each name must be unique.
struct FollowUpCase {
    const char* name;
    bool tutorial;
};

class StreetFollowUps : public Street, public ::testing::WithParamInterface<FollowUpCase> {};

// m_iAfterTrailer1Shown tracks the follow-ups: 0 while the banner is open, 1 while the map's
// tutorial step is showing, 2 once the message has been given. With the tutorial off there is no
// step to wait for, so closing the banner takes it to 2 without the test ever seeing the 1.
TEST_P(StreetFollowUps, TheMapStepWaitsForTheBannerAndTheMessageForTheStep)
{
    const FollowUpCase& c = GetParam();
    Enter(c.tutorial);
    Play("wait anim screen\\fadeinfadeout\\fadein_animation.xml\nskip-trailer\n"
         "wait Screen_02.m_bTrailer1Played == 1\n");
    // The banner open: nothing yet, however long.
    ASSERT_TRUE(m_app->m_TaskWindow.IsOpen());
    Step(100);
    EXPECT_EQ(Scene().m_iAfterTrailer1Shown, 0);
    EXPECT_NE(Message(), kAfterTrailer);
    // Closed by a click: the map's step, when the tutorial runs.
    Play("click newtask_back\nwait 2 s\n");
    ASSERT_FALSE(m_app->m_TaskWindow.IsOpen());
    if (c.tutorial) {
        EXPECT_EQ(Scene().m_iAfterTrailer1Shown, 1);
        EXPECT_EQ(m_app->m_iCurrentTutorialStep, 14);
        EXPECT_NE(Message(), kAfterTrailer);
        Play("click tut_skip\nwait 1 s\n");
    }
    // No step showing: the message, once.
    EXPECT_EQ(Scene().m_iAfterTrailer1Shown, 2);
    EXPECT_EQ(Message(), kAfterTrailer);
    // The text is wiped before the street is entered again, so a message shown a second time would
    // be noticed. The box staying empty is the proof that it comes once.
    m_app->m_HintWindow.HintBoxText.clear();
    Leave();
    EXPECT_EQ(Message(), "");
}

// The lambda replaces GoogleTest's default index, so the two runs end in "running" and "off" in
// the test report.
INSTANTIATE_TEST_SUITE_P(Tutorial, StreetFollowUps,
                         ::testing::Values(FollowUpCase{"running", true}, FollowUpCase{"off", false}),
                         [](const ::testing::TestParamInfo<FollowUpCase>& info) { return std::string(info.param.name); });

// --- Cut-scenes left and started again -------------------------------------------------

TEST_F(Street, ACutSceneLeftEndsOnTheWayOut)
{
    Enter();
    Play("wait anim screen\\fadeinfadeout\\fadein_animation.xml\n");
    ASSERT_NE(Find("T021_back"), nullptr);
    ASSERT_TRUE(m_app->m_Inventory.IsHudHidden());
    // Leaving during the cut-scene counts as having seen it. Its widgets go, the inventory bar
    // comes back and the played flag is set, so the return leads to the open street and not to a
    // second showing.
    Leave();
    EXPECT_TRUE(Scene().m_bTrailer1Played);
    EXPECT_EQ(Find("T021_back"), nullptr);
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    for (const char* target : {"Target_Back", "Target_zoom_3"})
        EXPECT_TRUE(Scene().IsTarget(target)) << target;

    // The letter's cut-scene, left while it plays: the handle is free.
    Play("wait 2 s\n");
    Give("inventory_hour_hand");
    Play(kDoorOpened);
    Play("click z3_letter\nwait 1 s\n");
    EXPECT_TRUE(Scene().m_bLetterClicked);
    EXPECT_EQ(CountPlayed("SE_s2_trl2_start"), 1);
    ASSERT_NE(Find("T022_back"), nullptr);
    EXPECT_EQ(Music(), 19);
    Leave();
    EXPECT_TRUE(Scene().m_bTrailer2Played);
    EXPECT_EQ(Find("T022_back"), nullptr);
    // Still one start sound after coming back, which shows that the letter's cut-scene was ended
    // on the way out and not begun again on entry.
    EXPECT_EQ(CountPlayed("SE_s2_trl2_start"), 1);
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    // Close-up 3 came back open; the end freed the handle.
    EXPECT_TRUE(Scene().m_bZoom3);
    EXPECT_EQ(Property("z3_door_handle", "IgnoreMouseClicks"), "0");
    EXPECT_FALSE(Visible("z3_letter"));
    EXPECT_FALSE(Visible("z3_letter_up"));
    // Taking the handle finishes close-up 3: it closes by itself and its entry stops being a
    // target. The web was never clicked in this test, so close-up 3 does not need it to be done.
    Play("click z3_door_handle\nwait Screen_02.m_bZoom3 == 0\nwait 1 s\n");
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_door_handle"));
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_3"));
}

// --- The echo search -----------------------------------------------------------------------

TEST_F(Street, TheEchoSearchClosesOnlyAtRestAndItsEndFreesTheDoves)
{
    Enter();
    Play(kTrailerSkipped);
    Play("chrono on Target_SA\n");
    // m_iCurState is 0 with the search closed, 1 while it is open and 2 once all four echoes are
    // found. m_iChronoChannel holds the index of the open search, here 0, and -1 when none is
    // open, so 0 must not be read as "none".
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_EQ(Scene().m_iChronoChannel, 0);
    EXPECT_EQ(Scene().GetChronoEffectMode(), 0);
    EXPECT_EQ(m_app->m_InGameMenu.GetFinalAction(), Scene().Msg(TScreen_02::kInfo.task));
    EXPECT_EQ(Music(), 24);
    EXPECT_EQ(Ambience(), 1);
    EXPECT_EQ(Carried(), "");
    EXPECT_EQ(CountPlayed("SE_s2_energy"), 1);
    EXPECT_TRUE(Playing("screen\\screen_02\\C_show_ITEMS.xml"));

    // Closed while an echo's animation runs: it stays; at rest it closes.
    Play("wait anim screen\\screen_02\\chrono\\C_Start.xml\nclick C_Target_item_3\n");
    // This click comes while echo 3's animation is still running, and the search must ignore it.
    // The same click after the wait below is the one that closes it.
    Click("C_close_button");
    EXPECT_EQ(Scene().m_iChronoChannel, 0);
    Play("wait anim screen\\screen_02\\chrono\\C_item_3.xml\nclick C_close_button\n");
    EXPECT_EQ(Scene().m_iChronoChannel, -1);
    EXPECT_EQ(Scene().m_iCurState, 0);
    EXPECT_EQ(Scene().GetChronoEffectMode(), 1);
    EXPECT_EQ(m_app->m_InGameMenu.GetFinalAction(), "");

    // Reopened, the find is kept; the other three end it.
    Play("chrono on Target_SA\nwait anim screen\\screen_02\\chrono\\C_Start.xml\n");
    // The find belongs to the channel and not to the open search, so closing does not lose it.
    // Only echoes 1, 2 and 4 are left to click.
    EXPECT_EQ(Scene().m_ChronoChannels[0].iItemFoundCount, 1);
    Play("click C_Target_item_1\nclick C_Target_item_2\nclick C_Target_item_4\nwait Screen_02.m_iCurState == 2\n");
    // Two openings and the last echo's energy.
    EXPECT_EQ(CountPlayed("SE_s2_energy"), 3);
    EXPECT_EQ(CountPlayed("SE_s2_dove_flyaway"), 1);
    EXPECT_EQ(Scene().m_iChronoChannel, -1);
    EXPECT_FALSE(Scene().IsTarget("Target_SA"));
    // The entry becomes a target at once, but it is checked for being visible only after use_C has
    // finished, at the end of this test.
    EXPECT_EQ(TargetKind("Target_zoom_2"), 14);
    EXPECT_EQ(Message(), "It seems Teodor bought here something.");
    EXPECT_EQ(m_app->m_InGameMenu.GetFinalAction(), "");
    EXPECT_EQ(Music(), 1);
    Play("wait anim screen\\screen_02\\use_C.xml\n");
    EXPECT_TRUE(Playing("screen\\screen_02\\ani_story_02.xml"));
    EXPECT_EQ(CountPlayed("SE_new_achievement"), 1);
    EXPECT_TRUE(Visible("Target_zoom_2"));
}

// --- Click rows that need an item ------------------------------------------------------------

TEST_F(Street, ClickRowsAnswerNothingTheWrongItemAndTheRightOne)
{
    using T = TScreen_02;
    // The rows run one after another in a single game, so their order matters. Within a close-up,
    // the empty click and the wrong item come before the right item, because that one changes the
    // scene for good. The shop key comes last of all, since opening the door removes close-up 1's
    // entry.
    struct Case {
        int closeUp;
        const char* hold;  // "": nothing held
        const char* widget;
        const char* message;  // "": none
        const char* sound;    // "": none
        std::function<bool(T&)> done;
    } const cases[] = {
        {1, "", "z1_Target_use_key", "Clock shop is locked.", "SE_s2z1_click_door",
         [](T& s) { return s.m_bFerrissHouseKeyUsed; }},
        {1, "inventory_valve", "z1_Target_use_key", "", "", [](T& s) { return s.m_bFerrissHouseKeyUsed; }},
        {2, "", "z2_F1", "What a sharp thorns. I'd better protect my hands.", "",
         [](T& s) { return s.m_iLeatherGloveUsed == 1; }},
        {2, "inventory_valve", "z2_F1", "", "", [](T& s) { return s.m_iLeatherGloveUsed == 1; }},
        {2, "inventory_leather_glove", "z2_F1", "", "SE_s2z2_F", [](T& s) { return s.m_iLeatherGloveUsed == 1; }},
        {3, "", "z3_door_close", "It looks like some secret is here and door can't be opened easily",
         "SE_s2z3_click_door", [](T& s) { return s.m_bHourHandUsed; }},
        {3, "inventory_valve", "z3_door_close", "", "", [](T& s) { return s.m_bHourHandUsed; }},
        {3, "inventory_hour_hand", "z3_door_close", "", "SE_s2z3_use_hand_hour",
         [](T& s) { return s.m_bHourHandUsed; }},
        {4, "", "z4_Target_OIL", "The valve is missing.", "", [](T& s) { return s.m_bEmptyOilcanUsed; }},
        {4, "inventory_leather_glove", "z4_Target_OIL", "", "", [](T& s) { return s.m_bEmptyOilcanUsed; }},
        {4, "inventory_empty_oilcan", "z4_Target_OIL", "", "SE_s2z4_use_empty_oilcan",
         [](T& s) { return s.m_bEmptyOilcanUsed; }},
        {1, "inventory_Ferriss_house_key", "z1_Target_use_key", "", "SE_s2z1_open_door",
         [](T& s) { return s.m_bFerrissHouseKeyUsed; }},
    };
    Enter();
    // Prepares what the rows depend on: the echoes open close-up 2, and taking close-up 1's pin
    // makes its plate fall and leaves the keyhole as a target. The items are given only
    // afterwards.
    Play(std::string(kTrailerSkipped) + kEchoesFound +
         "click Target_zoom_1\nwait 1 s\nclick z1_pin\nwait anim screen\\screen_02\\zoom_1\\z1_fall.xml\n"
         "close-zoom\nwait 1 s\n");
    EXPECT_TRUE(Scene().m_bPinTaken);
    EXPECT_EQ(TargetKind("z1_Target_use_key"), 2);
    EXPECT_FALSE(Visible("tabl_z1"));
    for (const char* item : {"inventory_Ferriss_house_key", "inventory_valve", "inventory_leather_glove",
                             "inventory_hour_hand", "inventory_empty_oilcan"})
        Give(item);
    Step(50);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hold) + " on " + c.widget);
        m_app->m_HintWindow.HintBoxText.clear();
        // Cleared for each row, so a sound left from the row before cannot satisfy this one.
        // Opening the close-up may add sounds too, which is why the expected one is searched for
        // and the list is not compared whole.
        m_pSounds->m_Calls.clear();
        const bool before = c.done(Scene());
        Play("click Target_zoom_" + std::to_string(c.closeUp) + "\nwait 1 s\n");
        if (*c.hold != '\0')
            Play("use " + std::string(c.hold) + " on " + c.widget + "\n");
        else
            Click(c.widget);
        EXPECT_EQ(Message(), c.message);
        const std::vector<std::string> played = m_pSounds->Played();
        if (*c.sound != '\0') {
            EXPECT_NE(std::find(played.begin(), played.end(), c.sound), played.end()) << c.sound;
        }
        // Only the right item moves the story on.
        EXPECT_EQ(c.done(Scene()), before || (*c.sound != '\0' && *c.message == '\0')) << c.widget;
        // Drops whatever the row left on the pointer, such as a refused valve or the glove, which
        // stays there after a flower. Without this the next row's click with nothing held would
        // carry an item.
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
        // An emptied close-up closes behind its tail.
        Play("wait 2 s\n");
        if (Scene().m_bZoom1 || Scene().m_bZoom2 || Scene().m_bZoom3 || Scene().m_bZoom4)
            Play("close-zoom\nwait 1 s\n");
    }
    // The items used up; the glove stays while scene 1 still needs it.
    for (const char* item : {"inventory_Ferriss_house_key", "inventory_hour_hand", "inventory_empty_oilcan"})
        EXPECT_FALSE(m_app->m_Inventory.HasItem(item)) << item;
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_leather_glove"));
    // The shop door open for good: close-up 1 gone, the way to the house.
    Play("wait 2 s\n");
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
    EXPECT_FALSE(Visible("Target_zoom_1"));
    EXPECT_TRUE(Visible("Target_screen_06"));
    EXPECT_TRUE(Visible("door_open"));
    // Seen once after the opening animation and once more after a fresh entry: the second look
    // shows that the open door is rebuilt from the saved flag and does not depend on the animation
    // having just run.
    Leave();
    EXPECT_TRUE(Visible("Target_screen_06"));
    EXPECT_TRUE(Visible("door_open"));
    EXPECT_FALSE(Visible("Target_zoom_1"));
    Play("click Target_screen_06\nwait state 17\n");
}

// --- Close-up 2: the flowers in order --------------------------------------------------------

// The refresh shows the plate and the bellows while they are there to take;
// the street itself never shows them: they appear with their close-up.
TEST_F(Street, PiecesOfAClosedCloseUpStayOutOfTheStreet)
{
    Enter();
    Play(std::string(kTrailerSkipped) + kEchoesFound);
    for (const char* piece : {"tabl_z1", "bellows_z2", "z1_pin"})
        EXPECT_FALSE(Visible(piece)) << piece;
    Play("click Target_zoom_1\nwait 1 s\n");
    EXPECT_TRUE(Visible("tabl_z1"));
    EXPECT_FALSE(Visible("bellows_z2"));
    Play("close-zoom\nwait 1 s\n");
    EXPECT_FALSE(Visible("tabl_z1"));
}

TEST_F(Street, FlowersFreeOnlyInOrderAndTheSixthGivesTheShopKey)
{
    Enter();
    Play(std::string(kTrailerSkipped) + kEchoesFound + "click Target_zoom_2\nwait 1 s\n");
    Give("inventory_leather_glove");
    Play("use inventory_leather_glove on z2_F1\nwait anim screen\\screen_02\\zoom_2\\z2_F1.xml\n");
    // The count is also the number of the last flower freed, so flower n can go only when the
    // count is n - 1. With the count at 1, flower 2 is next and a click on flower 3 is refused.
    EXPECT_EQ(Scene().m_iLeatherGloveUsed, 1);
    EXPECT_FALSE(Scene().IsTarget("z2_F1"));
    EXPECT_EQ(Carried(), "inventory_leather_glove");
    // Flower 3 before 2: refused, the glove stays on the pointer.
    Play("click z2_F3\n");
    EXPECT_EQ(Message(), kIntertwined);
    EXPECT_EQ(Scene().m_iLeatherGloveUsed, 1);
    EXPECT_TRUE(Scene().IsTarget("z2_F3"));
    Play("wait 2 s\n");
    EXPECT_EQ(Carried(), "inventory_leather_glove");
    // The glove was dragged once, for flower 1. It stays on the pointer, so the next flowers take
    // plain clicks. Flower 6 is kept out of the loop because it ends the work: it takes the glove
    // off the pointer and brings the key.
    for (int n = 2; n <= 5; ++n)
        Play("click z2_F" + std::to_string(n) + "\nwait anim screen\\screen_02\\zoom_2\\z2_F" + std::to_string(n) +
             ".xml\n");
    EXPECT_EQ(Scene().m_iLeatherGloveUsed, 5);
    EXPECT_FALSE(HasPickable("z2_Ferriss_key"));
    Play("click z2_F6\n");
    // The glove off the pointer (scene 1 still needs it), the key there.
    EXPECT_EQ(Scene().m_iLeatherGloveUsed, 6);
    EXPECT_EQ(Carried(), "");
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_leather_glove"));
    EXPECT_TRUE(HasPickable("z2_Ferriss_key"));
    Play("wait anim screen\\screen_02\\zoom_2\\z2_F6.xml\nclick z2_Ferriss_key\nwait 1 s\n");
    EXPECT_TRUE(Scene().m_bFerrissKeyTaken);
    // The bellows still there: the close-up stays.
    EXPECT_TRUE(Scene().IsTarget("Target_zoom_2"));
    // The key is already taken, so the bellows is the last piece. Taking it closes the close-up
    // without a close-zoom step and removes its entry from the street.
    Play("click z2_bellows\nwait Screen_02.m_bZoom2 == 0\nwait 1 s\n");
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_2"));
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_Ferriss_house_key"));
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_torn_bellows"));
}

TEST_F(Street, TheLastUseOfTheGloveTakesItWhenTheOtherSceneIsDone)
{
    Enter();
    // The glove serves two scenes and leaves the inventory only when both are through with it.
    // Setting scene 1's flag by name is the one difference that matters from the test above, where
    // the glove stays after the sixth flower.
    ASSERT_TRUE(SetSceneMember("Screen_01.m_bLeatherGloveUsed", true));
    Play(std::string(kTrailerSkipped) + kEchoesFound + "click Target_zoom_2\nwait 1 s\n");
    Give("inventory_leather_glove");
    Play("use inventory_leather_glove on z2_F1\n");
    for (int n = 2; n <= 6; ++n)
        Play("wait 1 s\nclick z2_F" + std::to_string(n) + "\n");
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_leather_glove"));
}

// The torn bellows from close-up 2 is a composite: mended with the needle
// and thread, the bellows is taken out.
TEST_F(Street, TheTornBellowsIsMendedWithTheNeedleAndTaken)
{
    Enter();
    // The bellows can be taken with no flower freed and without the glove. The key is still to
    // come, so the close-up stays open and has to be closed by a step of its own.
    Play(std::string(kTrailerSkipped) + kEchoesFound +
         "click Target_zoom_2\nwait 1 s\nclick z2_bellows\nwait 1 s\nclose-zoom\nwait 1 s\n");
    Give("inventory_needle_n_thread");
    // The click opens the composite's own view. The needle is dropped on its first zone, and only
    // after that animation is the mended bellows taken from its second zone, which also removes
    // the torn one from the inventory.
    Play("click inventory_torn_bellows\nwait 1 s\n"
         "use inventory_needle_n_thread on complex_zone1_use_inventory_needle_n_thread\n"
         "wait anim screen\\Inventory_Complex\\inventory_torn_bellows\\complex_zone1_use.xml\n"
         "click complex_zone2_take_inventory_bellows\nwait 2 s\n");
    EXPECT_EQ(CountPlayed("SE_s2z2_use_needle"), 1);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_bellows"));
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_torn_bellows"));
}

// --- Close-up 4: the oil place in either order ---------------------------------------------------

TEST_F(Street, TheOilPlaceTakesCanAndValveInEitherOrderAndOnlyBothWakeTheValve)
{
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        // The answer names the part still missing. With the can in, it is the valve; with the
        // valve in, it asks for something to pour into. An oil place with neither part in also
        // answers with the valve, as the click rows above show.
        const char* emptyClick;  // nothing held on the oil place between the two
    } const cases[] = {
        {"can first", "inventory_empty_oilcan", "inventory_valve", "The valve is missing."},
        {"valve first", "inventory_valve", "inventory_empty_oilcan", "Hmm... I wonder in what could oil be poured?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each order starts from a new game, entered again within the same test, so the parts used
        // in the first round are not in place for the second.
        Enter();
        Play(std::string(kTrailerSkipped) + "click Target_zoom_4\nwait 1 s\n");
        Give("inventory_empty_oilcan");
        Give("inventory_valve");
        Play(std::string("use ") + c.first + " on z4_Target_OIL\nwait 1 s\n");
        // One part alone is not enough. The valve becomes a target only when the second part is
        // in, at the moment the oil place stops being one.
        EXPECT_FALSE(Scene().IsTarget("z4_valve"));
        EXPECT_TRUE(Visible("z4_Target_OIL"));
        m_app->m_HintWindow.HintBoxText.clear();
        Play("click z4_Target_OIL\nwait 1 s\n");
        EXPECT_EQ(Message(), c.emptyClick);
        Play(std::string("use ") + c.second + " on z4_Target_OIL\nwait 1 s\n");
        EXPECT_FALSE(Scene().IsTarget("z4_Target_OIL"));
        EXPECT_EQ(TargetKind("z4_valve"), 2);
        EXPECT_FALSE(Visible("z4_Target_OIL"));
        EXPECT_TRUE(Visible("oiler"));
        Play("click z4_valve\nwait anim screen\\screen_02\\zoom_4\\z4_make_oilcan_with_oil.xml\n");
        EXPECT_TRUE(Scene().m_bValveClicked);
        EXPECT_FALSE(Visible("oiler"));
        Play("click z4_oil_oll\nwait 1 s\n");
        EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_oil"));
        // Two of the three taken: the close-up stays.
        EXPECT_TRUE(Scene().IsTarget("Target_zoom_4"));
    }
}

// The layout lets the valve take clicks: the refresher only ever clears
// its deafness, never sets it, so a visit entered with both parts in must
// find it awake.
TEST_F(Street, EnteredWithCanAndValveInTheValveTakesTheClick)
{
    Enter();
    Play(std::string(kTrailerSkipped) + "click Target_zoom_4\nwait 1 s\n");
    Give("inventory_empty_oilcan");
    Give("inventory_valve");
    Play("use inventory_empty_oilcan on z4_Target_OIL\nwait 1 s\nuse inventory_valve on z4_Target_OIL\nwait 1 s\n"
         "close-zoom\nwait 1 s\n");
    // The close-up is closed before leaving, so the return finds it shut and opens it by its
    // entry. The valve's state then comes from the refresh on entry and opening, not from the drop
    // that put the parts in.
    Leave();
    Play("click Target_zoom_4\nwait 1 s\n");
    EXPECT_EQ(Property("z4_valve", "IgnoreMouseClicks"), "0");
    EXPECT_FALSE(Visible("z4_Target_OIL"));
    Play("click z4_valve\nwait anim screen\\screen_02\\zoom_4\\z4_make_oilcan_with_oil.xml\nclick z4_oil_oll\n"
         "wait 1 s\n");
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_oil"));
}

// --- Close-up 3: the lock, the web, the letter ----------------------------------------------------

TEST_F(Street, TheLockOpensOnTheFourthClickAndTheWebGoesWithAPlainClick)
{
    Enter();
    Play(std::string(kTrailerSkipped) + "click Target_zoom_3\nwait 1 s\n");
    Give("inventory_hour_hand");
    Play("use inventory_hour_hand on z3_door_close\nwait anim screen\\screen_02\\zoom_3\\z3_tlock_activate.xml\n");
    EXPECT_TRUE(Visible("arrow_z3"));
    EXPECT_EQ(TargetKind("z3_Target_lock"), 2);
    // Clicks one to three only turn the lock. Each raises the count, plays the animation with that
    // number and leaves the closed door as a target. The door's sound and flag belong to the
    // fourth click alone.
    for (int click = 1; click <= 3; ++click) {
        SCOPED_TRACE(click);
        Play("click z3_Target_lock\n");
        EXPECT_EQ(Scene().m_iLockClicked, click);
        EXPECT_TRUE(Playing("screen\\screen_02\\zoom_3\\z3_lock_0" + std::to_string(click) + ".xml"));
        EXPECT_FALSE(Scene().m_bZ3DoorOpened);
        EXPECT_TRUE(Scene().IsTarget("z3_door_close"));
    }
    EXPECT_EQ(CountPlayed("SE_s2z3_door_open"), 0);
    Play("click z3_Target_lock\n");
    EXPECT_EQ(Scene().m_iLockClicked, 4);
    EXPECT_TRUE(Scene().m_bZ3DoorOpened);
    EXPECT_EQ(CountPlayed("SE_s2z3_door_open"), 1);
    EXPECT_EQ(CountPlayed("SE_s2z3_lock"), 4);
    // The fourth click swaps the targets: the lock and the closed door go, and the letter and the
    // web behind them come.
    EXPECT_FALSE(Scene().IsTarget("z3_Target_lock"));
    EXPECT_FALSE(Scene().IsTarget("z3_door_close"));
    EXPECT_EQ(TargetKind("z3_letter"), 2);
    EXPECT_EQ(TargetKind("z3_Target_web"), 2);
    EXPECT_TRUE(Visible("open_box_z3"));
    Play("wait anim screen\\screen_02\\zoom_3\\z3_lock_04.xml\nclick z3_Target_web\n");
    // The flag's name speaks of a tool, but a click without dragging any item is enough to set it.
    EXPECT_TRUE(Scene().m_bFeatherDusterUsed);
    EXPECT_FALSE(Scene().IsTarget("z3_Target_web"));
}

// --- Saved values from outside ------------------------------------------------------------------

TEST_F(Street, SavedCountsAreReadWithinTheirRanges)
{
    // Each count is brought back to the nearest end of its range: 0 to 6 for the flowers, 0 to 4
    // for the lock, 0 to 2 for the follow-ups. So 7 flowers load as 6, 17 lock clicks as 4 and -2
    // as 0, while a 3 within the range is kept.
    struct Case {
        const char* attribute;
        const char* saved;
        int loaded;
    } const cases[] = {
        {"m_iLeatherGloveUsed", "-2", 0}, {"m_iLeatherGloveUsed", "7", 6},  {"m_iLeatherGloveUsed", "3", 3},
        {"m_iLockClicked", "17", 4},      {"m_iLockClicked", "-3", 0},      {"m_iAfterTrailer1Shown", "9", 2},
    };
    Enter();
    Play(kTrailerSkipped);
    // Every round saves the game that the round before loaded, so earlier values carry over. Only
    // the attribute edited in this round is checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + "=" + c.saved);
        LoadEdited([&](TiXmlElement& inner) { inner.SetAttribute(c.attribute, c.saved); });
        const TMemberSlot slot = FindSceneMember(std::string("Screen_02.") + c.attribute);
        ASSERT_NE(slot.value, nullptr);
        // The slot hands out an untyped pointer. The cast holds because the rows name int counts
        // only; a bool member must not be added to this table.
        EXPECT_EQ(*static_cast<int*>(slot.value), c.loaded);
    }
    // A count below the first flower read as none freed: flower 1 is next.
    Play(kEchoesFound);
    // The rounds above left the flower count at 3, so the value below zero has to be loaded again
    // before flower 1 can be tried.
    LoadEdited([](TiXmlElement& inner) { inner.SetAttribute("m_iLeatherGloveUsed", "-2"); });
    Give("inventory_leather_glove");
    Play("click Target_zoom_2\nwait 1 s\nuse inventory_leather_glove on z2_F1\n");
    EXPECT_EQ(Scene().m_iLeatherGloveUsed, 1);
    EXPECT_NE(Message(), kIntertwined);
}

// A save with every lock click counted and the lock still waiting: the
// next click opens the door, with no fifth click's animation asked for.
TEST_F(Street, ALockSavedAtItsLastClickOpensOnTheNext)
{
    Enter();
    Play(std::string(kTrailerSkipped) + "click Target_zoom_3\nwait 1 s\n");
    Give("inventory_hour_hand");
    Play("use inventory_hour_hand on z3_door_close\nwait anim screen\\screen_02\\zoom_3\\z3_tlock_activate.xml\n");
    // Playing cannot lead here, because the fourth click opens the door in the same step. The save
    // is edited so that the count is full while the door is still shut.
    LoadEdited([](TiXmlElement& inner) { inner.SetAttribute("m_iLockClicked", "4"); });
    ASSERT_TRUE(Scene().IsTarget("z3_Target_lock"));
    Play("click z3_Target_lock\n");
    // The count stays at 4 and does not go on to 5. The animation's name carries the click's
    // number, and the fourth is the last one the scene's save lists.
    EXPECT_EQ(Scene().m_iLockClicked, 4);
    EXPECT_TRUE(Scene().m_bZ3DoorOpened);
    EXPECT_TRUE(Playing("screen\\screen_02\\zoom_3\\z3_lock_04.xml"));
}

// FlowerOf() gives an empty optional for any other name, turned here into 0, a number no flower
// has. The rows cover a number outside 1 to 6, no digits, characters after the digit, a number too
// large for an int, a minus sign, and the key, whose name begins just like a flower's.
TEST_F(Street, OnlyTheSixFlowersNamesCount)
{
    const struct {
        const char* name;
        int flower;  // 0: none
    } cases[] = {
        {"z2_F1", 1}, {"z2_F6", 6},   {"z2_F7", 0},          {"z2_F0", 0},  {"z2_F", 0},
        {"z2_Fx", 0}, {"z2_F1x", 0}, {"z2_F99999999999", 0}, {"z2_F-1", 0}, {"z2_Ferriss_key", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TScreen_02::FlowerOf(c.name).value_or(0), c.flower) << c.name;
}

TEST_F(Street, ASaveWithoutTheMapFlagHidesTheMapButtonUntilTheMapIsLookedAtAgain)
{
    Enter();
    // A new game has it, and the button shows.
    EXPECT_TRUE(Scene().m_bMapTaken);
    Play(kTrailerSkipped);
    EXPECT_TRUE(Visible("GAMEMENU_L_MAP_button"));
    // The bellows taken first: the hint would point at it before the map.
    Play(std::string(kEchoesFound) + "click Target_zoom_2\nwait 1 s\nclick z2_bellows\nwait 1 s\nclose-zoom\nwait 1 s\n");
    // The attribute is removed and not set to 0, because the rule under test is about its absence:
    // a missing flag reads as "not taken", although a new game starts with the map. Close-up 2 is
    // marked open so that the hint can point inside it right after loading.
    LoadEdited([](TiXmlElement& inner) {
        inner.RemoveAttribute("m_bMapTaken");
        inner.SetAttribute("m_bZoom2", "1");
    });
    EXPECT_FALSE(Scene().m_bMapTaken);
    EXPECT_TRUE(Scene().m_bZoom2);
    EXPECT_FALSE(Visible("GAMEMENU_L_MAP_button"));
    // The hint asks for the map now.
    THintManager& hints = m_app->m_HintManager;
    EXPECT_TRUE(Hint());
    EXPECT_TRUE(Covers("z2_Target_MAP", hints.m_HintTarget));
    Play("wait 3 s\nclick z2_Target_MAP\nwait anim screen\\screen_02\\zoom_2\\z2_map.xml\nwait 1 s\n");
    EXPECT_TRUE(Scene().m_bMapTaken);
    EXPECT_FALSE(Scene().IsTarget("z2_Target_MAP"));
    EXPECT_TRUE(Visible("GAMEMENU_L_MAP_button"));
}

TEST_F(Street, TheTesterGetsTheMapOnEveryEntryOthersKeepTheSavedFlag)
{
    for (const bool tester : {false, true}) {
        SCOPED_TRACE(tester ? "tester" : "player");
        Enter();
        // Set after Enter() and before the load below, since the load is where the profile decides
        // about the map.
        m_app->m_sTesterProfile2 = tester ? "Bob" : "";
        Play(kTrailerSkipped);
        m_app->SetState(kPlatform, false);
        // Saved without it, loaded: every scene's flags, then the platform.
        const std::string path = m_home.String() + "/map.xml";
        ASSERT_TRUE(m_app->Save(path.c_str()));
        GameApp::GetSaveRoot()->FirstChildElement("Screen_02State")->FirstChildElement("Screen_02State")->SetAttribute(
            "m_bMapTaken", "0");
        TiXmlPrinter printer;
        m_app->m_SaveDocument.Accept(&printer);
        ASSERT_TRUE(m_app->LoadFromText(std::string(printer.CStr())));
        EXPECT_EQ(GameApp::GetState(), kPlatform);
        // The save says 0 in both rounds and the load ends on the platform. The player therefore
        // keeps the 0, while the tester has the map without going back to the street first.
        EXPECT_EQ(Scene().m_bMapTaken, tester);
    }
}

// --- Close-ups saved open --------------------------------------------------------------------------

TEST_F(Street, OfTwoCloseUpsSavedOpenOnlyTheFirstReopens)
{
    Enter();
    Play(kTrailerSkipped);
    // A state the street itself does not keep, as one close-up is open at a time. The lower number
    // wins: 3 opens, and 4's flag is cleared, so it cannot show up later.
    Play("given state Screen_02 m_bZoom3=1 m_bZoom4=1\n");
    EXPECT_TRUE(Scene().m_bZoom3);
    EXPECT_FALSE(Scene().m_bZoom4);
    EXPECT_TRUE(Visible("z3_back"));
    EXPECT_FALSE(Visible("z4_back"));
    // Closed, the street's entries take clicks again.
    Play("close-zoom\nwait 1 s\nclick Target_zoom_4\nwait 1 s\n");
    EXPECT_TRUE(Scene().m_bZoom4);
    EXPECT_TRUE(Visible("z4_casket_buttons"));
}

// --- Hints ---------------------------------------------------------------------------------------

class StreetAround : public Street {
protected:
    void RegisterClasses() override
    {
        Street::RegisterClasses();
        RegisterStandIns<TStreetNeighbour, kPlatform, kPark, kHouse>();
    }
    // Everything of the street done but what the case leaves open.
    void AllDone(TScreen_02& s)
    {
        // The web's flag and the second cut-scene's are left out on purpose of the list, since
        // neither counts as work: after this setup the work query still answers no for the street
        // alone. The map needs no line either, because a new game already has it.
        s.m_bTrailer1Playing = s.m_bTrailer1Played = true;
        s.m_ChronoChannels[0].iItemFoundCount = 4;
        // Bit n stands for echo n, and bit 0 is not used: 0x1e is 2 + 4 + 8 + 16, echoes 1 to 4.
        // The count and the bits describe the same finds, so a case that changes one has to change
        // the other.
        s.m_ChronoChannels[0].iItemFoundFlags = 0x1e;
        s.m_bPinTaken = s.m_bFerrissHouseKeyUsed = s.m_bFerrissKeyTaken = s.m_bBellowsTaken = true;
        s.m_iLeatherGloveUsed = 6;
        s.m_bHourHandUsed = s.m_bZ3DoorOpened = s.m_bLetterClicked = s.m_bDoorHandleTaken = true;
        s.m_iLockClicked = 4;
        s.m_bCasketButtonsTaken = s.m_bEmptyOilcanUsed = s.m_bValveUsed = s.m_bValveClicked = true;
        s.m_bOilOllTaken = s.m_bZ4NoteClicked = s.m_bNoteTaken = true;
        // Taken, its items are no pickables any more.
        s.m_PickableObjects.clear();
    }
};

TEST_F(StreetAround, TheHintChainStepByStepKeepsTheChargeFromTheMainView)
{
    using T = TScreen_02;
    // One row is a state of the street and the hint it must produce. chargeUsed is what Hint()
    // returns: true when it shows the very thing to do, false when it only shows the way to a
    // close-up or another place, or answers with a message.
    struct Case {
        const char* name;
        std::function<void(T&)> setUp;
        bool chargeUsed;
        const char* pointed;  // null: no point
        const char* dragged;  // null: no drag
        const char* message;  // "": none
    };
    const auto give = [this](const char* item) { Give(item); };
    // Opens the close-up by a direct call and not by a click on its entry, because the entry of a
    // finished close-up is no longer a target. The two steps let it appear before the hint is
    // asked.
    const auto open = [this](T& s, int k) {
        s.ShowZoom(k, true, false);
        Step(2);
    };
    const Case cases[] = {
        {"the chronometer's zone",
         [&](T& s) {
             AllDone(s);
             s.m_ChronoChannels[0].iItemFoundCount = s.m_ChronoChannels[0].iItemFoundFlags = 0;
         },
         true, "Target_SA", nullptr, ""},
        {"the next echo",
         [&](T& s) {
             AllDone(s);
             s.m_ChronoChannels[0].iItemFoundCount = 1;
             // Echo 1 is found, so only bit 1 is set, which is 0x2. The first one still missing is
             // echo 2, and the hint drags to C_Target_item_2.
             s.m_ChronoChannels[0].iItemFoundFlags = 0x2;
             s.OpenChronoChannel(0);
             Step(50);
         },
         true, nullptr, "C_Target_item_2", ""},
        {"close-up 1 from the street",
         [&](T& s) {
             AllDone(s);
             s.m_bPinTaken = s.m_bFerrissHouseKeyUsed = false;
         },
         false, "Target_zoom_1", nullptr, ""},
        {"close-up 1's pin",
         [&](T& s) {
             AllDone(s);
             s.m_bPinTaken = s.m_bFerrissHouseKeyUsed = false;
             open(s, 1);
         },
         true, "z1_pin", nullptr, ""},
        {"close-up 1's keyhole with the key",
         [&](T& s) {
             AllDone(s);
             s.m_bFerrissHouseKeyUsed = false;
             give("inventory_Ferriss_house_key");
             open(s, 1);
         },
         true, "z1_Target_use_key", nullptr, ""},
        {"close-up 2's third flower with the glove",
         [&](T& s) {
             AllDone(s);
             // Two flowers are freed, so the third is next and the hint has to choose z2_F3.
             s.m_iLeatherGloveUsed = 2;
             s.m_bFerrissKeyTaken = false;
             give("inventory_leather_glove");
             open(s, 2);
         },
         true, "z2_F3", nullptr, ""},
        {"close-up 2's flowers from the street",
         [&](T& s) {
             AllDone(s);
             s.m_iLeatherGloveUsed = 0;
             s.m_bFerrissKeyTaken = false;
             give("inventory_leather_glove");
         },
         false, "Target_zoom_2", nullptr, ""},
        {"close-up 3's lock",
         [&](T& s) {
             AllDone(s);
             s.m_iLockClicked = 1;
             s.m_bZ3DoorOpened = s.m_bLetterClicked = s.m_bDoorHandleTaken = false;
             open(s, 3);
         },
         true, "z3_Target_lock", nullptr, ""},
        {"close-up 4's oil place with the valve",
         [&](T& s) {
             AllDone(s);
             s.m_bValveUsed = s.m_bValveClicked = s.m_bOilOllTaken = false;
             give("inventory_valve");
             open(s, 4);
         },
         true, "z4_Target_OIL", nullptr, ""},
        {"close-up 3 open and done: closed, close-up 4 from the street",
         [&](T& s) {
             AllDone(s);
             // The only work left is close-up 4's note, while the finished close-up 3 is open. The
             // hint has to close that one first and then point at the other's entry from the
             // street.
             s.m_bZ4NoteClicked = s.m_bNoteTaken = false;
             open(s, 3);
         },
         false, "Target_zoom_4", nullptr, ""},
        {"the park has work",
         [&](T& s) {
             AllDone(s);
             Neighbour<kPark>().m_bWork = true;
         },
         false, "Target_screen_03", nullptr, ""},
        {"the house has work behind the open door",
         [&](T& s) {
             AllDone(s);
             Neighbour<kHouse>().m_bWork = true;
         },
         false, "Target_screen_06", nullptr, ""},
        {"the platform's fallback",
         [&](T& s) {
             AllDone(s);
             Neighbour<kPlatform>().m_bWork = true;
         },
         false, nullptr, nullptr, "Nothing to do here now..."},
    };
    Enter();
    Play(kTrailerSkipped);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a reset game with an empty save document, so neither the members
        // changed by the row before nor anything it stored can reach this one.
        m_app->ResetGame();
        m_app->ResetSaveDocument();
        m_app->SetState(kStreet, false);
        Step(50);
        m_app->m_HintWindow.HintBoxText.clear();
        c.setUp(Scene());
        // The row wrote the members directly, so the targets and widgets still show the state from
        // before. They are brought in line first, because the hint points at what is there.
        Scene().RefreshSceneWidgets();
        THintManager& hints = m_app->m_HintManager;
        // Set to a point off the screen, so a target left by the row before cannot pass for one
        // chosen by this row's hint.
        hints.m_HintTarget[0] = hints.m_HintTarget[1] = hints.m_DragTarget[0] = hints.m_DragTarget[1] = -1.0f;
        EXPECT_EQ(Hint(), c.chargeUsed);
        if (c.pointed != nullptr) {
            EXPECT_TRUE(Covers(c.pointed, hints.m_HintTarget)) << c.pointed;
        }
        if (c.dragged != nullptr) {
            EXPECT_TRUE(Covers(c.dragged, hints.m_DragTarget)) << c.dragged;
        }
        EXPECT_EQ(Message(), c.message);
        // The hint marks this tutorial step as done in every row, also in those where the charge
        // is kept.
        EXPECT_TRUE(m_app->m_TutorialSteps[13].m_bDone);
    }
    // Close-up 3 was closed by the hint itself.
    EXPECT_FALSE(Scene().m_bZoom3);
}

// --- The work query and the places it reaches --------------------------------------------------------

TEST_F(StreetAround, FlagOneAsksTheStreetAloneFlagThreeItsOpenNeighboursOnce)
{
    // visited is the trail of scenes in the order they were asked: the street, the park, the house
    // if the door is open, then the platform, stopping at the first yes. With the door open and
    // work in the house alone, that gives 102, 103, 106, and the platform is not asked. Flag 1
    // stops after the street, whatever the neighbours have.
    struct Case {
        int flags;
        bool doorOpen;
        bool parkWork;
        bool houseWork;
        bool platformWork;
        bool work;
        std::vector<int> visited;
    } const cases[] = {
        {1, true, true, true, true, false, {102}},
        {3, false, false, true, false, false, {102, 103, 101}},
        {3, false, false, false, true, true, {102, 103, 101}},
        {3, true, false, true, false, true, {102, 103, 106}},
        {3, true, true, false, false, true, {102, 103}},
        {3, true, false, false, false, false, {102, 103, 106, 101}},
    };
    Enter();
    Play(kTrailerSkipped);
    TScreen_02& scene = Scene();
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + (c.doorOpen ? " door open" : ""));
        AllDone(scene);
        // Comes after AllDone(), which marks the key as used. A shut door is not work in itself:
        // the row with the door closed and work only behind it answers no.
        scene.m_bFerrissHouseKeyUsed = c.doorOpen;
        Neighbour<kPark>().m_bWork = c.parkWork;
        Neighbour<kHouse>().m_bWork = c.houseWork;
        Neighbour<kPlatform>().m_bWork = c.platformWork;
        std::vector<int> visited;
        EXPECT_EQ(scene.HasSomethingToDo(visited, c.flags), c.work);
        EXPECT_EQ(visited, c.visited);
        // A scene already asked is not asked again.
        EXPECT_FALSE(scene.HasSomethingToDo(visited, c.flags));
    }
    // The park already walked: its work does not count.
    Neighbour<kPark>().m_bWork = true;
    Neighbour<kHouse>().m_bWork = Neighbour<kPlatform>().m_bWork = false;
    std::vector<int> walked{103};
    EXPECT_FALSE(scene.HasSomethingToDo(walked, 3));
    // Own work before anyone else's: the cut-scene not seen.
    scene.m_bTrailer1Played = false;
    std::vector<int> own;
    EXPECT_TRUE(scene.HasSomethingToDo(own, 1));

    // The places reached: the house behind the open door, the platform,
    // the park after the cut-scene.
    const struct {
        // The order is part of the check and differs from the work query's: here the park comes
        // last. It depends on the cut-scene having been played, the house on the open door, and
        // the platform is there in each row.
        bool trailer;
        bool doorOpen;
        std::vector<int> reached;
    } reach[] = {{false, false, {102, 101}}, {true, false, {102, 101, 103}}, {true, true, {102, 106, 101, 103}}};
    for (const auto& r : reach) {
        scene.m_bTrailer1Played = r.trailer;
        scene.m_bFerrissHouseKeyUsed = r.doorOpen;
        std::vector<int> reached;
        scene.CollectReachableScenes(reached);
        EXPECT_EQ(reached, r.reached);
    }
}

// --- The save element ---------------------------------------------------------------------------------

TEST_F(Street, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsThenTheBase)
{
    Enter();
    Play(kTrailerSkipped);
    // Two values away from their defaults, so that finding them again after the reset and the load
    // below proves they came from the file.
    Scene().m_iLockClicked = 3;
    Scene().m_bValveUsed = true;
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_02State");
    ASSERT_NE(outer, nullptr);
    const TiXmlElement* inner = outer->FirstChildElement("Screen_02State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    // The comparison stops before the first achievement value, whose contents depend on the run.
    // Two values may surprise: m_bTrailer1Playing remains 1 after the cut-scene is over, so
    // "played" is the flag that tells, and m_iAfterTrailer1Shown is 0 because the task banner has
    // not been closed yet.
    EXPECT_EQ(attributes.substr(0, attributes.find("m_fAchievementTimeGameStart")),
              "version=1 m_bZoom1=0 m_bZoom2=0 m_bZoom3=0 m_bZoom4=0 m_bTrailer1Playing=1 m_bTrailer1Played=1 "
              "m_bTrailer2Playing=0 m_bTrailer2Played=0 m_bFerrissHouseKeyUsed=0 m_bPinTaken=0 "
              "m_iLeatherGloveUsed=0 m_bFerrissKeyTaken=0 m_bBellowsTaken=0 m_bHourHandUsed=0 m_iLockClicked=3 "
              "m_bZ3DoorOpened=0 m_bLetterClicked=0 m_bDoorHandleTaken=0 m_bFeatherDusterUsed=0 "
              "m_bEmptyOilcanUsed=0 m_bOilOllTaken=0 m_bMapTaken=1 m_bCasketButtonsTaken=0 m_bZ4NoteClicked=0 "
              "m_bNoteTaken=0 m_bValveUsed=1 m_bValveClicked=0 m_iAfterTrailer1Shown=0 ");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    // One element for each animation the scene saves, in a fixed order, with the base class's
    // element last. An animation added to the scene or moved within it has to be changed here too.
    EXPECT_EQ(children,
              "vantrel_go use_C z1_open_door z1_fall z2_F1 z2_F2 z2_F3 z2_F4 z2_F5 z2_F6 z2_map z3_use_hand_hour "
              "z3_tlock_activate z3_lock_01 z3_lock_02 z3_lock_03 z3_lock_04 z3_use_feather_duster "
              "z4_use_empty_oilcan z4_use_valve z4_make_oilcan_with_oil z4_click_note HiddenObjectGame ");
    // Wipes the running game first, so the values checked below cannot simply be the ones set
    // earlier in this test.
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    EXPECT_EQ(Scene().m_iLockClicked, 3);
    EXPECT_TRUE(Scene().m_bValveUsed);
    EXPECT_TRUE(Scene().m_bTrailer1Played);
}

} // namespace
} // namespace SceneTest
