// Scene 17, the kitchen, on the whole demo data through the window system:
// the entry's lists, close-up 2's first look, the ladle and its highlight,
// the three stirs, the wet paper and the clothespin, the flaps, the drying
// whichever end comes last, the dried paper taken, the way back, the hint,
// the work query and the save element (flaps by their flags, untrusted
// counts and missing flaps).

#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "game/Menu.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/Screen_17.h"

namespace SceneTest {
namespace Screen17Cases {

constexpr TGameState kKitchen = 38;
constexpr TGameState kCaptiveRoom = 32;
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kZoom2 = "screen\\screen_17\\zoom_2\\";
constexpr const char* kFirstLook = "I see a part of scheme in the hot soup.";
// "Color" "0" and "0xFFffFFff" as the widget gives them back.
constexpr const char* kDark = "0x00000000";
constexpr const char* kLit = "0xffffffff";
constexpr const char* kDryIt = "I need to dry paper somehow.";

std::string Anim(const std::string& name)
{
    return std::string(kZoom2) + name + ".xml";
}

class Kitchen : public ScreenWalk<TScreen_17, kKitchen> {
public:
    void Enter()
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->SetState(kKitchen, false);
        ASSERT_EQ(GameApp::GetState(), kKitchen);
        Play(kFadeIn);
    }
    // Close-up 2 opened with its first look already seen.
    void Open2()
    {
        Scene().m_bZ2AfterStartPlayed = true;
        Play("click Target_zoom_2\nwait 1 s\n");
    }
    void Stirs(int n)
    {
        std::string steps = "click z2_ladle\n";
        for (int i = 0; i < n; ++i)
            steps += "click z2_Target_pan\n";
        Play(steps);
    }
    void Flaps(const std::vector<int>& flaps)
    {
        std::string steps;
        for (int n : flaps)
            steps += "click z2_Target_flap" + std::to_string(n) + "\n";
        Play(steps);
    }
    std::string Flags()
    {
        std::string flags;
        for (bool closed : Scene().m_bZ2Flap)
            flags += closed ? '1' : '0';
        return flags;
    }
    int CountPickables(const std::string& widget)
    {
        return static_cast<int>(std::count_if(Scene().m_PickableObjects.begin(), Scene().m_PickableObjects.end(),
                                              [&](const t_pickable_object& p) { return p.widgetName == widget; }));
    }
    std::string Held() { return Scene().Held(); }
    float Top(const std::string& widget)
    {
        hxWidget* found = Find(widget.c_str());
        return found != nullptr ? found->GetFloat("Top") : -1.0f;
    }
    std::string Highlight() { return Property("z2_ladle_sh", "Color"); }
    void LeaveAndReturn()
    {
        m_app->SetState(kCaptiveRoom, false);
        m_app->SetState(kKitchen, false);
        Play(kFadeIn);
    }
    // The saved document as text, with `from` replaced by `to`, loaded back.
    void LoadEdited(const std::string& from, const std::string& to)
    {
        ASSERT_NO_FATAL_FAILURE(ReloadEdited(from, to));
        Play(kFadeIn);
    }
};

// --- Entering -------------------------------------------------------------------------------

TEST_F(Kitchen, TheEntryListsItsTargetsInOrderLoopsTheFogAndBuildsTwoTrailersItNeverStarts)
{
    NewGame();
    const size_t tracks = Tracks().size();
    m_app->SetState(kKitchen, false);
    Play(kFadeIn);
    std::vector<std::string> targets;
    for (const t_target_object& target : Scene().m_TargetObjects)
        targets.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
    const std::vector<std::string> expected = {
        "Target_Back:5",          "Target_zoom_1:14",       "Target_zoom_2:14",    "Target_zoom_3:14",
        "z2_ladle:15",            "z2_Target_pan:2",        "z2_Target_clothespin:2", "z2_Target_flap1:2",
        "z2_Target_flap2:2",      "z2_Target_flap3:2",
    };
    EXPECT_EQ(targets, expected);
    EXPECT_TRUE(Scene().m_PickableObjects.empty());
    EXPECT_EQ(Flags(), "111");
    EXPECT_TRUE(Playing(Anim("z2_loop_fog")));
    EXPECT_EQ(Ambience(), 3);
    EXPECT_EQ(Tracks().size(), tracks) << "no music of its own";
    EXPECT_EQ(Task(), "");
    const std::vector<std::string> callbacks = hxRegisterCallback::RegisteredNames();
    for (const char* name : {"TrailerSkipBtn1171", "TrailerSkipBtn1172", "S17_ZOOM1_CLOSE", "S17_ZOOM2_CLOSE",
                             "S17_ZOOM3_CLOSE"})
        EXPECT_NE(std::find(callbacks.begin(), callbacks.end(), name), callbacks.end()) << name;
    EXPECT_FALSE(Playing("screen\\Trailer_17_1\\start.xml"));
    EXPECT_FALSE(Playing("screen\\Trailer_17_Isadel_2\\start.xml"));
    // Close-ups 1 and 3 are views: they open and close, nothing more.
    for (int k : {1, 3}) {
        const std::string n = std::to_string(k);
        Play("click Target_zoom_" + n + "\nwait 1 s\nexpect Screen_17.m_bZoom" + n + " == 1\nclose-zoom\nwait 1 s\n");
        EXPECT_FALSE(Scene().IsZoomOpen(k));
    }
}

TEST_F(Kitchen, CloseUp2sFirstOpeningShowsTheSchemeOnceAndAReopeningOnEntryDoesNotReplayIt)
{
    Enter();
    Play("click Target_zoom_2\n");
    EXPECT_TRUE(Scene().m_bZ2AfterStartPlayed);
    EXPECT_TRUE(Playing(Anim("z2_after_start")));
    Play("wait anim " + Anim("z2_after_start") + "\n");
    EXPECT_EQ(Message(), kFirstLook);
    ClearHint();
    Play("close-zoom\nwait 1 s\nclick Target_zoom_2\nwait 1 s\n");
    EXPECT_FALSE(Playing(Anim("z2_after_start")));
    EXPECT_EQ(Message(), "");
    // Left open: the entry reopens it without the look.
    LeaveAndReturn();
    EXPECT_TRUE(Scene().m_bZoom2);
    EXPECT_FALSE(Playing(Anim("z2_after_start")));
    EXPECT_EQ(Message(), "");
    Play("close-zoom\nwait 1 s\n");
}

// --- The ladle and the soup --------------------------------------------------------------------

TEST_F(Kitchen, ThreeStirsSpeakInOrderThenTheLadleGoesBackThePanFallsSilentAndThePaperTakesClicks)
{
    Enter();
    Open2();
    hxWidget* ladle = Find("z2_ladle");
    ASSERT_NE(ladle, nullptr);
    const float left = ladle->GetFloat("Left");
    const float top = ladle->GetFloat("Top");
    Play("click z2_ladle\n");
    EXPECT_EQ(Held(), "z2_ladle");
    struct Stir {
        const char* message;
        const char* held;
        bool panTarget;
    } const stirs[] = {
        {"Ugh! I don't need onion.", "z2_ladle", true},
        {"Brannoc doesn't know how to cook!", "z2_ladle", true},
        {"Here it's! But it's so wet that I can see nothing on this scheme.", "", false},
    };
    int count = 0;
    for (const Stir& stir : stirs) {
        ++count;
        SCOPED_TRACE(count);
        Play("click z2_Target_pan\n");
        EXPECT_EQ(Scene().m_iLadleUsed, count);
        EXPECT_TRUE(Playing(Anim("z2_ladle_" + std::to_string(count))));
        EXPECT_EQ(Message(), stir.message);
        // The use counts: the ladle stays held until the third.
        Play("wait 1 s\n");
        EXPECT_EQ(Held(), stir.held);
        EXPECT_EQ(Scene().IsTarget("z2_Target_pan"), stir.panTarget);
        EXPECT_EQ(TargetKind("z2_paper_1"), stir.panTarget ? -1 : 15);
    }
    EXPECT_FLOAT_EQ(ladle->GetFloat("Left"), left);
    EXPECT_FLOAT_EQ(ladle->GetFloat("Top"), top);
    const std::string dark = Highlight();
    EXPECT_EQ(dark, kDark);
    // The ladle on the pan once more: nothing.
    ClearHint();
    Play("click z2_ladle\nclick z2_Target_pan\nwait 1 s\n");
    EXPECT_EQ(Scene().m_iLadleUsed, 3);
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(Highlight(), dark);
    Play("click z2_paper_1\n");
    EXPECT_TRUE(Scene().m_bPaperClicked);
    EXPECT_TRUE(Playing(Anim("z2_note")));
    EXPECT_FALSE(Scene().IsTarget("z2_paper_1"));
}

TEST_F(Kitchen, TheHighlightLightsInTheOpenCloseUpAndGoesWhileTheLadleIsCarriedOrTheStirsAreDone)
{
    Enter();
    // Closed close-up 2 leaves the colour as the data has it.
    const std::string unlit = Highlight();
    Play("wait 1 s\n");
    EXPECT_EQ(Highlight(), unlit);
    Open2();
    const std::string lit = Highlight();
    EXPECT_EQ(lit, kLit);
    EXPECT_NE(lit, unlit);
    Play("click z2_ladle\nwait 1 s\n");
    const std::string dark = Highlight();
    EXPECT_EQ(dark, kDark);
    // Dropped without a use: lit again.
    m_app->m_Cursor.AttachItem(nullptr, 0, true);
    Play("wait 1 s\n");
    EXPECT_EQ(Highlight(), lit);
    Stirs(3);
    Play("wait 1 s\n");
    EXPECT_EQ(Held(), "");
    EXPECT_EQ(Highlight(), dark);
    // Done stirring, the highlight stays dark whatever else.
    Play("close-zoom\nwait 1 s\nclick Target_zoom_2\nwait 1 s\n");
    EXPECT_EQ(Highlight(), dark);
}

TEST_F(Kitchen, ThePanEmptyHandedShowsTheEmptyMessageAndWithAnotherItemDoesNothing)
{
    Enter();
    Open2();
    m_app->m_HintWindow.HintBoxText = "before";
    m_app->m_HintWindow.bHintBoxVisible = true;
    Play("click z2_Target_pan\n");
    EXPECT_FALSE(m_app->m_HintWindow.bHintBoxVisible);
    Give("inventory_arrow");
    Play("use inventory_arrow on z2_Target_pan\nwait 1 s\n");
    EXPECT_EQ(Scene().m_iLadleUsed, 0);
    EXPECT_FALSE(Playing(Anim("z2_ladle_1")));
    EXPECT_TRUE(Scene().IsTarget("z2_Target_pan"));
    // The ladle replaces whatever the pointer held.
    Play("click inventory_arrow\nclick z2_ladle\n");
    EXPECT_EQ(Held(), "z2_ladle");
}

TEST_F(Kitchen, TheClothespinSpeaksOnlyOnceThePaperIsOut)
{
    Enter();
    Open2();
    Play("click z2_Target_clothespin\n");
    EXPECT_TRUE(Playing(Anim("z2_click_clothespin")));
    EXPECT_EQ(Message(), "");
    Stirs(3);
    Play("wait 1 s\nclick z2_paper_1\nwait 1 s\nclick z2_Target_clothespin\n");
    EXPECT_TRUE(Playing(Anim("z2_click_clothespin")));
    EXPECT_EQ(Message(), kDryIt);
}

// --- The flaps ---------------------------------------------------------------------------------

TEST_F(Kitchen, FlapsOneAndTwoMoveFlapThreeWithThemAndAllOpenEndsThePuzzle)
{
    struct Case {
        std::vector<int> clicks;
        const char* flags;  // closed: 1, flap 1 first
        bool allOpen;
    } const cases[] = {
        {{3, 1, 2}, "000", true},
        {{1, 2, 3}, "000", true},
        {{3, 3}, "111", false},
        {{1}, "010", false},
        {{1, 2}, "001", false},
        {{2, 2}, "111", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Enter();
        Open2();
        Flaps(c.clicks);
        EXPECT_EQ(Flags(), c.flags);
        EXPECT_EQ(Playing(Anim("z2_flap_oll")), c.allOpen);
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(Scene().IsTarget("z2_Target_flap" + std::to_string(n)), !c.allOpen) << n;
        // Each flap sits where its last animation left it.
        Play("wait 1 s\n");
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(Top("z2_flap" + std::to_string(n)), c.flags[n - 1] == '1' ? 490.0f : 530.0f) << n;
    }
}

// The paper dries at whichever end comes last with both done; before the
// wet paper is out the flaps' end reveals nothing.
TEST_F(Kitchen, ThePaperDriesAtTheLastOfTheNoteAndTheFlapsAndIsListedOnce)
{
    struct Case {
        const char* name;
        bool flapsFirst;
    } const cases[] = {{"flaps, then the paper", true}, {"the paper, then the flaps", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Open2();
        Stirs(3);
        Play("wait 1 s\n");
        if (c.flapsFirst) {
            Flaps({1, 2, 3});
            Play("wait anim " + Anim("z2_flap_oll") + "\n");
            EXPECT_FALSE(Playing(Anim("z2_note_oll")));
            EXPECT_EQ(CountPickables("z2_paper_3"), 0);
            Play("click z2_paper_1\n");
        } else {
            Play("click z2_paper_1\nwait anim " + Anim("z2_note") + "\n");
            EXPECT_FALSE(Playing(Anim("z2_note_oll")));
            EXPECT_EQ(CountPickables("z2_paper_3"), 0);
            Flaps({1, 2, 3});
        }
        Play("wait anim " + Anim("z2_note") + "\nwait anim " + Anim("z2_flap_oll") + "\n");
        EXPECT_TRUE(Playing(Anim("z2_note_oll")));
        EXPECT_EQ(CountPickables("z2_paper_3"), 1);
        Play("wait anim " + Anim("z2_note_oll") + "\n");
        EXPECT_TRUE(IsPickable("z2_paper_3"));
        EXPECT_TRUE(Visible("z2_paper_3"));
    }
}

TEST_F(Kitchen, BothEndsWithEverythingDoneReplayTheDryingButListThePaperOnce)
{
    Enter();
    Open2();
    Stirs(3);
    Play("wait 1 s\n");
    // The paper and the flaps at once: both ends find both done.
    Play("click z2_paper_1\n");
    Flaps({3, 1, 2});
    Play("wait anim " + Anim("z2_note") + "\n");
    EXPECT_TRUE(Playing(Anim("z2_note_oll")));
    EXPECT_TRUE(Playing(Anim("z2_flap_oll")));
    Play("wait anim " + Anim("z2_flap_oll") + "\n");
    EXPECT_TRUE(Playing(Anim("z2_note_oll")));
    EXPECT_EQ(CountPickables("z2_paper_3"), 1);
}

// A paper dried after close-up 2 closed waits out of view.
TEST_F(Kitchen, ThePaperShowsAndHidesWithCloseUp2)
{
    Enter();
    Open2();
    Stirs(3);
    Play("wait 1 s\nclick z2_paper_1\n");
    Flaps({1, 2, 3});
    Play("close-zoom\nwait anim " + Anim("z2_flap_oll") + "\nwait anim " + Anim("z2_note_oll") + "\n");
    EXPECT_EQ(CountPickables("z2_paper_3"), 1);
    EXPECT_FALSE(Visible("z2_paper_3"));
    Play("click Target_zoom_2\nwait 1 s\n");
    EXPECT_TRUE(Visible("z2_paper_3"));
    Play("close-zoom\nwait 1 s\n");
    EXPECT_FALSE(Visible("z2_paper_3"));
}

TEST_F(Kitchen, TakingTheDriedPaperClosesCloseUp2ForGoodAndTheWayBackStillLeads)
{
    Enter();
    Open2();
    Stirs(3);
    Play("wait 1 s\nclick z2_paper_1\n");
    Flaps({1, 2, 3});
    Play("wait anim " + Anim("z2_flap_oll") + "\nwait anim " + Anim("z2_note_oll") + "\nclick z2_paper_3\n");
    EXPECT_TRUE(Scene().m_bZ2Paper3Taken);
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_2"));
    Play("wait Screen_17.m_bZoom2 == 0\nwait 2 s\n");
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_draught_part_01"));
    // Something held keeps the player here; empty-handed the way back leads.
    Give("inventory_arrow");
    Play("click inventory_arrow\nclick Target_Back\nwait 2 s\n");
    EXPECT_EQ(GameApp::GetState(), kKitchen);
    m_app->m_Cursor.AttachItem(nullptr, 0, true);
    Play("wait 1 s\nclick Target_Back\nwait state 32\n");
}

// --- Hints and work ----------------------------------------------------------------------------------

// The hint walks close-up 2's chain: from the room its entry (the charge
// kept); inside, the ladle dragged to the pan (the pan alone while the
// ladle is held), the wet paper, the first closed flap, then the dried
// paper. The paper taken, nothing is left: an open close-up closes and the
// hint goes to scene 11's last step without the charge.
TEST_F(Kitchen, TheHintWalksCloseUp2sChainThenFallsBackOnTheShopWithoutUsingTheCharge)
{
    Enter();
    ExpectHint(false, "Target_zoom_2", nullptr);
    Open2();
    ExpectHint(true, "z2_ladle", "z2_Target_pan");
    Play("click z2_ladle\n");
    ExpectHint(true, "z2_Target_pan", nullptr);
    Play("click z2_Target_pan\nclick z2_Target_pan\nclick z2_Target_pan\nwait 1 s\n");
    ExpectHint(true, "z2_paper_1", nullptr);
    Play("click z2_paper_1\n");
    struct Step {
        std::vector<int> clicked;  // flaps clicked before the hint
        const char* pointed;
    } const steps[] = {
        {{}, "z2_Target_flap1"},
        {{1}, "z2_Target_flap2"},
        {{2}, "z2_Target_flap3"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pointed);
        Flaps(step.clicked);
        ExpectHint(true, step.pointed, nullptr);
    }
    Flaps({3});
    Play("wait anim " + Anim("z2_flap_oll") + "\nwait anim " + Anim("z2_note_oll") + "\n");
    ExpectHint(true, "z2_paper_3", nullptr);
    Play("click z2_paper_3\nwait Screen_17.m_bZoom2 == 0\nwait 1 s\n");
    Play("click Target_zoom_1\nwait 1 s\n");
    EXPECT_FALSE(Hint());
    Play("wait 1 s\n");
    EXPECT_FALSE(Scene().m_bZoom1);
    EXPECT_FALSE(Message().empty());
}

// Close-up 2's chain is the kitchen's own work until the dried paper is
// taken; then, with flag 2, the shop's answer.
TEST_F(Kitchen, TheWorkQueryIsCloseUp2sChainThenWithFlagTwoAsksTheShop)
{
    Enter();
    EXPECT_TRUE(Work(0));
    Scene().m_bZ2Paper3Taken = true;
    EXPECT_FALSE(Work(0));
    EXPECT_FALSE(Work(1));
    std::vector<int> visited;
    EXPECT_EQ(Scene().HasSomethingToDo(visited, 2), [&] {
        std::vector<int> walk = {117};
        return Other(27).HasSomethingToDo(walk, 2);
    }());
    EXPECT_EQ(visited.front(), 117);
    std::vector<int> again = {117};
    EXPECT_FALSE(Scene().HasSomethingToDo(again, 3));
    std::vector<int> scenes;
    Scene().CollectReachableScenes(scenes);
    ASSERT_GE(scenes.size(), 2u);
    EXPECT_EQ(scenes[0], 117);
    EXPECT_EQ(scenes[1], 101);
}

// --- Saves ---------------------------------------------------------------------------------------

TEST_F(Kitchen, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsThenTheBase)
{
    Enter();
    Scene().m_iLadleUsed = 2;
    Scene().m_bPaperClicked = true;
    Scene().m_bZ2Flap[1] = false;
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_17State");
    ASSERT_NE(outer, nullptr);
    const TiXmlElement* inner = outer->FirstChildElement("Screen_17State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    EXPECT_EQ(attributes.substr(0, attributes.find("m_fAchievementTimeGameStart")),
              "version=1 m_bZoom1=0 m_bZoom2=0 m_bZoom3=0 m_iLadleUsed=2 m_bZ2AfterStartPlayed=0 "
              "m_bPaperClicked=1 m_bZ2Flap0=1 m_bZ2Flap1=0 m_bZ2Flap2=1 m_bZ2Paper3Taken=0 ");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children, "z2_after_start z2_ladle_1 z2_ladle_2 z2_ladle_3 z2_note z2_flap_oll z2_note_oll "
                        "HiddenObjectGame ");
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    EXPECT_EQ(GetSceneMember<int>("Screen_17.m_iLadleUsed"), 2);
    EXPECT_TRUE(GetSceneMember<bool>("Screen_17.m_bPaperClicked"));
    EXPECT_FALSE(GetSceneMember<bool>("Screen_17.m_bZ2Flap1"));
    EXPECT_TRUE(GetSceneMember<bool>("Screen_17.m_bZ2Flap0"));
}

// Flap 1 clicked and flap 3 clicked back: the reload shows flap 1 at the
// end of its opening and the others shut.
TEST_F(Kitchen, AReloadSetsEachFlapToTheEndOfItsAnimationByItsFlag)
{
    Enter();
    Open2();
    Flaps({1, 3});
    Play("wait 1 s\n");
    ASSERT_EQ(Flags(), "011");
    LoadEdited("version=", "version=");
    EXPECT_EQ(Flags(), "011");
    EXPECT_TRUE(Scene().m_bZoom2);
    EXPECT_EQ(Top("z2_flap1"), 530.0f);
    EXPECT_EQ(Top("z2_flap2"), 490.0f);
    EXPECT_EQ(Top("z2_flap3"), 490.0f);
    // The puzzle goes on from there: flap 2 opens all three, and flap 3
    // pressed once they have opened changes nothing.
    Flaps({2});
    EXPECT_EQ(Flags(), "000");
    EXPECT_TRUE(Playing(Anim("z2_flap_oll")));
    Flaps({3});
    EXPECT_EQ(Flags(), "000");
}

// A save taken while the note or the first look still plays: each end runs
// after the load.
TEST_F(Kitchen, ALoadRebindsTheEndsOfTheFirstLookAndTheNote)
{
    Enter();
    Play("click Target_zoom_2\n");
    LoadEdited("version=", "version=");
    ClearHint();
    Play("wait anim " + Anim("z2_after_start") + "\n");
    EXPECT_EQ(Message(), kFirstLook);
    Stirs(3);
    Flaps({1, 2, 3});
    Play("wait anim " + Anim("z2_flap_oll") + "\nwait 1 s\nclick z2_paper_1\n");
    LoadEdited("version=", "version=");
    Play("wait anim " + Anim("z2_note") + "\n");
    EXPECT_EQ(CountPickables("z2_paper_3"), 1);
    EXPECT_TRUE(Playing(Anim("z2_note_oll")));
}

TEST_F(Kitchen, UntrustedCountsAreClampedAndAMissingFlapStaysClosed)
{
    struct Case {
        const char* from;
        const char* to;
        int stirs;
        const char* flags;
    } const cases[] = {
        {"m_iLadleUsed=\"0\"", "m_iLadleUsed=\"7\"", 3, "000"},
        {"m_iLadleUsed=\"0\"", "m_iLadleUsed=\"-2\"", 0, "000"},
        {"m_bZ2Flap1=\"0\"", "", 0, "010"},
        {"m_bZ2Flap0=\"0\" m_bZ2Flap1=\"0\" m_bZ2Flap2=\"0\"", "", 0, "111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        Enter();
        // Every flap open, their targets kept: the attribute alone decides.
        Scene().m_bZ2Flap = {false, false, false};
        LoadEdited(c.from, c.to);
        EXPECT_EQ(Scene().m_iLadleUsed, c.stirs);
        EXPECT_EQ(Flags(), c.flags);
    }
}

// A pan still listed after the third stir and a flap name past the three
// reach no fourth stir and no flap of their own.
TEST_F(Kitchen, AStalePanAndFlapNamesPastTheThreeDoNothing)
{
    Enter();
    Open2();
    Scene().m_iLadleUsed = 3;
    Play("click z2_ladle\nclick z2_Target_pan\nwait 1 s\n");
    EXPECT_EQ(Scene().m_iLadleUsed, 3);
    EXPECT_FALSE(Playing(Anim("z2_ladle_3")));
    EXPECT_FALSE(Scene().IsTarget("z2_paper_1"));
    m_app->m_Cursor.AttachItem(nullptr, 0, true);
    // The fog, renamed and made to take clicks, stands in.
    std::string current = "z2_fog";
    for (const char* name : {"z2_Target_flap0", "z2_Target_flap4", "z2_Target_flap", "z2_Target_flap1x"}) {
        SCOPED_TRACE(name);
        g_pLayoutManager->RenameWidget(current.c_str(), name);
        current = name;
        hxWidget* widget = Find(name);
        ASSERT_NE(widget, nullptr);
        widget->SetProperty("IgnoreMouseClicks", "0", 0);
        Scene().AddTargetObject(name, 2);
        Scene().RefreshWidgets();
        Click(name);
        Step(5);
        EXPECT_EQ(Flags(), "111");
        EXPECT_FALSE(Playing(Anim("z2_flap3_open")));
        Scene().RemoveTargetObject(name);
    }
}

} // namespace
} // namespace SceneTest
