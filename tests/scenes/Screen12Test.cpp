// Scene 12, the bomb maker's place, on the whole demo data through the
// window system: the entry's lists, the trailers (arrival, a save during
// each later one), the stone and the man on guard, close-up 1's clicks and
// the handcuffs, the time bubble and the villain, the cart and the door of
// close-up 2, the way back with and without its trailer, the refresher,
// the hint, the work query and the save element.

#include <tinyxml.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "RecordingPlayers.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/hxRegisterCallback.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "game/SceneFactory.h"
#include "gameplay/Inventory.h"
#include "scenes/Screen_12.h"

namespace SceneTest {
namespace {

constexpr TGameState kBombRoom = 28;
constexpr TGameState kShop = 27;
constexpr int kNoSparkles = TDifficulty::kDefaultOptions & ~2;
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kCode = "The right code for the table drawer is 9652.";

class BombRoom : public ScreenWalk<TScreen_12, kBombRoom> {
public:
    // A new game entered straight into scene 12; `stage` 1 skips the
    // arrival trailer.
    void Enter(int stage = 1, int options = TDifficulty::kDefaultOptions)
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        Tracks().clear();
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        m_app->m_bSSPresent = true;
        m_app->SetState(kBombRoom, false);
        ASSERT_EQ(GameApp::GetState(), kBombRoom);
        Scene().m_iCurState = stage;
        Play(kFadeIn);
    }
    void Open(int k) { Play("click Target_zoom_" + std::to_string(k) + "\nwait 1 s\n"); }
    bool Has(const char* item) { return m_app->m_Inventory.HasItem(item); }
    std::string Held() { return Scene().Held(); }
    int CountTrack(int track) { return static_cast<int>(std::count(Tracks().begin(), Tracks().end(), track)); }
    int CountUsables(const std::string& widget)
    {
        return static_cast<int>(std::count_if(Scene().m_UsableObjects.begin(), Scene().m_UsableObjects.end(),
                                              [&](const t_usable_object& u) { return u.widgetName == widget; }));
    }
    // The running trailer's skip button calls this id's skip.
    std::string SkipCallback()
    {
        hxWidget* skip = Find("TrailerSkip");
        std::string callback;
        if (skip != nullptr && Visible(skip))
            skip->GetProperty("OnClickCallback", callback);
        return callback;
    }
    void LeaveAndReturn()
    {
        m_app->SetState(kShop, false);
        m_app->SetState(kBombRoom, false);
        Play(kFadeIn);
    }
    // Saved as the game saves on a change of state, and loaded back.
    void SaveAndLoad() { LoadEdited("version=", "version="); }
    // The saved document as text, with `from` replaced by `to`, loaded back.
    void LoadEdited(const std::string& from, const std::string& to)
    {
        const std::string path = m_home.String() + "/edited.xml";
        ASSERT_TRUE(m_app->Save(path.c_str()));
        std::string text;
        {
            std::ifstream in(path, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        const size_t at = text.find(from, text.find("<Screen_12State"));
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(path, std::ios::binary) << text;
        m_app->ResetGame();
        ASSERT_TRUE(m_app->Load(path.c_str()));
        Step(50);
    }
    // The man down and the stone trailer over, as the story leaves them.
    void StoneThrown()
    {
        Scene().m_bTrailer2Playing = Scene().m_bTrailer2Played = true;
        Scene().RemoveTargetObject("Target_stone");
        Scene().RemoveTargetObject("Target_use_stone");
        Scene().RefreshSceneWidgets();
    }
    void Handcuffed()
    {
        StoneThrown();
        Scene().m_iZ1ClickCnt = 3;
        Scene().m_bHandcuffsUsed = true;
        Scene().RemoveTargetObject("Target_zoom_1");
        Scene().RefreshSceneWidgets();
    }
    // Close-up 3 emptied.
    void DrawerEmptied()
    {
        TScreen_12& s = Scene();
        s.m_bWireRClicked = s.m_bZ3BoxBClicked = s.m_bWireL2Clicked = true;
        s.m_iZ3Dynamite = 14;
        s.m_iZ3BoxClicked = 3;
        s.m_bZ3ChronometerTaken = s.m_bZ3InvDynamiteTaken = true;
    }
};

// --- Entering -------------------------------------------------------------------------------

TEST_F(BombRoom, TheEntryListsItsTargetsLoopsTrailersAndChannelAndSetsNoMusic)
{
    Enter();
    std::vector<std::string> targets;
    for (const t_target_object& target : Scene().m_TargetObjects)
        targets.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
    const std::vector<std::string> expected = {
        "Target_Back:5", "Target_stone:15", "Target_SA:2", "Target_use_stone:2", "Target_zoom_1:14",
        "Target_zoom_2:14", "Target_zoom_3:14", "Target_zoom_4:14", "z1_Target_1:2", "z1_Target_2:2",
        "z2_Target_click_door:2", "z2_Target_USE:2", "z2_Target_cart:2", "z3_Target_info:2", "z3_Target_wire_R:2",
        "z3_Target_wire_L:2", "z3_Target_wire_L2:2", "z3_Target_dynamite:2", "z3_box_b:2", "z3_dynamite1:2",
        "z3_dynamite2:2", "z3_dynamite3:2", "z3_Target_box:2", "z3_Target_box2:2", "z3_Target_cod_1:2",
        "z3_Target_cod_2:2", "z3_Target_cod_3:2", "z3_Target_cod_4:2", "z3_Target_in_box:2", "z3_Target_note:2",
        "z4_Target_use_dynamite:2", "z4_Target_use_TOOTH:2", "z4_Target_SA_b:2"};
    EXPECT_EQ(targets, expected);
    EXPECT_TRUE(Scene().m_PickableObjects.empty());
    EXPECT_TRUE(Scene().m_UsableObjects.empty());
    EXPECT_EQ(Ambience(), 6);
    EXPECT_TRUE(Tracks().empty());
    for (const char* loop :
         {"screen\\screen_12\\loop_light.xml", "screen\\screen_12\\loop_zona.xml", "screen\\screen_12\\zoom_2\\z2_loop.xml",
          "screen\\screen_12\\zoom_3\\z3_loop.xml", "screen\\screen_12\\zoom_4\\z4_loop_light.xml",
          "screen\\screen_12\\zoom_4\\z4_loop_effect.xml", "screen\\screen_12\\zoom_4\\z4_loop_lianas.xml"})
        EXPECT_TRUE(Playing(loop)) << loop;
    const std::vector<std::string> callbacks = hxRegisterCallback::RegisteredNames();
    for (const char* name : {"TrailerSkipBtn1121", "TrailerSkipBtn1122", "TrailerSkipBtn1123", "TrailerSkipBtn1124",
                             "S12_ZOOM1_CLOSE", "S12_ZOOM4_CLOSE"})
        EXPECT_NE(std::find(callbacks.begin(), callbacks.end(), name), callbacks.end()) << name;
    EXPECT_EQ(Scene().Trailer(3)->m_sFolder, Scene().Trailer(2)->m_sFolder);
    ASSERT_EQ(Scene().m_ChronoChannels.size(), 1u);
    EXPECT_EQ(Scene().m_ChronoChannels[0].folder, "screen\\screen_12\\chrono_z4\\");
    EXPECT_EQ(Scene().m_ChronoChannels[0].iItemTotalCount, 3);
    // The man still stands: no bubble to use yet.
    EXPECT_TRUE(Visible("Target_zoom_1"));
    EXPECT_FALSE(Visible("Target_SA"));
}

TEST_F(BombRoom, TheFirstArrivalPlaysItsTrailerWithoutTheBarAndLaterVisitsDoNot)
{
    Enter(0);
    EXPECT_EQ(Music(), 19);
    EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
    EXPECT_EQ(SkipCallback(), "TrailerSkipBtn1121");
    Play("skip-trailer\nwait Screen_12.m_iCurState == 1\n");
    EXPECT_EQ(Music(), 1);
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    LeaveAndReturn();
    EXPECT_EQ(CountTrack(19), 1);
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
    EXPECT_EQ(SkipCallback(), "");
}

// A save taken while trailer 2, 3 or 4 plays: the next fade-in starts it
// again from its beginning, and its end does what it would have done.
TEST_F(BombRoom, ASaveDuringALaterTrailerReplaysItFromItsStartAfterTheLoad)
{
    struct Case {
        const char* name;
        std::function<void(BombRoom&)> start;
        const char* skip;
        const char* played;
        std::function<void(BombRoom&)> check;
    } const cases[] = {
        {"the stone", [](BombRoom& t) { t.Play("click Target_stone\nclick Target_use_stone\n"); }, "TrailerSkipBtn1122",
         "m_bTrailer2Played",
         [](BombRoom& t) {
             EXPECT_TRUE(t.Playing("screen\\screen_12\\ch1.xml"));
             t.Play("wait anim screen\\screen_12\\ch1.xml\n");
             EXPECT_EQ(t.Message(), "It looks like chronometer allowed for Vantrel to be in frozen time zone.");
         }},
        {"the rewind",
         [](BombRoom& t) {
             t.Handcuffed();
             t.Play("chrono on Target_SA\nwait anim screen\\screen_12\\use_c.xml\n");
         },
         "TrailerSkipBtn1123", "m_bTrailer3Played",
         [](BombRoom& t) {
             EXPECT_EQ(t.TargetKind("Vantrel6"), 2);
             EXPECT_TRUE(t.Playing("screen\\screen_12\\ch2.xml"));
         }},
        {"the leave",
         [](BombRoom& t) {
             t.StoneThrown();
             t.DrawerEmptied();
             t.Play("click Target_Back\n");
         },
         "TrailerSkipBtn1124", "m_bTrailer4Played",
         [](BombRoom& t) { t.Play("wait state 27\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        c.start(*this);
        ASSERT_EQ(SkipCallback(), c.skip);
        SaveAndLoad();
        ASSERT_EQ(GameApp::GetState(), kBombRoom);
        EXPECT_EQ(Music(), 19);
        EXPECT_TRUE(m_app->m_Inventory.IsHudHidden());
        EXPECT_EQ(SkipCallback(), c.skip);
        Play(std::string("skip-trailer\nwait Screen_12.") + c.played + " == 1\n");
        EXPECT_EQ(Music(), 1);
        EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
        c.check(*this);
    }
}

// --- The stone and the man on guard ------------------------------------------------------------

TEST_F(BombRoom, TheStoneHitsTheManOnlyWhenCarriedFromTheWall)
{
    struct Case {
        const char* name;
        const char* steps;
        const char* message;  // null: none from the scene
        bool thrown;
    } const cases[] = {
        {"nothing held", "click Target_use_stone\n", "He is armed but he doesn't see me. I need be accurate.", false},
        {"another item", "use inventory_dynamite on Target_use_stone\n", nullptr, false},
        {"the stone", "click Target_stone\nclick Target_use_stone\n", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        Give("inventory_dynamite");
        ClearHint();
        Play(c.steps);
        if (c.message != nullptr) {
            EXPECT_EQ(Message(), c.message);
        }
        EXPECT_EQ(Scene().m_bTrailer2Playing, c.thrown);
        EXPECT_EQ(CountPlayed("SE_s12_wall_stone"), c.thrown ? 1 : 0);
        EXPECT_EQ(Scene().IsTarget("Target_stone"), !c.thrown);
        // Once thrown there is nothing left to throw at.
        EXPECT_EQ(Scene().IsTarget("Target_use_stone"), !c.thrown);
        if (!c.thrown)
            continue;
        EXPECT_EQ(Held(), "");
        EXPECT_FALSE(Visible("wall_stone"));
        EXPECT_FALSE(Visible("Particle_stone"));
        EXPECT_EQ(Music(), 19);
        EXPECT_EQ(SkipCallback(), "TrailerSkipBtn1122");
        Play("wait 2 s\n");
        EXPECT_EQ(CountPlayed("SE_CLICK_FAIL"), 0);
    }
}

// Clicks on the man's body ("1") and hand ("2"): the count, the third
// stir's sound and the handcuffs offered once.
TEST_F(BombRoom, TheManCountsHisStirsUpToThreeAndOffersTheHandcuffsOnce)
{
    struct Case {
        const char* clicks;
        int count;
        int thirdStirs;
        bool offered;
    } const cases[] = {
        {"2", 1, 1, true},
        {"22", 2, 1, true},
        {"111", 1, 0, false},
        {"122", 3, 1, true},
        {"12222", 3, 3, true},
        {"2222", 3, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks);
        Enter();
        StoneThrown();
        Open(1);
        for (const char* k = c.clicks; *k != '\0'; ++k)
            Play(std::string("click z1_Target_") + *k + "\nwait 1 s\n");
        EXPECT_EQ(Scene().m_iZ1ClickCnt, c.count);
        EXPECT_EQ(CountPlayed("SE_s12z1_click2"), c.thirdStirs);
        EXPECT_EQ(CountUsables("z1_handcuffs"), c.offered ? 1 : 0);
        if (c.thirdStirs > 0) {
            EXPECT_EQ(Message(), "It's safely with gun.");
        }
    }
}

TEST_F(BombRoom, HandcuffsCloseCloseUp1AndUncoverTheBubbleWhichTakesTheChronometerCleanly)
{
    Enter();
    StoneThrown();
    // The bubble stays out of reach while the man is loose.
    EXPECT_FALSE(Visible("Target_SA"));
    EXPECT_TRUE(Scene().IsTarget("Target_SA"));
    Open(1);
    Play("click z1_Target_2\nwait anim screen\\screen_12\\zoom_1\\z1_click3.xml\n"
         "click z1_handcuffs\nclick z1_Target_head\n");
    EXPECT_TRUE(Scene().m_bHandcuffsUsed);
    EXPECT_EQ(CountPlayed("SE_s12z1_handcuffs"), 1);
    Play("wait anim screen\\screen_12\\zoom_1\\z1_handcuffs.xml\nwait Screen_12.m_bZoom1 == 0\nwait 1 s\n");
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
    EXPECT_FALSE(Visible("Target_zoom_1"));
    EXPECT_TRUE(Visible("Target_SA"));
    EXPECT_FALSE(Visible("Particle_zoom_1"));
    // Empty-handed: the game's time-frozen answer.
    ClearHint();
    Play("click Target_SA\n");
    EXPECT_FALSE(Message().empty());
    EXPECT_FALSE(Scene().m_bSSUsed);
    ClearHint();
    Play("chrono on Target_SA\n");
    EXPECT_TRUE(Scene().m_bSSUsed);
    EXPECT_EQ(Held(), "");
    EXPECT_FALSE(Scene().IsTarget("Target_SA"));
    EXPECT_TRUE(Playing("screen\\screen_12\\use_c.xml"));
    // The chronometer is used up here: no failure answer follows.
    Play("wait 2 s\n");
    EXPECT_EQ(CountPlayed("SE_CLICK_FAIL"), 0);
    EXPECT_EQ(Message(), "");
    Play("wait anim screen\\screen_12\\use_c.xml\n");
    EXPECT_TRUE(Scene().m_bTrailer3Playing);
    EXPECT_EQ(Music(), 19);
    Play("skip-trailer\nwait Screen_12.m_bTrailer3Played == 1\nwait 1 s\nclick Vantrel6\n");
    EXPECT_EQ(Message(), kCode);
}

// --- Close-up 2: the cart and the door ----------------------------------------------------------

TEST_F(BombRoom, TheCartMovesOnlyWithTheCanineOnItsWheelAndTheDoorOpensOnlyBehindIt)
{
    struct Case {
        const char* name;
        const char* steps;
        bool wheel, canine, moved;
        const char* animation;
        const char* message;
    } const cases[] = {
        {"the wheel", "click z2_Target_USE\n", true, false, false, "screen\\screen_12\\zoom_2\\z2_click_wheel.xml",
         nullptr},
        {"the cart, nothing held", "click z2_Target_cart\n", false, false, false,
         "screen\\screen_12\\zoom_2\\z2_click_cart.xml",
         "I'd better fixate the wheel with something if I want to move the cart aside."},
        {"the cart, another item", "use inventory_dynamite on z2_Target_cart\n", false, false, false, nullptr, nullptr},
        {"the canine", "use inventory_canine on z2_Target_cart\n", false, true, false,
         "screen\\screen_12\\zoom_2\\z2_use_fang.xml", nullptr},
        {"the cart after the canine", "use inventory_canine on z2_Target_cart\nwait 1 s\nclick z2_Target_cart\n", false,
         true, true, "screen\\screen_12\\zoom_2\\z2_cart_go_away.xml", nullptr},
        {"the door before the cart", "click z2_Target_click_door\n", false, false, false,
         "screen\\screen_12\\zoom_2\\z2_click_door.xml", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        StoneThrown();
        Give("inventory_dynamite");
        Give("inventory_canine");
        Open(2);
        ClearHint();
        Play(c.steps);
        EXPECT_EQ(Scene().m_bZ2UseClicked, c.wheel);
        EXPECT_EQ(Scene().IsTarget("z2_Target_USE"), !c.wheel && !c.moved);
        EXPECT_EQ(Scene().m_bCanineUsed, c.canine);
        EXPECT_EQ(Has("inventory_canine"), !c.canine);
        EXPECT_EQ(Scene().m_bCartGoAwayPlayed, c.moved);
        EXPECT_EQ(Scene().IsTarget("z2_Target_cart"), !c.moved);
        EXPECT_FALSE(Scene().m_bZ2OpenDoorClicked);
        if (c.animation != nullptr) {
            EXPECT_TRUE(Playing(c.animation));
        }
        if (c.message != nullptr) {
            EXPECT_EQ(Message(), c.message);
        }
    }
    // The door behind the moved cart gives the fifth shard; taking it
    // closes the close-up for good.
    Enter();
    StoneThrown();
    Scene().m_bZ2UseClicked = Scene().m_bCanineUsed = Scene().m_bCartGoAwayPlayed = true;
    Scene().RemoveTargetObject("z2_Target_cart");
    Scene().RemoveTargetObject("z2_Target_USE");
    Open(2);
    Play("click z2_Target_click_door\n");
    EXPECT_TRUE(Scene().m_bZ2OpenDoorClicked);
    EXPECT_EQ(CountPlayed("SE_s12z2_open_door"), 1);
    EXPECT_EQ(Message(), "A-ha! Another part of chronometer!");
    EXPECT_FALSE(Scene().IsTarget("z2_Target_click_door"));
    EXPECT_TRUE(IsPickable("z2_chronometer"));
    Play("wait anim screen\\screen_12\\zoom_2\\z2_open_door.xml\nclick z2_chronometer\n"
         "wait Screen_12.m_bZoom2 == 0\nwait 1 s\n");
    EXPECT_TRUE(Scene().m_bZ2ChronometerTaken);
    EXPECT_TRUE(Has("inventory_chronometer_shard_5"));
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_2"));
    EXPECT_FALSE(Visible("Particle_zoom_2"));
}

// --- The way back -------------------------------------------------------------------------------

TEST_F(BombRoom, TheWayBackWaitsForAnEmptyHandAndLeavesThroughTrailer4EveryTimeCloseUp3IsEmpty)
{
    struct Case {
        const char* name;
        bool held;
        bool emptied;
        bool trailer;
        TGameState after;
    } const cases[] = {
        {"an item held", true, true, false, kBombRoom},
        {"close-up 3 not emptied", false, false, false, kShop},
        {"close-up 3 emptied", false, true, true, kShop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        StoneThrown();
        if (c.emptied)
            DrawerEmptied();
        Give("inventory_dynamite");
        Play(c.held ? "use inventory_dynamite on Target_Back\n" : "click Target_Back\n");
        EXPECT_EQ(Scene().m_bTrailer4Playing, c.trailer);
        if (c.trailer)
            Play("skip-trailer\n");
        Play("wait 3 s\n");
        EXPECT_EQ(GameApp::GetState(), c.after);
    }
    // Once played, trailer 4 plays again on the next way back.
    m_app->SetState(kBombRoom, false);
    Play(kFadeIn);
    EXPECT_TRUE(Scene().m_bTrailer4Played);
    const int before = CountTrack(19);
    Play("click Target_Back\n");
    EXPECT_EQ(CountTrack(19), before + 1);
    EXPECT_EQ(SkipCallback(), "TrailerSkipBtn1124");
}

TEST_F(BombRoom, AClickOnTheWayBackWhileLeavingDoesNotStartTrailer4Again)
{
    Enter();
    StoneThrown();
    DrawerEmptied();
    Play("click Target_Back\nskip-trailer\nwait Screen_12.m_bTrailer4Played == 1\n");
    ASSERT_EQ(GameApp::GetState(), kBombRoom);
    const int before = CountTrack(19);
    Play("click Target_Back\nwait state 27\n");
    EXPECT_EQ(CountTrack(19), before);
    EXPECT_FALSE(m_app->m_Inventory.IsHudHidden());
}

// --- The refresher -----------------------------------------------------------------------------

TEST_F(BombRoom, TheSparklesFollowTheWorkAndAllGoWithTheOptionOff)
{
    struct Case {
        const char* name;
        int options;
        std::function<void(BombRoom&)> setUp;
        std::vector<const char*> shown;
    } const cases[] = {
        {"a new visit", TDifficulty::kDefaultOptions, [](BombRoom&) {},
         {"Particle_stone", "Particle_zoom_1", "Particle_zoom_2", "Particle_zoom_3", "Particle_zoom_4"}},
        {"the man handcuffed, dynamite placed", TDifficulty::kDefaultOptions,
         [](BombRoom& t) {
             t.Handcuffed();
             t.Scene().m_bDynamiteUsed = true;
         },
         {"Particle_dynamite", "Particle_zoom_2", "Particle_zoom_3", "Particle_zoom_4"}},
        {"everything done", TDifficulty::kDefaultOptions,
         [](BombRoom& t) {
             t.Handcuffed();
             t.DrawerEmptied();
             TScreen_12& s = t.Scene();
             s.m_bDynamiteUsed = s.m_bDynamiteClicked = s.m_bZ2ChronometerTaken = s.m_bToothTaken = true;
         },
         {}},
        {"sparkles off", kNoSparkles, [](BombRoom& t) { t.Scene().m_bDynamiteUsed = true; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(1, c.options);
        c.setUp(*this);
        Scene().RefreshSceneWidgets();
        for (const char* particle : {"Particle_dynamite", "Particle_stone", "Particle_zoom_1", "Particle_zoom_2",
                                     "Particle_zoom_3", "Particle_zoom_4"}) {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), std::string(particle)) != c.shown.end();
            EXPECT_EQ(Visible(particle), shown) << particle;
        }
    }
}

// --- Hints and work ------------------------------------------------------------------------------

TEST_F(BombRoom, TheHintFollowsTheStoryAndPointsAtEntriesWithoutUsingTheCharge)
{
    struct Case {
        const char* name;
        std::function<void(BombRoom&)> setUp;
        int zoom;  // open close-up, 0 none
        bool charge;
        const char* pointed;
        const char* dragged;
    } const cases[] = {
        {"the stone first", [](BombRoom&) {}, 0, true, "Target_stone", "Target_use_stone"},
        {"the man's body", [](BombRoom& t) { t.StoneThrown(); }, 1, true, "z1_Target_1", nullptr},
        {"the man's hand",
         [](BombRoom& t) {
             t.StoneThrown();
             t.Scene().m_iZ1ClickCnt = 1;
         },
         1, true, "z1_Target_2", nullptr},
        {"close-up 1 from the main view", [](BombRoom& t) { t.StoneThrown(); }, 0, false, "Target_zoom_1", nullptr},
        {"the chronometer on the bubble", [](BombRoom& t) { t.Handcuffed(); }, 0, true, "GAMEMENU_L_SS_button",
         "Target_SA"},
        {"the wheel", [](BombRoom& t) {
             t.Handcuffed();
             t.Scene().m_bSSUsed = true;
         }, 2, true, "z2_Target_USE", nullptr},
        {"close-up 2 from the main view",
         [](BombRoom& t) {
             t.Handcuffed();
             t.Scene().m_bSSUsed = true;
         },
         0, false, "Target_zoom_2", nullptr},
        {"close-up 3 from the main view",
         [](BombRoom& t) {
             t.Handcuffed();
             TScreen_12& s = t.Scene();
             s.m_bSSUsed = s.m_bZ2UseClicked = s.m_bCanineUsed = s.m_bCartGoAwayPlayed = true;
             s.m_bZ2OpenDoorClicked = s.m_bZ2ChronometerTaken = true;
         },
         0, false, "Target_zoom_3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        c.setUp(*this);
        Scene().RefreshSceneWidgets();
        if (c.zoom != 0)
            Open(c.zoom);
        ExpectHint(c.charge, c.pointed, c.dragged);
    }
}

class BombRoomWork : public BombRoom {
public:
    void RegisterClasses() override
    {
        BombRoom::RegisterClasses();
        RegisterSceneClass(kShop, [] { return std::unique_ptr<TGameScreen>(new TNeighbour<kShop>()); });
    }
    bool& ShopWork() { return Neighbour<kShop>().m_bWork; }
    // Everything of scene 12 done.
    void AllDone()
    {
        Handcuffed();
        DrawerEmptied();
        TScreen_12& s = Scene();
        s.m_bSSUsed = s.m_bTrailer3Playing = s.m_bTrailer3Played = true;
        s.m_bZ2UseClicked = s.m_bCanineUsed = s.m_bCartGoAwayPlayed = true;
        s.m_bZ2OpenDoorClicked = s.m_bZ2ChronometerTaken = true;
        s.m_bDynamiteUsed = s.m_bDynamiteClicked = s.m_bClawHammerUsed = s.m_bToothTaken = true;
        // The wheels on the code.
        s.m_fZ3Code0 = 8.0f;
        s.m_fZ3Code1 = 14.0f;
        s.m_fZ3Code2 = 13.0f;
        s.m_fZ3Code3 = 10.0f;
    }
};

TEST_F(BombRoomWork, OwnWorkFirstThenWithFlagTwoTheShopAndFlagOneNever)
{
    struct Case {
        const char* name;
        std::function<void(BombRoomWork&)> setUp;
        int flags;
        bool shop;
        bool work;
    };
    const auto nothing = [](BombRoomWork&) {};
    const Case cases[] = {
        {"the stone not thrown", [](BombRoomWork& t) { t.Scene().m_bTrailer2Playing = false; }, 1, false, true},
        {"the bubble waits", [](BombRoomWork& t) { t.Scene().m_bSSUsed = false; }, 0, false, true},
        {"the canine held", [](BombRoomWork& t) {
             t.Scene().m_bCanineUsed = t.Scene().m_bCartGoAwayPlayed = false;
             t.Give("inventory_canine");
         }, 0, false, true},
        {"the canine not held", [](BombRoomWork& t) {
             t.Scene().m_bCanineUsed = t.Scene().m_bCartGoAwayPlayed = false;
         }, 0, false, false},
        {"the wheels off the code after the villain spoke", [](BombRoomWork& t) { t.Scene().m_fZ3Code0 = 9.0f; }, 0,
         false, true},
        {"the dynamite to fire", [](BombRoomWork& t) { t.Scene().m_bDynamiteClicked = false; }, 0, false, true},
        {"own work before the shop", [](BombRoomWork& t) { t.Scene().m_bToothTaken = false; }, 2, false, true},
        {"all done, flags 0", nothing, 0, true, false},
        {"all done, flag 1 never asks the shop", nothing, 1, true, false},
        {"all done, flag 2 and the shop's work", nothing, 2, true, true},
        {"all done, flag 2, the shop done", nothing, 2, false, false},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app->m_Inventory.RemoveItem("inventory_canine");
        AllDone();
        c.setUp(*this);
        ShopWork() = c.shop;
        std::vector<int> visited;
        EXPECT_EQ(Scene().HasSomethingToDo(visited, c.flags), c.work);
        EXPECT_FALSE(Scene().HasSomethingToDo(visited, c.flags));
    }
    std::vector<int> reachable;
    Scene().CollectReachableScenes(reachable);
    ASSERT_GE(reachable.size(), 2u);
    EXPECT_EQ(reachable[0], 112);
    EXPECT_EQ(reachable[1], 101);
    const size_t size = reachable.size();
    Scene().CollectReachableScenes(reachable);
    EXPECT_EQ(reachable.size(), size);
}

TEST_F(BombRoomWork, WithNothingLeftTheHintHandsOverToTheShopAndNeverPointsAtTheWayBack)
{
    Enter();
    AllDone();
    Scene().RefreshSceneWidgets();
    ShopWork() = true;
    ExpectHint(false, nullptr, nullptr);
}

// --- Saves ---------------------------------------------------------------------------------------

TEST_F(BombRoom, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsThenTheBase)
{
    Enter();
    Scene().m_iZ1ClickCnt = 2;
    Scene().m_bSSUsed = Scene().m_bTrailer3Played = true;
    Scene().m_fZ3Code2 = 7.75f;
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_12State");
    ASSERT_NE(outer, nullptr);
    const TiXmlElement* inner = outer->FirstChildElement("Screen_12State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    const std::string expected =
        "version=1 m_bZoom1=0 m_bZoom2=0 m_bZoom3=0 m_bZoom4=0 m_bCartGoAwayPlayed=0 m_bZ2OpenDoorClicked=0 "
        "m_bCanineUsed=0 m_bZ2ChronometerTaken=0 m_iZ1ClickCnt=2 m_bHandcuffsUsed=0 m_iZ3Dynamite=0 m_iZ3Code0=2 "
        "m_iZ3Code1=8 m_iZ3Code2=7 m_iZ3Code3=4 m_bWireRClicked=0 m_bZ3BoxBClicked=0 m_bZ3OpenBoxPlayed=0 "
        "m_iZ3BoxClicked=0 m_bZ3ChronometerTaken=0 m_bZ3InvDynamiteTaken=0 m_bWireL2Clicked=0 m_bZ3Box2Clicked=0 "
        "m_bZ2UseClicked=0 m_bDynamiteUsed=0 m_bClawHammerUsed=0 m_bTrailer2Playing=0 m_bTrailer2Played=0 "
        "m_bTrailer3Playing=0 m_bTrailer3Played=1 m_bTrailer4Playing=0 m_bTrailer4Played=0 m_bSSUsed=1 "
        "m_bDynamiteClicked=0 m_bToothTaken=0 ";
    EXPECT_EQ(attributes.substr(0, attributes.find("m_fAchievementTimeGameStart")), expected);
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children,
              "use_c bang ch1 ch2 ch_use_dynamite z1_click1 z1_click2 z1_click3 z1_handcuffs z2_open_door "
              "z2_click_wheel z2_cart_go_away z2_use_fang z3_ch2 z3_ch1 z3_open_box z3_wire_R z3_detonator_fin "
              "z3_B_box z3_dynamite1 z3_dynamite2 z3_dynamite3 z3_cod_oll z3_detonator z3_note_open z3_rope "
              "z3_dynamite_oll z3_rope_dynamite z3_detonator_ch z3_inv_ch z4_use_dynamite z4_use_hammer z4_ch1 "
              "z4_use_C HiddenObjectGame ");
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    EXPECT_EQ(GetSceneMember<int>("Screen_12.m_iZ1ClickCnt"), 2);
    EXPECT_TRUE(GetSceneMember<bool>("Screen_12.m_bTrailer3Played"));
    EXPECT_EQ(GetSceneMember<float>("Screen_12.m_iZ3Code2"), 7.0f);
}

TEST_F(BombRoom, UntrustedCountsStagesAndWheelsAreReadWithinTheirRanges)
{
    struct Case {
        const char* from;
        const char* to;
        int count;
        float wheel0;
        int trailers;  // arrival trailers started by the load
    } const cases[] = {
        {"m_iZ1ClickCnt=\"0\"", "m_iZ1ClickCnt=\"9\"", 3, 2.0f, 0},
        {"m_iZ1ClickCnt=\"0\"", "m_iZ1ClickCnt=\"-4\"", 0, 2.0f, 0},
        {"m_iZ3Code0=\"2\"", "m_iZ3Code0=\"-70\"", 0, 2.0f, 0},
        {"m_iZ3Code0=\"2\"", "m_iZ3Code0=\"99999999999\"", 0, 1.0e6f, 0},
        {"m_iCurState=\"1\"", "m_iCurState=\"7\"", 0, 2.0f, 1},
        {"m_iCurState=\"1\"", "m_iCurState=\"-1\"", 0, 2.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        Enter();
        LoadEdited(c.from, c.to);
        EXPECT_EQ(Scene().m_iZ1ClickCnt, c.count);
        EXPECT_EQ(Scene().m_fZ3Code0, c.wheel0);
        // A stage read as 0 is a first arrival: its trailer plays.
        EXPECT_EQ(Scene().m_iCurState, c.trailers == 0 ? 1 : 0);
        EXPECT_EQ(CountTrack(19), c.trailers);
    }
}

// A save taken with close-up 2 open, while the man's third stir or the
// handcuffs still move, or the bubble still fades: each comes back.
TEST_F(BombRoom, ALoadReopensCloseUp2AndRebindsTheStirTheHandcuffsAndTheBubble)
{
    Enter();
    StoneThrown();
    Open(2);
    SaveAndLoad();
    EXPECT_TRUE(Scene().m_bZoom2);
    EXPECT_TRUE(Visible("z2_Target_USE"));
    Play("close-zoom\nwait 1 s\n");
    Open(1);
    Play("click z1_Target_2\n");
    SaveAndLoad();
    ClearHint();
    Play("wait anim screen\\screen_12\\zoom_1\\z1_click3.xml\n");
    EXPECT_EQ(Message(), "It's safely with gun.");
    EXPECT_EQ(CountUsables("z1_handcuffs"), 1);
    Play("click z1_handcuffs\nclick z1_Target_head\n");
    SaveAndLoad();
    Play("wait anim screen\\screen_12\\zoom_1\\z1_handcuffs.xml\nwait Screen_12.m_bZoom1 == 0\nwait 1 s\n");
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
    Play("chrono on Target_SA\n");
    SaveAndLoad();
    Play("wait anim screen\\screen_12\\use_c.xml\n");
    EXPECT_TRUE(Scene().m_bTrailer3Playing);
    EXPECT_EQ(SkipCallback(), "TrailerSkipBtn1123");
}

} // namespace
} // namespace SceneTest
