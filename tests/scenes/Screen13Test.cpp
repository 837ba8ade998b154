// Scene 13, the drawbridge, on the whole demo data through the window
// system: the entry's lists, the click rows, the wand and the door (open
// close-up, reload mid-animation with the close-up open or closed, a save
// while the close-up flies shut), the spring seat, the cane before and
// after the spring, the way to scene 18 that is never offered, the
// refresher, the hint and the save element.

#include <tinyxml.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DrawnFrame.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "gameplay/Inventory.h"
#include "gameplay/ZoomScreenFrame.h"
#include "scenes/Screen_13.h"

namespace SceneTest {
namespace Screen13Cases {

constexpr TGameState kDrawbridge = 29;
constexpr TGameState kScene130 = 30;
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";
constexpr const char* kNoUse = "It doesn't work here...";
constexpr const char* kDoorOpen = "screen\\screen_13\\door_open.xml";
constexpr const char* kUseWand = "screen\\screen_13\\zoom_1\\z1_use_wand.xml";
constexpr const char* kFallAway = "screen\\screen_13\\zoom_2\\z2_spring_fall_away.xml";
constexpr const char* kSpringText = "I have to place a spring here to fix the drawbridge control mechanism.";
constexpr const char* kCaneText = "A cane stuck. I'd better fix the control mechanism first.";

class Drawbridge : public ScreenWalk<TScreen_13, kDrawbridge> {
public:
    // A new game entered straight into scene 13 with the items given.
    void Enter(const std::vector<const char*>& items = {}, int options = TDifficulty::kDefaultOptions)
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        for (const char* item : items)
            Give(item);
        m_app->SetState(kDrawbridge, false);
        ASSERT_EQ(GameApp::GetState(), kDrawbridge);
        Play(kFadeIn);
    }
    void Open(int k) { Play("click Target_zoom_" + std::to_string(k) + "\nwait 1 s\n"); }
    bool Has(const char* item) { return m_app->m_Inventory.HasItem(item); }
    // The animation has run to its last frame and stopped.
    static bool Ran(const char* file)
    {
        const hxAnimationContainer* animation = g_pAnimationManager->Find(file);
        return animation != nullptr && !animation->IsPlaying() && animation->currentFrame >= animation->endFrame;
    }
    // The saved document as text, with `from` replaced by `to`, loaded back.
    void LoadEdited(const std::string& from, const std::string& to)
    {
        ASSERT_NO_FATAL_FAILURE(ReloadEdited(from, to));
        ASSERT_EQ(GameApp::GetState(), kDrawbridge);
    }
};

// --- Entering -------------------------------------------------------------------------------

TEST_F(Drawbridge, TheEntryListsItsTargetsPlaysTheMechanismOnceAndBuildsTwoTrailersItNeverStarts)
{
    Enter();
    std::vector<std::string> targets;
    for (const t_target_object& target : Scene().m_TargetObjects)
        targets.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
    const std::vector<std::string> expected = {"Target_Back:5",         "Target_zoom_1:14",  "Target_zoom_2:14",
                                               "z1_Target_use_wand:2",  "z2_Target_CTO:2",   "z2_Target_use_spring:2",
                                               "z2_cane:2",             "Target_screen_16:6"};
    EXPECT_EQ(targets, expected);
    EXPECT_TRUE(Scene().m_PickableObjects.empty());
    EXPECT_EQ(Ambience(), 14);
    for (const char* once : {"screen\\screen_13\\zoom_2\\z2_loop.xml", "screen\\screen_13\\zoom_2\\z2_loop_light.xml"}) {
        const hxAnimationContainer* animation = g_pAnimationManager->Find(once);
        ASSERT_NE(animation, nullptr) << once;
        EXPECT_FALSE(animation->loop) << once;
    }
    // The way on is there, hidden until the wand; the far end of the bridge
    // too, never offered.
    ASSERT_NE(Find("Target_screen_16"), nullptr);
    EXPECT_FALSE(Visible("Target_screen_16"));
    ASSERT_NE(Find("Target_screen_18"), nullptr);
    EXPECT_FALSE(Visible("Target_screen_18"));
    EXPECT_TRUE(Visible("Target_zoom_1"));
    EXPECT_TRUE(Visible("Particle_zoom_1"));
    EXPECT_TRUE(Visible("Particle_zoom_2"));
    const std::vector<std::string> callbacks = hxRegisterCallback::RegisteredNames();
    for (const char* name : {"TrailerSkipBtn1131", "TrailerSkipBtn1132", "S13_ZOOM1_CLOSE", "S13_ZOOM2_CLOSE"})
        EXPECT_NE(std::find(callbacks.begin(), callbacks.end(), name), callbacks.end()) << name;
    EXPECT_FALSE(Playing("screen\\Trailer_13_1\\start.xml"));
    EXPECT_FALSE(Playing("screen\\Trailer_13_Isadel_2\\start.xml"));
}

// --- The click rows --------------------------------------------------------------------------

TEST_F(Drawbridge, ZonesSpeakAndAWrongItemOrAnExitWithAnItemHeldDoesNothing)
{
    struct Case {
        int zoom;
        const char* widget;
        const char* held;  // null: nothing
        const char* message;
    } const cases[] = {
        {1, "z1_Target_use_wand", nullptr, "It's strange that door misses the handle and the lock."},
        {2, "z2_Target_CTO", nullptr,
         "Only the chief technology officer knows how to lower this bridge. I can't work it out alone: I have to "
         "find him."},
        {2, "z2_cane", nullptr, kCaneText},
        // The cane speaks whatever is held; the item goes back to the bar.
        {2, "z2_cane", "inventory_spring", kCaneText},
        // The cursor's own answer.
        {1, "z1_Target_use_wand", "inventory_spring", kNoUse},
        {2, "z2_Target_use_spring", "inventory_wand", kNoUse},
        {0, "Target_Back", "inventory_wand", kNoUse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget + std::string(c.held != nullptr ? " with an item" : ""));
        Enter({"inventory_wand", "inventory_spring"});
        if (c.zoom != 0)
            Open(c.zoom);
        m_app->m_HintWindow.HintBoxText.clear();
        if (c.held != nullptr)
            Play(std::string("use ") + c.held + " on " + c.widget + "\nwait 1 s\n");
        else
            Play(std::string("click ") + c.widget + "\n");
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(GameApp::GetState(), kDrawbridge);
        EXPECT_FALSE(Scene().m_bWandUsed || Scene().m_bSpringUsed || Scene().m_bSpringOnceClicked);
        EXPECT_TRUE(Has("inventory_wand") && Has("inventory_spring"));
        EXPECT_TRUE(Scene().IsTarget(c.widget));
    }
}

// --- The wand and the door -------------------------------------------------------------------

TEST_F(Drawbridge, TheWandOpensTheDoorOnlyAfterTheOpenCloseUpHasFlownShut)
{
    Enter({"inventory_wand"});
    Open(1);
    Play("use inventory_wand on z1_Target_use_wand\n");
    EXPECT_TRUE(Scene().m_bWandUsed);
    EXPECT_FALSE(Has("inventory_wand"));
    EXPECT_FALSE(Scene().IsTarget("z1_Target_use_wand"));
    EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
    EXPECT_TRUE(Playing(kUseWand));
    Play("wait anim screen\\screen_13\\zoom_1\\z1_use_wand.xml\n");
    // The close-up flies shut behind its tail; the door waits for it.
    EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
    EXPECT_FALSE(Playing(kDoorOpen));
    EXPECT_FALSE(Ran(kDoorOpen));
    Play("wait Screen_13.m_bZoom1 == 0\n");
    EXPECT_FALSE(Ran(kDoorOpen));
    Play("wait 2 s\n");
    EXPECT_TRUE(Ran(kDoorOpen));
    EXPECT_TRUE(Visible("Target_screen_16"));
    EXPECT_FALSE(Visible("Target_zoom_1"));
    EXPECT_FALSE(Visible("Particle_zoom_1"));
    Play("click Target_screen_16\nwait state 34\n");
}

// A save taken while the wand still works on the door: after the load the
// end still runs, with the close-up as the save left it.
TEST_F(Drawbridge, AReloadMidWandEndsWithTheDoorAfterTheCloseOrAtOnceWhenTheCloseUpWasClosed)
{
    struct Case {
        const char* name;
        bool closed;  // the save edited to the close-up closed
    } const cases[] = {{"close-up open", false}, {"close-up closed", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter({"inventory_wand"});
        Open(1);
        Play("use inventory_wand on z1_Target_use_wand\n");
        if (c.closed)
            LoadEdited("m_bZoom1=\"1\"", "m_bZoom1=\"0\"");
        else
            LoadEdited("version=", "version=");
        EXPECT_EQ(Scene().m_bZoom1, !c.closed);
        EXPECT_TRUE(Scene().m_bWandUsed);
        EXPECT_FALSE(Scene().IsTarget("Target_zoom_1"));
        Play(std::string(kFadeIn) + "wait anim screen\\screen_13\\zoom_1\\z1_use_wand.xml\nwait 1 s\n");
        EXPECT_EQ(Ran(kDoorOpen) || Playing(kDoorOpen), c.closed);
        Play("wait Screen_13.m_bZoom1 == 0\nwait 2 s\n");
        EXPECT_TRUE(Ran(kDoorOpen));
        EXPECT_TRUE(Visible("Target_screen_16"));
    }
}

// Saved, or left through the menu, while close-up 1 flies shut behind the
// wand, the door waiting for it: the load keeps the close-up shut and the
// door opens, as the close would have opened it.
TEST_F(Drawbridge, CloseUp1SavedWhileItFliesShutBehindTheWandStaysShutAndTheDoorOpens)
{
    const struct {
        const char* name;
        const char* reload;  // empty: saved as a change of state saves
    } cases[] = {{"saved", ""}, {"left through the menu and continued", "save-reload\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enter({"inventory_wand"});
        Open(1);
        Play("use inventory_wand on z1_Target_use_wand\nwait anim screen\\screen_13\\zoom_1\\z1_use_wand.xml\n");
        ASSERT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
        ASSERT_TRUE(Scene().m_bZoom1);
        ASSERT_FALSE(Playing(kDoorOpen));
        if (*c.reload != '\0')
            Play(c.reload);
        else
            LoadEdited("version=", "version=");
        Play(std::string(kFadeIn) + "wait 2 s\n");
        EXPECT_FALSE(Scene().m_bZoom1);
        EXPECT_FALSE(Visible(m_app->m_pZoomFrame->m_sCloseButton.c_str()));
        EXPECT_TRUE(Ran(kDoorOpen));
        EXPECT_TRUE(Visible("Target_screen_16"));
        Play("expect work\nexpect hint Target_zoom_2\n");
        Play("click Target_screen_16\nwait state 34\n");
    }
}

// --- The mechanism --------------------------------------------------------------------------

TEST_F(Drawbridge, TheEmptySeatDropsItsSpringOnceSilentlyThenAsksForASpring)
{
    Enter();
    Open(2);
    Play("click z2_Target_use_spring\n");
    EXPECT_TRUE(Scene().m_bSpringOnceClicked);
    EXPECT_TRUE(Playing(kFallAway));
    EXPECT_EQ(Message(), "");
    Play("wait anim screen\\screen_13\\zoom_2\\z2_spring_fall_away.xml\n");
    for (int n = 2; n <= 3; ++n) {
        SCOPED_TRACE(n);
        m_app->m_HintWindow.HintBoxText.clear();
        Play("click z2_Target_use_spring\n");
        EXPECT_EQ(Message(), kSpringText);
        EXPECT_FALSE(Playing(kFallAway));
    }
    EXPECT_TRUE(Scene().IsTarget("z2_Target_use_spring"));
}

// The spring turns the cane from a message zone into the stick, whether the
// seat was clicked empty first or not; taking it closes the mechanism.
TEST_F(Drawbridge, TheSpringFreesTheCaneWhoseTakingEndsTheCloseUp)
{
    const bool clickedFirst[] = {true, false};
    for (bool first : clickedFirst) {
        SCOPED_TRACE(first ? "seat clicked first" : "spring at once");
        Enter({"inventory_spring"});
        Open(2);
        if (first)
            Play("click z2_Target_use_spring\nwait anim screen\\screen_13\\zoom_2\\z2_spring_fall_away.xml\n");
        EXPECT_EQ(TargetKind("z2_cane"), 2);
        EXPECT_FALSE(IsPickable("z2_cane"));
        Play("use inventory_spring on z2_Target_use_spring\n");
        EXPECT_TRUE(Scene().m_bSpringUsed);
        EXPECT_FALSE(Has("inventory_spring"));
        EXPECT_FALSE(Scene().IsTarget("z2_Target_use_spring"));
        EXPECT_FALSE(Scene().IsTarget("z2_cane"));
        EXPECT_TRUE(IsPickable("z2_cane"));
        Play("wait anim screen\\screen_13\\zoom_2\\z2_use_spring.xml\n");
        m_app->m_HintWindow.HintBoxText.clear();
        Play("click z2_cane\n");
        EXPECT_TRUE(Scene().m_bCaneTaken);
        EXPECT_EQ(Message(), "");
        EXPECT_TRUE(m_app->m_pZoomFrame->IsTailPlaying());
        EXPECT_FALSE(Scene().IsTarget("Target_zoom_2"));
        Play("wait Screen_13.m_bZoom2 == 0\nwait 2 s\n");
        EXPECT_TRUE(Has("inventory_stick"));
        EXPECT_FALSE(Visible("Particle_zoom_2"));
        // Nothing is left in the mechanism for the hint or the work query.
        EXPECT_FALSE(Work(0));
    }
}

// The cane the spring frees stands turned by the spring's animation. Taken
// as the stick, it flies into the bar in fewer frames than a picture keeps
// its turn, and lies there upright: in the window each corner of its
// picture is where an upright picture has it.
TEST_F(Drawbridge, TheStickTakenTurnedLiesUprightInTheBar)
{
    Enter({"inventory_spring"});
    Open(2);
    Play("use inventory_spring on z2_Target_use_spring\nwait anim screen\\screen_13\\zoom_2\\z2_use_spring.xml\n");
    ASSERT_NEAR(Find("z2_cane")->GetFloat("Rotate"), -8.0f, 1e-3);
    Play("click z2_cane\nwait Screen_13.m_bZoom2 == 0\nwait 2 s\n");
    ASSERT_TRUE(Has("inventory_stick"));
    ASSERT_FALSE(m_app->m_Inventory.IsItemFlying(Find("inventory_stick")));
    // The bar opens under the pointer; the stick is its only item.
    MoveMouseTo(900, 750);
    Play("wait 1 s\n");
    hxWidget* stick = Find("inventory_stick");
    ASSERT_TRUE(Visible(stick));
    EXPECT_EQ(stick->GetFloat("Rotate"), 0.0f);
    std::string image;
    stick->GetProperty("Image", image);
    Glim::DDImage* picture = g_pImageCache->GetImage(image);
    ASSERT_NE(picture, nullptr);
    const PresentedFrame shown(*m_app);
    ASSERT_TRUE(shown.Drawn());
    // Drawn at its scale about the centre of its box.
    const float scale = stick->GetFloat("Scale");
    const FrameBox box = BoxOf(stick);
    const float w = static_cast<float>(box.width) * scale;
    const float h = static_cast<float>(box.height) * scale;
    const float left = static_cast<float>(box.left) + (static_cast<float>(box.width) - w) * 0.5f;
    const float top = static_cast<float>(box.top) + (static_cast<float>(box.height) - h) * 0.5f;
    const int pw = picture->mWidth;
    const int ph = picture->mHeight;
    for (const auto& [u, v] : {std::pair{3, 3}, std::pair{pw - 4, 3}, std::pair{pw - 4, ph - 4}, std::pair{3, ph - 4}}) {
        const int x = static_cast<int>(left + (static_cast<float>(u) + 0.5f) * w / static_cast<float>(pw));
        const int y = static_cast<int>(top + (static_cast<float>(v) + 0.5f) * h / static_cast<float>(ph));
        const uint32_t own = picture->GetPixels()[static_cast<size_t>(v) * static_cast<size_t>(pw) + static_cast<size_t>(u)] |
                             0xFF000000u;
        EXPECT_TRUE(Near(shown.At(x, y), own)) << "corner (" << u << ", " << v << ") at " << x << ", " << y << std::hex
                                               << ": " << shown.At(x, y) << " for " << own;
    }
}

// The far end of the bridge shows no way on: its widget is hidden and no
// target, so a click there, even on the widget made visible, leaves the
// scene as it is.
TEST_F(Drawbridge, AClickWhereTheWayToSceneEighteenWouldBeChangesNothing)
{
    Enter();
    hxWidget* widget = Find("Target_screen_18");
    ASSERT_NE(widget, nullptr);
    std::string callback;
    widget->GetProperty("OnClickCallback", callback);
    EXPECT_TRUE(callback.empty());
    const int x = static_cast<int>(widget->GetFloat("Left") + widget->GetFloat("Width") / 2);
    const int y = static_cast<int>(widget->GetFloat("Top") + widget->GetFloat("Height") / 2);
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        TScene::ShowWidget("Target_screen_18", shown);
        ClickAt(x, y);
        Play("wait 2 s\n");
        EXPECT_EQ(GameApp::GetState(), kDrawbridge);
        EXPECT_FALSE(Scene().IsTarget("Target_screen_18"));
    }
}

// --- Hints ------------------------------------------------------------------------------------

TEST_F(Drawbridge, TheHintPointsAtTheDoorAndTheSeatInsideTheirCloseUpsAndAtTheEntriesOutside)
{
    struct Case {
        const char* name;
        std::function<void(Drawbridge&)> setUp;
        int zoom;
        bool charge;
        const char* pointed;
        int zoomAfter;
    };
    const auto wandHeld = [](Drawbridge& t) {
        t.Give("inventory_wand");
        t.Scene().m_bSpringOnceClicked = true;
    };
    const auto seatClicked = [](Drawbridge& t) { t.Scene().m_bSpringOnceClicked = true; };
    const auto springHeld = [](Drawbridge& t) {
        t.Scene().m_bSpringOnceClicked = true;
        t.Give("inventory_spring");
    };
    const Case cases[] = {
        {"wand held, outside", wandHeld, 0, false, "Target_zoom_1", 0},
        {"wand held, in the door", wandHeld, 1, true, "z1_Target_use_wand", 1},
        {"seat never clicked, outside", [](Drawbridge&) {}, 0, false, "Target_zoom_2", 0},
        {"seat never clicked, in the mechanism", [](Drawbridge&) {}, 2, true, "z2_Target_use_spring", 2},
        {"spring held, in the mechanism", springHeld, 2, true, "z2_Target_use_spring", 2},
        // Nothing to do at the door: closed, and the mechanism's entry shown.
        {"door without the wand", [](Drawbridge&) {}, 1, false, "Target_zoom_2", 0},
        // The seat clicked, no spring: the fallback (scene 11), no zone here.
        {"seat clicked, no spring", seatClicked, 2, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        c.setUp(*this);
        Scene().RefreshSceneWidgets();
        if (c.zoom != 0)
            Open(c.zoom);
        ExpectHint(c.charge, c.pointed, nullptr);
        for (int k = 1; k <= 2; ++k)
            EXPECT_EQ(Scene().IsZoomOpen(k), k == c.zoomAfter) << k;
    }
}

// The spring put in before the seat was ever clicked empty leaves nothing
// to do there: neither the work query nor the hint sends the player back.
TEST_F(Drawbridge, ASpringPutInWithoutTheFirstClickLeavesNoWorkAtTheSeat)
{
    Enter({"inventory_spring"});
    Open(2);
    Play("use inventory_spring on z2_Target_use_spring\nwait anim screen\\screen_13\\zoom_2\\z2_use_spring.xml\n"
         "click z2_cane\nwait Screen_13.m_bZoom2 == 0\nwait 2 s\n");
    ASSERT_TRUE(Scene().m_bCaneTaken);
    EXPECT_FALSE(Scene().m_bSpringOnceClicked);
    EXPECT_FALSE(Work(0));
    ClearHint();
    EXPECT_FALSE(Hint());
    EXPECT_FALSE(Covers("Target_zoom_2", m_app->m_HintManager.m_HintTarget));
}

// --- Saves ---------------------------------------------------------------------------------------

TEST_F(Drawbridge, TheSaveElementHoldsTheFlagsInOrderThenTheAnimationsThenTheBase)
{
    Enter();
    Scene().m_bWandUsed = Scene().m_bSpringUsed = true;
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_13State");
    ASSERT_NE(outer, nullptr);
    const TiXmlElement* inner = outer->FirstChildElement("Screen_13State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + "=" + a->Value() + " ";
    EXPECT_EQ(attributes.substr(0, attributes.find("m_fAchievementTimeGameStart")),
              "version=1 m_bZoom1=0 m_bZoom2=0 m_bWandUsed=1 m_bSpringOnceClicked=0 m_bSpringUsed=1 "
              "m_bCaneTaken=0 ");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children, "door_open z1_use_wand z2_spring_fall_away z2_use_spring HiddenObjectGame ");
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    EXPECT_TRUE(GetSceneMember<bool>("Screen_13.m_bWandUsed"));
    EXPECT_TRUE(GetSceneMember<bool>("Screen_13.m_bSpringUsed"));
    EXPECT_FALSE(GetSceneMember<bool>("Screen_13.m_bCaneTaken"));
}

} // namespace
} // namespace SceneTest
