// The toys search behind scene 16, on the whole demo data through the
// window system: the entry's targets and list, the dependency marks by the
// sparkle option, halves selected, joined, mismatched, clicked twice or
// clicked again after their toy was joined, the balloon's loop, the
// selection across a visit and a restart, the end of the search with its
// hint and work query, the ways back and the save element.

#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DrawnFrame.h"
#include "ScreenWalk.h"
#include "WalkthroughHarness.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "game/Difficulty.h"
#include "game/Menu.h"
#include "gameplay/HiddenObjectsList.h"
#include "scenes/Screen_16H1.h"

namespace SceneTest {
namespace Screen16H1Cases {

constexpr TGameState kToysSearch = 35;
constexpr TGameState kSolarRoom = 34;
constexpr int kNoSparkles = TDifficulty::kDefaultOptions & ~2;
constexpr int kSparkles = TDifficulty::kDefaultOptions | 2;
constexpr const char* kFadeIn = "wait anim screen\\fadeinfadeout\\fadein_animation.xml\n";

const std::vector<std::string> kToys = {
    "train",          "dressed_doll",          "bird_in_a_cage", "chariot_with_the_coachman",
    "darts_with_dart", "balloon_with_basket",  "baran_with_chopsticks", "ladybug",
    "bow_and_arrow",  "open_lock",             "bow_and_violin", "mirror_and_comb",
};

std::string Stem(const std::string& toy)
{
    return "h1_i_" + toy;
}
std::string Joining(const std::string& toy)
{
    return "screen\\screen_16_h1\\" + toy + ".xml";
}

class ToysSearch : public ScreenWalk<TScreen_16H1, kToysSearch> {
public:
    void Enter(int options = TDifficulty::kDefaultOptions)
    {
        NewGame();
        ASSERT_FALSE(HasFatalFailure());
        m_app->GetMenu()->m_Difficulty.m_iOptions = options;
        m_app->SetState(kToysSearch, false);
        ASSERT_EQ(GameApp::GetState(), kToysSearch);
        Play(kFadeIn);
    }
    // Steps played from the state the game is in.
    void PlayHere(const std::string& steps)
    {
        m_Scripts["here"] = "enter " + std::to_string(GameApp::GetState()) + "\n" + steps;
        ASSERT_TRUE(PlayIsolated("here"));
    }
    const t_hidden_object::Instance* Whole(const std::string& toy)
    {
        for (const t_hidden_object& entry : Scene().m_HiddenObjects)
            for (int i = 0; i < entry.count; ++i)
                if (entry.instances[i].widget == Stem(toy) + "_oll")
                    return &entry.instances[i];
        return nullptr;
    }
    bool Joined(const std::string& toy)
    {
        const t_hidden_object::Instance* whole = Whole(toy);
        return whole != nullptr && whole->bAccesible;
    }
    // The highlights shown, by half name.
    std::vector<std::string> Highlights()
    {
        std::vector<std::string> shown;
        for (const std::string& toy : kToys)
            for (const char* half : {"_01", "_02"})
                if (Visible((Stem(toy) + half + "_L").c_str()))
                    shown.push_back(Stem(toy) + half);
        return shown;
    }
    void Join(const std::string& toy)
    {
        Play("click " + Stem(toy) + "_01\nclick " + Stem(toy) + "_02\nwait anim " + Joining(toy) + "\n");
    }
};

// --- Entering -------------------------------------------------------------------------------

TEST_F(ToysSearch, TheEntryListsTheWayBackTheHalvesAndTwelveWaitingToys)
{
    Enter();
    std::vector<std::string> targets;
    for (const t_target_object& target : Scene().m_TargetObjects)
        targets.push_back(target.widgetName + ":" + std::to_string(target.cursorKind));
    ASSERT_EQ(targets.size(), 25u);
    EXPECT_EQ(targets[0], "Target_Back:5");
    EXPECT_EQ(targets[1], "h1_i_train_01:1");
    EXPECT_EQ(targets[2], "h1_i_train_02:1");
    EXPECT_EQ(targets[24], "h1_i_mirror_and_comb_02:1");
    ASSERT_EQ(Scene().m_HiddenObjects.size(), 12u);
    EXPECT_EQ(Scene().m_HiddenObjects[0].displayName, "Train");
    EXPECT_EQ(Scene().m_HiddenObjects[3].displayName, "Chariot with the Coachman");
    for (size_t i = 0; i < kToys.size(); ++i) {
        const t_hidden_object::Instance& whole = Scene().m_HiddenObjects[i].instances[0];
        EXPECT_EQ(whole.widget, Stem(kToys[i]) + "_oll");
        EXPECT_FALSE(whole.bAccesible || whole.bFound);
        EXPECT_TRUE(whole.bVisible);
    }
    EXPECT_EQ(Music(), 18);
    EXPECT_EQ(Ambience(), 1);
    for (const char* loop : {"h1_loop_balloon.xml", "h1_loop_garland.xml", "h1_loop_light.xml", "h1_loop_mill.xml"})
        EXPECT_TRUE(Playing(std::string("screen\\screen_16_h1\\") + loop)) << loop;
    EXPECT_TRUE(Highlights().empty());
    EXPECT_TRUE(Scene().IsSubScreen());
}

TEST_F(ToysSearch, TheListMarksWaitingToysExactlyWhileSparklesAreOn)
{
    for (int options : {kSparkles, kNoSparkles}) {
        SCOPED_TRACE(options);
        Enter(options);
        for (const std::string& toy : kToys)
            EXPECT_EQ(Whole(toy)->bHasDependency, options == kSparkles) << toy;
        Join("ladybug");
        EXPECT_FALSE(Whole("ladybug")->bHasDependency);
        EXPECT_EQ(Whole("train")->bHasDependency, options == kSparkles);
    }
}

// --- The halves ------------------------------------------------------------------------------

TEST_F(ToysSearch, HalvesJoinOnlyWithTheOtherHalfOfTheirToy)
{
    struct Case {
        const char* name;
        std::vector<std::string> clicks;
        std::string selected;
        std::vector<std::string> joined;
    } const cases[] = {
        {"one half", {"h1_i_train_01"}, "h1_i_train_01", {}},
        {"both halves", {"h1_i_train_01", "h1_i_train_02"}, "", {"train"}},
        {"the second half first", {"h1_i_ladybug_02", "h1_i_ladybug_01"}, "", {"ladybug"}},
        // The same half twice is no pair: it stays selected.
        {"the same half twice", {"h1_i_train_01", "h1_i_train_01"}, "h1_i_train_01", {}},
        {"halves of two toys", {"h1_i_train_01", "h1_i_ladybug_02"}, "", {}},
        {"a wrong pair, then a pair",
         {"h1_i_train_01", "h1_i_ladybug_02", "h1_i_open_lock_02", "h1_i_open_lock_01"}, "", {"open_lock"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter();
        for (const std::string& click : c.clicks)
            Play("click " + click + "\n");
        EXPECT_EQ(Scene().SelectedHalf(), c.selected);
        const std::vector<std::string> highlights =
            c.selected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.selected};
        EXPECT_EQ(Highlights(), highlights);
        for (const std::string& toy : kToys) {
            const bool joined = std::find(c.joined.begin(), c.joined.end(), toy) != c.joined.end();
            EXPECT_EQ(Joined(toy), joined) << toy;
            EXPECT_EQ(Playing(Joining(toy)), joined) << toy;
            EXPECT_EQ(Scene().IsTarget(Stem(toy) + "_01"), !joined) << toy;
            EXPECT_EQ(Scene().IsTarget(Stem(toy) + "_02"), !joined) << toy;
        }
    }
}

// A joined toy's halves take no second join: the animation does not play
// again and no half is selected.
TEST_F(ToysSearch, AJoinedToysHalvesAreNoTargetsAnyMore)
{
    Enter();
    Join("train");
    ASSERT_FALSE(Playing(Joining("train")));
    for (const char* half : {"_01", "_02"}) {
        SCOPED_TRACE(half);
        hxWidget* widget = Find((Stem("train") + half).c_str());
        ASSERT_NE(widget, nullptr);
        ClickAt(static_cast<int>(widget->GetFloat("Left") + 5), static_cast<int>(widget->GetFloat("Top") + 5));
        Step(2);
        EXPECT_FALSE(Playing(Joining("train")));
        EXPECT_TRUE(Scene().SelectedHalf().empty());
    }
    Play("click h1_i_train_oll\nwait 2 s\n");
    EXPECT_TRUE(Whole("train")->bFound);
}

TEST_F(ToysSearch, TheBalloonsLoopStopsWhenItsHalvesAreJoined)
{
    Enter();
    const std::string loop = "screen\\screen_16_h1\\h1_loop_balloon.xml";
    Join("train");
    EXPECT_TRUE(Playing(loop));
    Play("click h1_i_balloon_with_basket_02\nclick h1_i_balloon_with_basket_01\n");
    EXPECT_FALSE(Playing(loop));
    EXPECT_TRUE(Playing(Joining("balloon_with_basket")));
    EXPECT_TRUE(Playing("screen\\screen_16_h1\\h1_loop_garland.xml"));
}

// The selection lives while the program runs: it is there after a visit
// to scene 16, gone after a restart from the save; the joined toy stays.
TEST_F(ToysSearch, TheSelectionSurvivesLeavingButNotARestartAndAJoinedToyStays)
{
    Enter();
    Join("ladybug");
    Play("click h1_i_train_02\nclick Target_Back\nwait state 34\n");
    PlayHere(std::string(kFadeIn) + "click Target_h1\nwait state 35\n");
    Play(kFadeIn);
    EXPECT_EQ(Scene().SelectedHalf(), "h1_i_train_02");
    EXPECT_EQ(Highlights(), std::vector<std::string>{"h1_i_train_02"});
    EXPECT_TRUE(Joined("ladybug"));
    const std::string path = m_home.String() + "/toys.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    m_app->ResetGame();
    ASSERT_TRUE(m_app->Load(path.c_str()));
    ASSERT_EQ(GameApp::GetState(), kToysSearch);
    Play(kFadeIn);
    EXPECT_TRUE(Scene().SelectedHalf().empty());
    EXPECT_TRUE(Highlights().empty());
    EXPECT_TRUE(Joined("ladybug"));
    EXPECT_FALSE(Scene().IsTarget("h1_i_ladybug_01"));
    EXPECT_TRUE(Scene().IsTarget("h1_i_train_01"));
    Play("click h1_i_ladybug_oll\nwait 2 s\n");
    EXPECT_TRUE(Whole("ladybug")->bFound);
}

// The train joined and found: its halves fade with the joining, and stay
// gone from the window after the screen is left and entered again, and
// after the last toy ends the search.
TEST_F(ToysSearch, AFoundToysHalvesStayGoneAfterComingBackAndAfterTheSearchEnds)
{
    const std::vector<std::string> train = {Stem("train") + "_01", Stem("train") + "_02", Stem("train") + "_oll"};
    auto frame = [&] {
        MoveMouseTo(1000, 20);
        Step(2);
        return PresentedFrame(*m_app);
    };
    auto shown = [&](const std::string& widget) { return PicturePoints(frame(), Find(widget.c_str())); };
    auto comeBack = [&] {
        Play("click Target_Back\nwait state 34\n");
        PlayHere(std::string(kFadeIn) + "click Target_h1\nwait state 35\n" + kFadeIn);
    };
    Enter(kNoSparkles);
    // The halves show plainly; the whole toy is faint until they are joined.
    for (size_t half = 0; half < 2; ++half)
        EXPECT_GE(shown(train[half]), 20) << train[half];
    Join("train");
    Play("click h1_i_train_oll\nwait 2 s\n");
    ASSERT_TRUE(Whole("train")->bFound);
    for (const std::string& widget : train)
        EXPECT_LE(shown(widget), 2) << widget << " before leaving";
    comeBack();
    for (const std::string& widget : train)
        EXPECT_LE(shown(widget), 2) << widget << " come back";
    for (const std::string& toy : kToys)
        if (toy != "train")
            Join(toy);
    Play("find-all\nwait 3 s\n");
    ASSERT_EQ(Scene().m_iCurState, 1);
    comeBack();
    const PresentedFrame after = frame();
    for (const std::string& toy : kToys)
        for (const char* part : {"_01", "_02", "_oll"})
            EXPECT_LE(PicturePoints(after, Find((Stem(toy) + part).c_str())), 2) << toy << part << " after the search";
}

// The twelve toys' names in the list read whole: each line's text drawn as
// the line clips it is the text drawn unclipped, so nothing of it runs past
// its field, and it lies inside the field.
TEST_F(ToysSearch, EveryToysNameReadsWholeInItsLine)
{
    Enter(kNoSparkles);
    MoveMouseTo(1000, 20);
    THiddenObjectsList& list = m_app->m_HiddenObjectsList;
    ASSERT_EQ(list.GetUsedCount(), 12);
    for (int line = 1; line <= list.GetUsedCount(); ++line) {
        hxWidget* widget = list.GetLineWidget(line);
        ASSERT_NE(widget, nullptr);
        std::string text;
        widget->GetProperty("Text", text);
        SCOPED_TRACE(text);
        EXPECT_FALSE(text.empty());
        Step(2);
        const PresentedFrame clipped(*m_app);
        widget->SetProperty("NoClipping", "1", 0);
        Step(2);
        const PresentedFrame whole(*m_app);
        widget->SetProperty("NoClipping", "0", 0);
        const FrameBox field = BoxOf(widget);
        EXPECT_EQ(PixelsChanged(clipped, whole, {field.left - 100, field.top - 10, field.width + 400, field.height + 20}),
                  0);
    }
}

// --- The end of the search -----------------------------------------------------------------------

// While toys are left the work query says so and the hint is spent on
// nothing; once all twelve are found the stage moves on, the screen has no
// work and the hint goes to scene 11's last step with the charge kept.
TEST_F(ToysSearch, AllTwelveFoundEndsTheSearchItsWorkAndItsSpentHints)
{
    Enter();
    EXPECT_TRUE(Work(0));
    ExpectHint(true, nullptr, nullptr);
    for (const std::string& toy : kToys)
        Join(toy);
    Play("find-all\nwait 3 s\n");
    for (const std::string& toy : kToys)
        EXPECT_FALSE(Visible((Stem(toy) + "_oll").c_str())) << toy;
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_FALSE(Work(0));
    EXPECT_FALSE(Work(3));
    ClearHint();
    EXPECT_FALSE(Hint());
    // Back in after the end: nothing to find, the stage kept.
    Play("click Target_Back\nwait state 34\n");
    PlayHere(std::string(kFadeIn) + "click Target_h1\nwait state 35\n" + kFadeIn);
    EXPECT_EQ(Scene().m_iCurState, 1);
    EXPECT_FALSE(Work(0));
}

// --- The ways back and the save -------------------------------------------------------------------

// The bar is not shown while the list is, so the back button stands for a
// call.
TEST_F(ToysSearch, BothWaysBackLeadToSceneSixteen)
{
    Enter();
    Play("click Target_Back\nwait state 34\n");
    Enter();
    m_pSounds->m_Calls.clear();
    Scene().GoBack();
    EXPECT_EQ(CountPlayed("SE_CLICK_CHANGESCREEN"), 2);
    // A second press during the fade-out starts nothing.
    Scene().GoBack();
    EXPECT_EQ(CountPlayed("SE_CLICK_CHANGESCREEN"), 2);
    Play("wait state 34\n");
}

TEST_F(ToysSearch, TheSaveElementHoldsTheVersionAndTheBaseOnly)
{
    Enter();
    Join("train");
    const std::string path = m_home.String() + "/golden.xml";
    ASSERT_TRUE(m_app->Save(path.c_str()));
    const TiXmlElement* outer = GameApp::GetSaveRoot()->FirstChildElement("Screen_16H1State");
    ASSERT_NE(outer, nullptr);
    const TiXmlElement* inner = outer->FirstChildElement("Screen_16H1State");
    ASSERT_NE(inner, nullptr);
    std::string attributes;
    for (const TiXmlAttribute* a = inner->FirstAttribute(); a != nullptr; a = a->Next())
        attributes += std::string(a->Name()) + " ";
    EXPECT_EQ(attributes.substr(0, attributes.find("m_fAchievementTimeGameStart")), "version ");
    std::string children;
    for (const TiXmlElement* child = inner->FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
        children += std::string(child->Value()) + " ";
    EXPECT_EQ(children, "HiddenObjectGame ");
}

} // namespace
} // namespace SceneTest
