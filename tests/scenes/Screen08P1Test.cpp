// Scene 8's town-map puzzle on the whole demo data through the window
// system: the dagger and the delayed start on the fake clock, pictures
// carried onto right and wrong places, the solve and the skip, a second
// skip press, the key and the timed return, the way back while a picture is
// held, the save element with a pending start and crafted values, and the
// hint and the work query stage by stage.

#include <tinyxml.h>

#include <functional>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "framework/SoundServices.h"
#include "gameplay/Inventory.h"
#include "platform/system/GameClock.h"
#include "scenes/Screen_08P1.h"

namespace SceneTest {
namespace Screen08P1Cases {

// Plays one puzzle screen through clicks, carries and clock advances, and checks the scene's
// fields, widgets, sounds and save element after each stage. The scene's m_iCurState is the thread
// through the tests: 0 until the puzzle starts, 1 while it runs, 2 once solved, 3 after the key is
// taken. The fixture's helpers build on each other, Enter, then PullDagger, then StartPuzzle, and
// each begins with a new game, so a loop can call one per case. Recorded sounds and the hint text
// are state shared by a whole test, so the helpers clear them to make later counts start from
// nothing.
constexpr TGameState kMill = 21;
constexpr TGameState kMapPuzzle = 22;
constexpr const char* kTask = "Return items to correct places.";
constexpr const char* kMapMessage = "Why did villain need a map? It looks strange.";
constexpr const char* kKnife = "screen\\screen_08_p1\\knife.xml";
constexpr const char* kFin = "screen\\screen_08_p1\\fin.xml";
constexpr const char* kFadeOut = "screen\\fadeinfadeout\\fadeout_animation.xml";
// Indexed from zero while pictures count from one, so picture k belongs to kBuildings[k - 1]:
// picture 4 names "Toy Shop".
const std::vector<std::string> kBuildings{"Ferris's Clockworks", "Town Mill",    "Irishman House", "Toy Shop",
                                          "Confectionery",       "Town Council", "Mansion"};

// The zero is fixed text, not padding: 3 gives "p1_item_03", but 10 would give "p1_item_010". It
// fits the seven pictures used here.
std::string Picture(int k)
{
    return "p1_item_0" + std::to_string(k);
}

// Unlike the picture names this one has no zero: 3 gives "Target_3".
std::string Place(int k)
{
    return "Target_" + std::to_string(k);
}

std::string PictureAnimation(int k)
{
    return "screen\\screen_08_p1\\item_0" + std::to_string(k) + ".xml";
}

// The base class is bound to the scene type and to state 22, and Scene() hands out that scene. A
// fatal assertion inside a helper leaves just that helper, so the nested ones ask HasFatalFailure
// before they go on.
class MapPuzzle : public ScreenWalk<TScreen_08P1, kMapPuzzle> {
protected:
    // A new game entered straight into the puzzle screen and faded in.
    void Enter()
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->SetState(kMapPuzzle, false);
        ASSERT_EQ(GameApp::GetState(), kMapPuzzle);
        Play("wait anim screen\\fadeinfadeout\\fadein_animation.xml\n");
        // Sounds from the new game and the fade are dropped here, so the counts in a test cover
        // what the test itself does.
        m_pSounds->m_Calls.clear();
    }
    // The dagger clicked and its animation over: the start is pending.
    void PullDagger()
    {
        // Goes on until the dagger's animation has ended, because the two-second delay is counted
        // from that end and not from the click.
        Enter();
        ASSERT_FALSE(HasFatalFailure());
        Play(std::string("click Target_knife\nwait anim ") + kKnife + "\n");
    }
    // The puzzle running.
    void StartPuzzle()
    {
        PullDagger();
        ASSERT_FALSE(HasFatalFailure());
        // The delay is 2.0 s; the extra 0.1 s carries the clock past it, so the next line can
        // demand state 1.
        AdvanceGameTime(2.1);
        ASSERT_EQ(Scene().m_iCurState, 1);
        // Without these two clears the dagger's pick-up click would stay in the sound record and
        // the map message in the hint box, and a wrong placement could not be told by an empty
        // Message().
        m_pSounds->m_Calls.clear();
        m_app->m_HintWindow.HintBoxText.clear();
    }
    void Carry(int picture, int place) { Play("carry " + Picture(picture) + " to " + Place(place) + "\n"); }
    // Restarts the skip under the puzzle's own callback name with an elapsed time one second past
    // the recharge time, so a single frame is enough to find it charged and no test has to wait it
    // out.
    void ChargeSkip()
    {
        m_app->m_HintManager.StartSkipMode("p_08P1_skip", GameApp::GetSkipRechargeTime() + 1.0);
        Step(1);
        ASSERT_TRUE(m_app->m_HintManager.IsSkipCharged());
    }
    void PressHintButton() { Click("GAMEMENU_R_HINTSKIP_button"); }
    // A solve may play any of the three sounds, so the sum is compared: one solve gives 1
    // whichever was chosen, a repeated solve would give more.
    int Successes() const
    {
        return CountPlayed("SE_SUCCESS1") + CountPlayed("SE_SUCCESS2") + CountPlayed("SE_SUCCESS3");
    }
    // Each entry becomes name and cursor kind, such as "Target_Back:5", in the scene's own order.
    // Comparing the whole list therefore also catches duplicates, leftovers and a changed order.
    std::vector<std::string> Targets()
    {
        std::vector<std::string> names;
        for (const t_target_object& target : Scene().m_TargetObjects)
            names.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
        return names;
    }
    // Entries that are not visible are left out, so the size is the number of pictures still to be
    // placed. An entry reads like "p1_item_01>Target_1:15": picture, its place, cursor kind.
    std::vector<std::string> OpenUsables()
    {
        std::vector<std::string> names;
        for (const t_usable_object& usable : Scene().m_UsableObjects)
            if (usable.bVisible)
                names.push_back(usable.widgetName + ">" + usable.onWidgetName + ":" +
                                std::to_string(usable.cursor_kind));
        return names;
    }
    TiXmlElement* Inner() { return SavedElement("Screen_08P1State", "Screen_08P1State"); }
    // Saved now, the element changed by `edit`, the game reset and loaded
    // from the text: the puzzle screen entered again, no frame played yet.
    void SaveEditAndLoad(const std::function<void(TiXmlElement&)>& edit = nullptr)
    {
        // With no edit the element is loaded just as it was saved. Since no frame has run on
        // return, a caller can look at the loaded values before the scene's update changes them.
        SaveEditAndReload("Screen_08P1State", "Screen_08P1State", edit);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(GameApp::GetState(), kMapPuzzle);
    }
    // The dagger taken from the map (the pick-up's click sound) so far.
    int DaggersTaken() const { return CountPlayed("SE_CLICK_PICKABLE"); }
};

// --- The dagger and the start ----------------------------------------------------------

TEST_F(MapPuzzle, TheDaggerFliesIntoTheBarAndThePuzzleStartsTwoSecondsLater)
{
    Enter();
    TScreen_08P1& scene = Scene();
    EXPECT_EQ(Targets(), (std::vector<std::string>{"Target_Back:5", "Target_knife:1"}));
    EXPECT_EQ(Message(), kMapMessage);
    EXPECT_EQ(Music(), 5);
    EXPECT_EQ(Ambience(), 1);
    EXPECT_EQ(Task(), "");
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
    for (int k = 1; k <= 7; ++k)
        EXPECT_FALSE(Visible(Place(k).c_str())) << k;

    Click("Target_knife");
    EXPECT_TRUE(Playing(kKnife));
    // The zone goes at the click, not at the end of the animation, so a second click cannot send
    // the dagger off again.
    EXPECT_FALSE(scene.IsTarget("Target_knife"));
    EXPECT_FALSE(m_app->m_Inventory.HasItem("inventory_dagger"));
    // Zero means that no start is pending. It stays so while the dagger moves and becomes a time
    // when the animation ends.
    EXPECT_EQ(scene.m_fStartGameTime, 0.0f);
    Play(std::string("wait anim ") + kKnife + "\n");
    // Taken at once: into the bar, the pickable gone with its sparkle.
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_dagger"));
    EXPECT_FALSE(IsPickable("p1_knife"));
    EXPECT_FALSE(Visible("Particle_knife"));
    // The field holds the game time at which the puzzle starts, not a countdown. The tolerance
    // leaves room for the frame in which the end was noticed.
    EXPECT_NEAR(scene.m_fStartGameTime, hxGameTime() + 2.0, 0.02);
    EXPECT_EQ(scene.m_iCurState, 0);

    // Two steps enclose the delay: at 1.9 s nothing may have happened, at 2.1 s the start must
    // have run.
    AdvanceGameTime(1.9);
    EXPECT_EQ(scene.m_iCurState, 0);
    EXPECT_EQ(Task(), "");
    AdvanceGameTime(0.2);
    EXPECT_EQ(scene.m_iCurState, 1);
    EXPECT_EQ(scene.m_fStartGameTime, 0.0f);
    EXPECT_EQ(Task(), kTask);
    EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_EQ(m_app->m_HintManager.m_CallBackName, "p_08P1_skip");
    // The expected lists are built in order of picture number. The dagger's zone is missing from
    // them and the way back stays in front of the seven places.
    std::vector<std::string> usables;
    std::vector<std::string> targets{"Target_Back:5"};
    for (int k = 1; k <= 7; ++k) {
        usables.push_back(Picture(k) + ">" + Place(k) + ":15");
        targets.push_back(Place(k) + ":2");
        EXPECT_TRUE(Visible(Place(k).c_str())) << k;
    }
    EXPECT_EQ(OpenUsables(), usables);
    EXPECT_EQ(Targets(), targets);
    // The start runs once.
    AdvanceGameTime(3.0);
    EXPECT_EQ(Targets(), targets);
}

// --- The pictures -----------------------------------------------------------------------

TEST_F(MapPuzzle, APictureOnItsOwnPlaceCountsAndNamesItsBuildingAnotherPlaceDoesNothing)
{
    // Three matching pairs, with the first and last picture among them, and three mismatches, two
    // of them on a neighbouring number.
    const struct {
        int picture;
        int place;
    } cases[] = {{1, 1}, {4, 4}, {7, 7}, {3, 5}, {1, 2}, {7, 6}};
    for (const auto& c : cases) {
        const bool right = c.picture == c.place;
        SCOPED_TRACE(Picture(c.picture) + " on " + Place(c.place));
        StartPuzzle();
        Carry(c.picture, c.place);
        EXPECT_EQ(Scene().m_iItemPlaced, right ? 1 : 0);
        EXPECT_EQ(CountPlayed("SE_s8p1_item"), right ? 1 : 0);
        EXPECT_EQ(Playing(PictureAnimation(c.picture)), right);
        // StartPuzzle emptied the hint box, so after a wrong place the text must still be empty,
        // while a right one for picture 1 shows kBuildings[0].
        EXPECT_EQ(Message(), right ? kBuildings[static_cast<size_t>(c.picture - 1)] : "");
        EXPECT_EQ(Scene().IsTarget(Place(c.place)), !right);
        EXPECT_EQ(Visible(Picture(c.picture).c_str()), !right);
        EXPECT_EQ(OpenUsables().size(), right ? 6u : 7u);
        EXPECT_EQ(Scene().m_iCurState, 1);
        if (right) {
            EXPECT_EQ(Carried(), "");
        }
        // Empties the cursor, so a picture still held after a wrong place does not reach into the
        // next case's new game.
        m_app->m_Cursor.AttachItem(nullptr, 0, true);
    }
}

// Both ways to the end are checked against the same final state; the differences are the placing
// sounds, the no-skip achievement count and the pictures left loose.
TEST_F(MapPuzzle, TheSeventhPictureOrASkipSolvesOnceWithTheKeyOnTheMap)
{
    for (const bool skipped : {false, true}) {
        SCOPED_TRACE(skipped ? "skipped after four" : "all seven placed");
        StartPuzzle();
        const int noSkip = m_app->m_iAchievementMGNoSkip;
        std::vector<std::string> named;
        // The pictures go down out of order, which shows that their number counts and not their
        // sequence.
        for (const int k : {5, 2, 7, 1}) {
            Carry(k, k);
            named.push_back(Message());
        }
        if (skipped) {
            ChargeSkip();
            PressHintButton();
        } else {
            for (const int k : {3, 6}) {
                Carry(k, k);
                named.push_back(Message());
            }
            // Six placed is not enough; the change to state 2 must come with the seventh.
            EXPECT_EQ(Scene().m_iCurState, 1);
            Carry(4, 4);
            named.push_back(Message());
            // The names follow the order of placing, 5, 2, 7, 1, 3, 6, 4, each index being one
            // less than the picture number.
            EXPECT_EQ(named, (std::vector<std::string>{kBuildings[4], kBuildings[1], kBuildings[6], kBuildings[0],
                                                       kBuildings[2], kBuildings[5], kBuildings[3]}));
        }
        TScreen_08P1& scene = Scene();
        // A skip after four sets the count to the full seven, although the placing sound below is
        // heard just four times, once for each picture carried.
        EXPECT_EQ(scene.m_iItemPlaced, 7);
        EXPECT_EQ(scene.m_iCurState, 2);
        EXPECT_EQ(CountPlayed("SE_s8p1_item"), skipped ? 4 : 7);
        EXPECT_TRUE(Playing(kFin));
        EXPECT_EQ(Successes(), 1);
        EXPECT_EQ(Task(), "");
        EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
        EXPECT_TRUE(OpenUsables().empty());
        EXPECT_EQ(Targets(), std::vector<std::string>{"Target_Back:5"});
        EXPECT_EQ(Carried(), "");
        EXPECT_TRUE(IsPickable("p1_key"));
        EXPECT_TRUE(Visible("p1_key"));
        // The count read before the solve goes up by one when all pictures were placed by hand and
        // stays as it was after a skip.
        EXPECT_EQ(m_app->m_iAchievementMGNoSkip, skipped ? noSkip : noSkip + 1);
        for (int k = 1; k <= 7; ++k)
            EXPECT_FALSE(Visible(Place(k).c_str())) << k;
        // A picture still loose after a skip is no usable any more and
        // fades with the end.
        if (skipped) {
            // Picture 3 is not among the four placed before the skip, so it is still on the map
            // here.
            Play(std::string("wait anim ") + kFin + "\n");
            EXPECT_EQ(Property(Picture(3), "OnClickCallback"), "");
            EXPECT_EQ(Property(Picture(3), "IgnoreMouseClicks"), "1");
        }
    }
}

// Pressing the button once more in state 3 must leave sounds, state and achievements as they were.
TEST_F(MapPuzzle, ASecondPressAfterTheSkipIsAHintNotASecondSolve)
{
    StartPuzzle();
    ChargeSkip();
    PressHintButton();
    ASSERT_EQ(Scene().m_iCurState, 2);
    Play(std::string("wait anim ") + kFin + "\nclick p1_key\n");
    ASSERT_EQ(Scene().m_iCurState, 3);
    // Stay: the return would leave the screen.
    Scene().m_fLeaveTime = 0.0f;
    // Clearing drops the first solve's success sound, so the zero expected below speaks for the
    // second press alone.
    m_pSounds->m_Calls.clear();
    // Starting from 2 shows a change in either direction: a second solve counted as a win or as a
    // skip would move it away from 2.
    m_app->m_iAchievementMGThreeInRow = 2;
    const int pending = Scene().m_iAchievementBits;
    // The full recharge time goes by first, so a press without effect cannot be put down to a skip
    // that was not yet charged.
    AdvanceGameTime(GameApp::GetSkipRechargeTime() + 1.0);
    PressHintButton();
    Step(5);
    EXPECT_EQ(Successes(), 0);
    EXPECT_FALSE(Playing(kFin));
    EXPECT_EQ(Scene().m_iCurState, 3);
    EXPECT_EQ(m_app->m_iAchievementMGThreeInRow, 2);
    EXPECT_EQ(Scene().m_iAchievementBits, pending);
    EXPECT_FALSE(m_app->m_HintManager.m_bSkipMode);
}

// --- The key and the ways back ----------------------------------------------------------

TEST_F(MapPuzzle, TheKeyReturnsToTheMillAfterTwoSecondsAndAScreenReenteredAfterwardsStays)
{
    StartPuzzle();
    ChargeSkip();
    PressHintButton();
    Play("click p1_key\n");
    EXPECT_EQ(Scene().m_iCurState, 3);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_watermill_key"));
    // Encloses the two-second return: no fade-out at 1.9 s, a running one at 2.1 s.
    AdvanceGameTime(1.9);
    EXPECT_EQ(GameApp::GetState(), kMapPuzzle);
    EXPECT_FALSE(Playing(kFadeOut));
    AdvanceGameTime(0.2);
    EXPECT_TRUE(Playing(kFadeOut));
    Play("wait state 21\nwait anim screen\\fadeinfadeout\\fadein_animation.xml\n");
    // The mill no longer shows the way here.
    EXPECT_FALSE(Visible("Target_p1"));

    // Emptied so that the map message expected below must come from entering the screen again.
    m_app->m_HintWindow.HintBoxText.clear();
    m_app->SetState(kMapPuzzle, false);
    Play("wait anim screen\\fadeinfadeout\\fadein_animation.xml\n");
    EXPECT_EQ(Message(), kMapMessage);
    // Five seconds is well beyond the two-second return, so a leave time left over from the first
    // visit would show as a change of state.
    AdvanceGameTime(5.0);
    EXPECT_EQ(GameApp::GetState(), kMapPuzzle);
    EXPECT_EQ(Scene().m_iCurState, 3);
    EXPECT_EQ(Task(), "");
    EXPECT_FALSE(Visible("p1_key"));
    for (int k = 1; k <= 7; ++k)
        EXPECT_FALSE(Visible(Place(k).c_str())) << k;
}

// Leaving is refused while the cursor holds a picture; once it is empty, the same click works and
// stores how long the skip has been charging.
TEST_F(MapPuzzle, TheBackZoneWaitsWhileAPictureIsHeldAndKeepsTheSkipTime)
{
    StartPuzzle();
    AdvanceGameTime(3.0);
    Click(Picture(2));
    ASSERT_EQ(Carried(), Picture(2));
    Click("Target_Back");
    // A hundred frames give a wrongly accepted click time to show its fade-out.
    Step(100);
    EXPECT_EQ(GameApp::GetState(), kMapPuzzle);
    EXPECT_FALSE(Playing(kFadeOut));
    EXPECT_EQ(Scene().m_iItemPlaced, 0);
    m_app->m_Cursor.AttachItem(nullptr, 0, true);
    Step(50);
    // Read just before leaving. The click and the fade still take some time, so the stored value
    // may be larger, but by less than a second.
    const double elapsed = m_app->m_HintManager.GetSkipElapsed();
    Play("click Target_Back\nwait state 21\n");
    EXPECT_GE(Scene().m_fSkipPassedTime, static_cast<float>(elapsed));
    EXPECT_LT(Scene().m_fSkipPassedTime, static_cast<float>(elapsed) + 1.0f);
}

TEST_F(MapPuzzle, ASkipTimeOf12Point7IsSavedAs12AndComesBackAs12)
{
    StartPuzzle();
    // Brings the elapsed time to 12.65 s; the click and the way out add a little more. The two
    // asserts below hold it between 12.6 and 13.0, where cutting off gives 12 but rounding would
    // give 13, so the saved "12" proves the cut.
    AdvanceGameTime(12.65 - m_app->m_HintManager.GetSkipElapsed());
    Play("click Target_Back\nwait state 21\n");
    const float kept = Scene().m_fSkipPassedTime;
    ASSERT_GE(kept, 12.6f);
    ASSERT_LT(kept, 13.0f);
    const std::string path = m_home.String() + "/skip.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    EXPECT_STREQ(Inner()->Attribute("m_fSkipPassedTime"), "12");
    // The reset removes the value in memory, so the 12.0 found afterwards must come from the saved
    // text.
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    m_app->SetState(kMapPuzzle, false);
    EXPECT_FLOAT_EQ(Scene().m_fSkipPassedTime, 12.0f);
    EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
    // The skip goes on charging from the restored 12 s instead of starting again at zero.
    EXPECT_NEAR(m_app->m_HintManager.GetSkipElapsed(), 12.0, 0.05);
}

// --- Save and load ------------------------------------------------------------------------

TEST_F(MapPuzzle, TheSaveElementKeepsItsOrderAndThePlacedPictures)
{
    StartPuzzle();
    Carry(2, 2);
    Carry(6, 6);
    // Picture 6 is saved after its animation has finished, so the load has to bring back a picture
    // in its final place.
    Play(std::string("wait anim ") + PictureAnimation(6) + "\n");
    SaveEditAndLoad();
    const TiXmlElement* inner = Inner();
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + " ";
    // Cuts the list just before the first achievement attribute, so the order is checked for the
    // scene's leading attributes and not for what follows. Were that attribute missing, the whole
    // text with its trailing space would be compared and the test would fail.
    EXPECT_EQ(attributes.substr(0, attributes.find(" m_fAchievementTimeGameStart")),
              "version m_fSkipPassedTime m_fStartGameTime m_iItemPlaced");
    // The puzzle already runs, so no start is pending and zero is written.
    EXPECT_STREQ(inner->Attribute("m_fStartGameTime"), "0");
    EXPECT_STREQ(inner->Attribute("m_iItemPlaced"), "2");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children, "knife item_01 item_02 item_03 item_04 item_05 item_06 item_07 fin HiddenObjectGame ");
    // Back with two placed, five to go, the puzzle running.
    Step(60);
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_EQ(Scene().m_iItemPlaced, 2);
    EXPECT_EQ(OpenUsables().size(), 5u);
    EXPECT_TRUE(m_app->m_HintManager.m_bSkipMode);
    EXPECT_EQ(Task(), kTask);
    EXPECT_FALSE(Visible(Picture(2).c_str()));
    EXPECT_FALSE(Visible(Place(6).c_str()));
    // The remaining five complete the count of two from the save, which shows that the loaded
    // count and the loaded usables fit together.
    for (const int k : {1, 3, 4, 5, 7})
        Carry(k, k);
    EXPECT_EQ(Scene().m_iCurState, 2);
    EXPECT_EQ(Scene().m_iItemPlaced, 7);
}

// A start pending at a save survives the load with its whole seconds left,
// at least one; one saved while the dagger still moves comes from the
// dagger's own end, once.
TEST_F(MapPuzzle, APendingStartSurvivesASaveAndStartsOnce)
{
    // With a delay of 2.0 s, a save after 0.4 s has 1.6 s left, cut to "1". After 1.6 s just 0.4 s
    // is left, which would be cut to 0 and read as no start, so it is raised to "1". During the
    // dagger nothing is pending yet and "0" is right.
    const struct {
        const char* name;
        double after;  // seconds after the dagger's end; < 0: during it
        const char* saved;
        double startsAfter;  // seconds after the load
    } cases[] = {
        {"0.4 s after the dagger", 0.4, "1", 1.0},
        {"1.6 s after the dagger", 1.6, "1", 1.0},
        {"during the dagger", -1.0, "0", -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Click("Target_knife");
        if (c.after >= 0.0) {
            Play(std::string("wait anim ") + kKnife + "\n");
            AdvanceGameTime(c.after);
        } else {
            Step(20);
            ASSERT_TRUE(Playing(kKnife));
        }
        ASSERT_EQ(Scene().m_iCurState, 0);
        // The callback changes nothing; it is used to look at the attribute between the save and
        // the load.
        SaveEditAndLoad([&c](TiXmlElement& inner) { EXPECT_STREQ(inner.Attribute("m_fStartGameTime"), c.saved); });
        if (c.startsAfter > 0.0) {
            // For a saved "1" the clock stands at 0.9 s and then at 1.1 s after the load, on
            // either side of the restored start.
            AdvanceGameTime(c.startsAfter - 0.1);
            EXPECT_EQ(Scene().m_iCurState, 0);
            AdvanceGameTime(0.2);
            EXPECT_EQ(Scene().m_iCurState, 1);
        } else {
            // The dagger's animation resumes after the load, and its end sets the usual two-second
            // delay, as in a game without a save.
            EXPECT_TRUE(Playing(kKnife));
            EXPECT_EQ(Scene().m_fStartGameTime, 0.0f);
            Play(std::string("wait anim ") + kKnife + "\n");
            EXPECT_EQ(Scene().m_iCurState, 0);
            AdvanceGameTime(2.1);
            EXPECT_EQ(Scene().m_iCurState, 1);
        }
        EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_dagger"));
        // The sound count runs on from Enter through the load, so a dagger taken once before the
        // save and again after it would give 2.
        EXPECT_EQ(DaggersTaken(), 1);
        EXPECT_EQ(OpenUsables().size(), 7u);
    }
}

// Crafted elements: the start no further than the dagger's delay, the count
// within the seven pictures, and a pulled dagger without a pending start
// starts the puzzle rather than never.
TEST_F(MapPuzzle, CraftedValuesAreClampedAndAPulledDaggerAlwaysLeadsToTheStart)
{
    // The first three cases save with the dagger pulled and the start pending; the last two save a
    // running puzzle. For instance, 600 s comes back as at most 2.0 s, a count of 99 as 7 and a
    // count of -3 as 0.
    const struct {
        const char* name;
        const char* attribute;
        const char* value;
        double startsWithin;  // seconds after the load; < 0: keeps running
        int placed;
    } cases[] = {
        {"start far ahead", "m_fStartGameTime", "600", 2.1, 0},
        {"start written as none", "m_fStartGameTime", "0", 0.05, 0},
        {"start negative", "m_fStartGameTime", "-5", 0.05, 0},
        {"count beyond seven", "m_iItemPlaced", "99", -1.0, 7},
        {"count negative", "m_iItemPlaced", "-3", -1.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.startsWithin > 0.0)
            PullDagger();
        else
            StartPuzzle();
        SaveEditAndLoad([&c](TiXmlElement& inner) { inner.SetAttribute(c.attribute, c.value); });
        EXPECT_EQ(Scene().m_iItemPlaced, c.placed);
        if (c.startsWithin > 0.0) {
            // The small allowance covers the rounding of a float time against the clock.
            EXPECT_LE(Scene().m_fStartGameTime, hxGameTime() + 2.0 + 1e-3);
            EXPECT_EQ(Scene().m_iCurState, 0);
            AdvanceGameTime(c.startsWithin);
            EXPECT_EQ(Scene().m_iCurState, 1);
            EXPECT_EQ(OpenUsables().size(), 7u);
        } else {
            // Even a count brought in as 7 does not solve the puzzle by itself: state 1 holds
            // through a second of play.
            AdvanceGameTime(1.0);
            EXPECT_EQ(Scene().m_iCurState, 1);
        }
    }
}

// --- Hint and work ---------------------------------------------------------------------------

TEST_F(MapPuzzle, TheHintAndTheWorkFollowTheStages)
{
    // The cases are stages of one game and not independent: each one's steps go on from where the
    // case before left the scene, so their order matters.
    const struct {
        const char* name;
        std::string steps;
        bool charge;
        const char* pointed;  // null: no pointer
        bool work;
    } cases[] = {
        {"the dagger in the map", "", true, "Target_knife", true},
        {"the dagger moving", "click Target_knife\n", true, "Target_knife", true},
        {"the puzzle running", std::string("wait anim ") + kKnife + "\nwait 3 s\n", true, nullptr, true},
        {"solved", "", true, "p1_key", true},
        {"the key taken", "click p1_key\n", false, nullptr, false},
    };
    Enter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The view compares the text, where comparing the two pointers would not be reliable.
        if (std::string_view(c.name) == "solved") {
            Step(300);
            ChargeSkip();
            PressHintButton();
        }
        Play(c.steps);
        ExpectHint(c.charge, c.pointed, nullptr);
        // The list is passed through the search so that a scene is asked once: the first call
        // enters 1081 even when there is no work, and the second finds it there and answers false,
        // which keeps scenes that lead to each other from asking without end.
        std::vector<int> visited;
        EXPECT_EQ(Scene().HasSomethingToDo(visited, 3), c.work);
        EXPECT_EQ(visited, std::vector<int>{1081});
        EXPECT_FALSE(Scene().HasSomethingToDo(visited, 3));
    }
    // Listed first, then the mill's walk.
    std::vector<int> fromHere;
    Scene().CollectReachableScenes(fromHere);
    std::vector<int> fromMill;
    Other(kMill).CollectReachableScenes(fromMill);
    ASSERT_FALSE(fromHere.empty());
    EXPECT_EQ(fromHere.front(), 1081);
    // After the scene's own entry the list must equal the walk started at the mill, element for
    // element.
    EXPECT_EQ(std::vector<int>(fromHere.begin() + 1, fromHere.end()), fromMill);
    // With 1081 already listed, the walk stops at once: nothing is added, not even the mill's
    // scenes.
    std::vector<int> listed{1081};
    Scene().CollectReachableScenes(listed);
    EXPECT_EQ(listed, std::vector<int>{1081});
}

} // namespace
} // namespace SceneTest
