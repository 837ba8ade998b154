// A hidden-object search played through the window system on the demo
// data: every instance, the collectible and the morphing object clicked;
// the search ends; saved, left and entered again, it stays found. The
// hint button, the hint, found and tutorial windows played on it too.

#include <tinyxml.h>

#include "DemoHarness.h"
#include "engine/animation/hxAnimationContainer.h"
#include "engine/animation/hxAnimationManager.h"
#include "engine/core/hxRegisterCallback.h"
#include "game/GameApp.h"
#include "gameplay/HiddenObjectsList.h"
#include "gameplay/HintManager.h"
#include "gameplay/Inventory.h"

namespace SceneTest {
namespace SearchDemoCases {

// Plays a search of twelve objects with clicks and stepped time, then drives the hint button, hint
// text, found window and tutorial on the same demo layout. Scene records are built inside the
// callback given to StartScene, so entering the state again builds them afresh. The base fixture
// generates the data for a virtual list of manifests, which the derived fixture extends before
// adding its own scene and hint setup. Checks read the scene's log and counters, the app's
// managers and the widgets' visibility.
constexpr const char* kSearchLayout = "screen\\demo_search\\layout.xml";

class SearchDemo : public DemoFixture {
protected:
    void SetUp() override
    {
        DemoFixture::SetUp();
        GenerateDemoData(m_program, Manifests());
    }
    // SetUp calls this after construction, so a derived fixture's override is the one used and its
    // data is generated in the same pass.
    virtual std::vector<const char*> Manifests() const
    {
        return {"program.txt", "sounds.txt", "inventory.txt", "extras.txt", "demo_search.txt"};
    }
    // Counts exact matches in the scene's log, so a search that ended twice would show as 2 rather
    // than pass as finished.
    int Finished() { return static_cast<int>(std::count(m_pScene->m_Log.begin(), m_pScene->m_Log.end(),
                                                         "FinishHiddenObjectMode")); }
};

TEST_F(SearchDemo, EverythingFoundSavedAndEnteredAgain)
{
    // Declared outside the callback and captured by reference: empty on the first entry, so
    // nothing is loaded, and filled before the second, which then takes the load branch.
    std::string saved;
    StartScene({}, 1024, [&saved](TestScene& scene) {
        (void)g_pLayoutManager->LoadLayout(kSearchLayout, false);
        (void)g_pLayoutManager->LoadLayout(TInventory::kHudLayout, false);
        GameApp::GetInventory()->RestoreItemWidgets();
        GameApp::GetHiddenObjectsList()->RefreshItems();
        scene.ResetHiddenObjects(true, true, true, false);
        // Only the twelfth object names an inventory item, which is what the later HasItem check
        // relies on.
        for (int i = 1; i <= 12; ++i)
            scene.AddHiddenObject("Thing" + std::to_string(i), "DS_obj" + std::to_string(i), i,
                                  i == 12 ? "inventory_key" : "", true, true, false, false);
        scene.AddCollectObject("DS_coin", "DS_coin_fly", 4, true, false);
        scene.AddMorphingObject("DS_morph_fly", "DS_morph", "DS_morph_1", "DS_morph_2", 2, true, false);
        scene.StartHiddenObjectSearch();
        // The save is loaded last, after the reset and the start of the search; loaded earlier,
        // its found state would be exposed to that reset.
        if (!saved.empty()) {
            TiXmlDocument document;
            document.Parse(saved.c_str());
            scene.LoadState(document.RootElement(), false);
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(m_app->m_HiddenObjectsList.GetUsedCount(), 12);
    for (int i = 1; i <= 12; ++i) {
        Click("DS_obj" + std::to_string(i));
        Step(5);
    }
    // Objects may still be flying after the last click. The cap of 500 steps keeps a flight that
    // never ends from hanging the test.
    for (int i = 0; i < 500 && m_pScene->IsFoundAnimationPending(); ++i)
        Step(1);
    EXPECT_EQ(Finished(), 1);
    EXPECT_TRUE(m_app->m_Inventory.HasItem("inventory_key"));
    // Twelve finds a twentieth of a second apart: all three speed bits.
    EXPECT_EQ(m_app->m_iAchievementFlags & 0xE, 0xE);
    // The search has already finished once here, so its end does not wait for the coin or the
    // morphing object; both still answer clicks afterwards.
    Click("DS_coin");
    Click("DS_morph");
    Step(400);
    EXPECT_TRUE(m_pScene->m_CollectObjects[0].bHidden);
    EXPECT_FALSE(m_pScene->HasMorphingObjectLeft());

    // The state goes through XML text and is parsed again on entry, so the round trip covers
    // writing and reading, not just the element in memory.
    TiXmlElement element("Screen_DemoState");
    m_pScene->SaveState(&element);
    TiXmlPrinter printer;
    element.Accept(&printer);
    saved = printer.CStr();
    // Enters the test state again, which runs the setup callback a second time; saved must be
    // filled by now.
    m_app->SetState(kTestState, false);
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(m_pScene->CountFoundInstances("Thing" + std::to_string(i)), 1) << i;
    EXPECT_FALSE(Visible("DS_obj1"));
    EXPECT_FALSE(Visible("DS_coin"));
    EXPECT_FALSE(Visible("DS_morph"));
}

// The search with the hint button, the hint, found and tutorial windows.
class HintDemo : public SearchDemo {
protected:
    std::vector<const char*> Manifests() const override
    {
        std::vector<const char*> names = SearchDemo::Manifests();
        names.insert(names.end(), {"effects.txt", "hintmanager.txt", "hintwindow.txt", "sceneryobjectsfound.txt",
                                   "tutorial.txt"});
        return names;
    }
    // An ASSERT in this helper returns only from the helper, so each test checks HasFatalFailure
    // again after calling it.
    void StartSearch()
    {
        StartScene({}, 1024, [](TestScene& scene) {
            (void)g_pLayoutManager->LoadLayout(kSearchLayout, false);
            (void)g_pLayoutManager->LoadLayout(TInventory::kHudLayout, false);
            (void)g_pLayoutManager->LoadLayout(THintManager::kParticleLayout, false);
            GameApp::Get()->m_HintWindow.LoadLayout();
            GameApp::GetInventory()->RestoreItemWidgets();
            GameApp::GetHiddenObjectsList()->RefreshItems();
            scene.ResetHiddenObjects(true, true, true, false);
            for (int i = 1; i <= 12; ++i)
                scene.AddHiddenObject("Thing" + std::to_string(i), "DS_obj" + std::to_string(i), i, "", true, true,
                                      false, false);
            scene.StartHiddenObjectSearch();
            // The scene's steps: an instance left, else the last resort.
            scene.m_OnHint = [](TestScene& s) {
                // The first test sees the charge spent after the true return and kept after the
                // false one.
                if (s.HintHiddenObject())
                    return true;
                s.ShowFallbackHint();
                return false;
            };
        });
        ASSERT_FALSE(HasFatalFailure());
        Hints().Init();
        Hints().SetHintMaker(m_pScene);
        // With 40 seconds for a full recharge, 20 seconds bring the level to frame 50.
        m_app->GetMenu()->m_Difficulty.m_fHintTime = 40.0f;
    }
    THintManager& Hints() { return m_app->m_HintManager; }
    // Gives -1 when the level animation does not exist, which cannot be mistaken for frame 0.
    int LevelFrame()
    {
        hxAnimationContainer* level = g_pAnimationManager->Find(THintManager::kAnimLevel);
        return level != nullptr ? level->currentFrame : -1;
    }
};

TEST_F(HintDemo, AHintAtAnInstanceRechargesAndTheLastResortSpeaksWhenAllIsFound)
{
    StartSearch();
    ASSERT_FALSE(HasFatalFailure());
    // Set first so that the false checked below can come only from using the hint.
    m_pScene->m_bAchievementHintIsNotUsed = true;
    Click(THintManager::kButton);
    EXPECT_EQ(m_pScene->m_iHintsAsked, 1);
    EXPECT_EQ(Played("SE_HINT_USED"), 1);
    EXPECT_FALSE(Hints().IsHintCharged());
    EXPECT_FALSE(m_pScene->m_bAchievementHintIsNotUsed);
    // The first instance's box, DS_obj1 at (40, 40) 50 x 50.
    EXPECT_GE(Hints().m_HintTarget[0], 40.0f);
    EXPECT_LT(Hints().m_HintTarget[0], 90.0f);
    EXPECT_GE(Hints().m_HintTarget[1], 40.0f);
    EXPECT_LT(Hints().m_HintTarget[1], 90.0f);
    Step(10);
    EXPECT_TRUE(Visible("particle1_hint_line"));

    // Pressed again while recharging: nothing asked.
    Click(THintManager::kButton);
    EXPECT_EQ(m_pScene->m_iHintsAsked, 1);
    // Just past the 40 second recharge, so the charge is full and the scene has been told once.
    AdvanceGameTime(40.1);
    EXPECT_TRUE(Hints().IsHintCharged());
    EXPECT_EQ(m_pScene->m_iRecharged, 1);

    for (int i = 1; i <= 12; ++i) {
        Click("DS_obj" + std::to_string(i));
        Step(5);
    }
    for (int i = 0; i < 500 && m_pScene->IsFoundAnimationPending(); ++i)
        Step(1);
    EXPECT_EQ(Finished(), 1);

    // Nothing left to point at: the scene says it has work, so the text.
    m_pScene->m_OnHasWork = [](const std::vector<int>&, int flags) { return flags == 1; };
    Click(THintManager::kButton);
    // Two and not three: the press during the recharge never reached the scene.
    EXPECT_EQ(m_pScene->m_iHintsAsked, 2);
    EXPECT_TRUE(Hints().IsHintCharged());
    Step(1);
    EXPECT_TRUE(Visible("hint_text"));
    EXPECT_EQ(Property("hint_text"), "Nothing to do here now...");
}

TEST_F(HintDemo, TheFoundWindowsOkAndTheTutorialSkipThroughTheInputQueue)
{
    StartSearch();
    ASSERT_FALSE(HasFatalFailure());
    // One running total for both windows: 1 after the found window, 2 after the skipped tutorial,
    // 3 after the step that is not shown. The functors are made from the counter's address, so it
    // has to outlive their calls.
    int closed = 0;
    struct Counter {
        int* count;
        void Run(hxWidgetEvent*) { ++*count; }
    } counter{&closed};
    m_app->m_FoundWindow.Show({{"DS_obj1", "Thing1"}}, hxMakeFunctor(&counter, &Counter::Run));
    EXPECT_EQ(Property("sof_item_text"), "Thing1");
    Click("sof_ok");
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(m_app->m_FoundWindow.IsShown());

    TTutorialWindow& tutorial = m_app->m_TutorialWindow;
    tutorial.ShowStep(hxMakeFunctor(&counter, &Counter::Run), "Find the things.", "DS_obj1", "", false);
    Step(20);
    Click("tut_skip");
    AdvanceGameTime(1.0);
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(Find("tut_frame"), nullptr);
    // Skipped: later steps run their callback without showing.
    tutorial.ShowStep(hxMakeFunctor(&counter, &Counter::Run), "Again.", "DS_obj2", "", false);
    // No step lies between the call and this check, so the callback runs inside ShowStep itself.
    EXPECT_EQ(closed, 3);
    EXPECT_EQ(Find("tut_frame"), nullptr);
}

TEST_F(HintDemo, TheLevelAnimationFollowsTheRechargeAndShowsFullOnLeavingSkipMode)
{
    StartSearch();
    ASSERT_FALSE(HasFatalFailure());
    Click(THintManager::kButton);
    ASSERT_FALSE(Hints().IsHintCharged());
    AdvanceGameTime(20.0);
    EXPECT_EQ(LevelFrame(), 50);

    // A puzzle's skip shows its own level; the hint recharges meanwhile
    // but completes only outside skip mode.
    m_app->GetMenu()->m_Difficulty.m_fSkipTime = 90.0f;
    Hints().StartSkipMode("p_demo_skip", 0.0);
    // 45 of the 90 skip seconds give frame 50. The hint has had 20 + 45 = 65 seconds, more than
    // its 40, yet stays uncharged until a step after skip mode.
    AdvanceGameTime(45.0);
    EXPECT_EQ(LevelFrame(), 50);
    EXPECT_FALSE(Hints().IsHintCharged());
    Hints().LeaveSkipMode();
    EXPECT_EQ(LevelFrame(), 100);
    Step(1);
    EXPECT_TRUE(Hints().IsHintCharged());
    EXPECT_EQ(LevelFrame(), 100);

    // Left while the hint still recharges: the level stays where it was
    // until the next frame shows the hint's own.
    Click(THintManager::kButton);
    ASSERT_FALSE(Hints().IsHintCharged());
    Hints().StartSkipMode("p_demo_skip", 0.0);
    // 9 of 90 seconds give frame 10 for the skip. The hint's own level is 9 of 40, or 22.5
    // percent, which the step after leaving shows as frame 22.
    AdvanceGameTime(9.0);
    EXPECT_EQ(LevelFrame(), 10);
    Hints().LeaveSkipMode();
    EXPECT_EQ(LevelFrame(), 10);
    Step(1);
    EXPECT_EQ(LevelFrame(), 22);
}

} // namespace
} // namespace SceneTest
