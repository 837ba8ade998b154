// The effects manager on the demo data's five effect layouts and animations.

#include "GameTestSupport.h"
#include "engine/animation/hxAnimationContainer.h"
#include "game/EffectsManager.h"

namespace GameTest {
namespace EffectsManagerCases {

// Plays effects by index and follows each one's widget and animation from start to end, through
// saving and loading, changes of state and a missing file. A test starts the app, loads the
// effects and calls PlayEffect, then moves the clock with Tick so that the animation can run out
// and its callback can hide the widget. Widgets and animations are looked up in the global layout
// and animation managers, so what a test sees depends on what was loaded before.
class EffectsManagerTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        WriteShellData(m_program);
    }
    void Start()
    {
        // Starting the app loads none of the effects' animations, so LoadEffects is called as a
        // step of its own.
        StartAppAs("Bob");
        AdvanceSeconds(1.0);
        TEffectsManager::LoadEffects();
    }
    TEffectsManager& Effects() { return m_app->m_EffectsManager; }
    // The one widget of an effect's layout.
    hxWidget* EffectWidget(int index)
    {
        // Gives null for a layout that is not loaded or is empty; tests that use the result
        // unchecked need the effects loaded first.
        hxLayoutSet* set = g_pLayoutManager->GetLayoutSet(TEffectsManager::GetLayoutName(index));
        return set != nullptr && !set->empty() ? *set->begin() : nullptr;
    }
    void Tick(double seconds)
    {
        // The clock moves before the update, so the update sees the whole step and an animation
        // that ends within it finishes here.
        AdvanceSeconds(seconds);
        g_pAnimationManager->Update();
    }
};

TEST_F(EffectsManagerTest, PlaysCentredAndHidesAtTheEnd)
{
    Start();
    hxWidget* found = EffectWidget(0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetInt("Visible"), 0);
    // The odd width shows the half is rounded down: 400 - 100/2 and 400 - 101/2 both give 350, and
    // 300 - 50/2 gives 275. No time passes between the two plays, so the second restarts an effect
    // still running.
    for (int width : {100, 101}) {
        SCOPED_TRACE(width);
        found->SetInt("Width", width, 0);
        found->SetInt("Height", 50, 0);
        Effects().PlayEffect(&Effects(), 0, 400, 300, 241, 7);
        EXPECT_EQ(found->GetInt("Left"), 350);
        EXPECT_EQ(found->GetInt("Top"), 275);
        EXPECT_EQ(found->GetInt("zOrder"), 241);
        EXPECT_EQ(found->GetInt("Layer"), 7);
        EXPECT_EQ(found->GetInt("Visible"), 1);
        EXPECT_EQ(found->GetInt("IgnoreMouseClicks"), 1);
    }
    Tick(1.0);
    EXPECT_EQ(found->GetInt("Visible"), 0);
    // The other effects were not touched.
    EXPECT_EQ(EffectWidget(2)->GetInt("Visible"), 0);
}

// An effect's animation first asked for in another spelling of its file is
// the same container under that name; the effect still hides at its end.
TEST_F(EffectsManagerTest, AnEffectFirstAskedForInAnotherSpellingStillHidesAtItsEnd)
{
    StartAppAs("Bob");
    AdvanceSeconds(1.0);
    // This request must come before LoadEffects, so the test does not use Start, which would load
    // the usual spelling first.
    ASSERT_NE(g_pAnimationManager->GetAnimation("screen/particles/FOUND/found.xml"), nullptr);
    TEffectsManager::LoadEffects();
    Effects().PlayEffect(&Effects(), 0, 400, 300, 241, 7);
    EXPECT_EQ(EffectWidget(0)->GetInt("Visible"), 1);
    Tick(1.0);
    EXPECT_EQ(EffectWidget(0)->GetInt("Visible"), 0);
}

TEST_F(EffectsManagerTest, ASavedRunningEffectContinuesAfterLoadingAndHidesAtItsEnd)
{
    Start();
    Effects().PlayEffect(&Effects(), 0, 400, 300, 241, 7);
    // A tenth of a second leaves the animation in the middle of its run when it is saved.
    Tick(0.1);
    TiXmlElement scene("Screen_02State");
    TEffectsManager::Save(&scene);
    const TiXmlElement* saved = scene.FirstChildElement("EffectsManager");
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved->Attribute("version"), "1");
    for (int index = 0; index < TEffectsManager::kEffectCount; ++index)
        EXPECT_NE(saved->FirstChildElement(("effect_anim" + std::to_string(index)).c_str()), nullptr) << index;

    // A change of state stops it without its callback.
    TEffectsManager::StopAll();
    // Time enough for the effect to end, yet the widget stays visible because StopAll dropped the
    // callback that hides it.
    Tick(1.0);
    EXPECT_EQ(EffectWidget(0)->GetInt("Visible"), 1);

    // Load gets the manager as well as the element, and the callback works again: the next second
    // hides the widget.
    TEffectsManager::Load(&Effects(), &scene);
    EXPECT_TRUE(g_pAnimationManager->Find(TEffectsManager::GetAnimationName(0))->IsPlaying());
    Tick(1.0);
    EXPECT_EQ(EffectWidget(0)->GetInt("Visible"), 0);
}

TEST_F(EffectsManagerTest, NoCallbackAfterAStateChange)
{
    Start();
    m_app->SetState(STATE_SCREEN_02, true);
    // Entering the scene replaced the layouts, so the effects are loaded again before one is
    // played.
    TEffectsManager::LoadEffects();
    Effects().PlayEffect(&Effects(), 2, 100, 100, 128, 5);
    hxWidget* nicely = EffectWidget(2);
    ASSERT_EQ(nicely->GetInt("Visible"), 1);
    // A change to a state without a screen of its own keeps the layouts, so
    // a finish that still ran would hide the effect.
    m_app->SetState(STATE_EXIT, false);
    Tick(1.0);
    hxAnimationContainer* animation = g_pAnimationManager->Find(TEffectsManager::GetAnimationName(2));
    ASSERT_NE(animation, nullptr);
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_EQ(nicely->GetInt("Visible"), 1);
}

TEST_F(EffectsManagerTest, StopAllLoadsNothingAndLoadWithoutTheElementRestoresNothing)
{
    StartAppAs("Bob");
    // Called before anything is loaded, so Find must still return null for each animation
    // afterwards.
    TEffectsManager::StopAll();
    for (int index = 0; index < TEffectsManager::kEffectCount; ++index)
        EXPECT_EQ(g_pAnimationManager->Find(TEffectsManager::GetAnimationName(index)), nullptr);

    AdvanceSeconds(1.0);
    TEffectsManager::LoadEffects();
    Effects().PlayEffect(&Effects(), 1, 100, 100, 128, 5);
    // The scene element has no EffectsManager child, and Load must leave the effect already
    // running as it is.
    TiXmlElement scene("Screen_02State");
    TEffectsManager::Load(&Effects(), &scene);
    EXPECT_TRUE(g_pAnimationManager->Find(TEffectsManager::GetAnimationName(1))->IsPlaying());
}

TEST_F(EffectsManagerTest, AMissingAnimationSkipsItsEffect)
{
    // The generator writes lower-case names.
    ASSERT_TRUE(std::filesystem::remove(std::filesystem::path(m_program.String()) / "screen/particles/found/found.xml"));
    Start();
    Effects().PlayEffect(&Effects(), 0, 400, 300, 241, 7);
    // The widget is shown even though there is no animation to play.
    EXPECT_EQ(EffectWidget(0)->GetInt("Visible"), 1);
    TiXmlElement scene("Screen_02State");
    TEffectsManager::Save(&scene);
    const TiXmlElement* saved = scene.FirstChildElement("EffectsManager");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->FirstChildElement("effect_anim0"), nullptr);
    EXPECT_NE(saved->FirstChildElement("effect_anim1"), nullptr);
    // Load and StopAll must both pass over the effect without a container; getting through them is
    // the check.
    TEffectsManager::Load(&Effects(), &scene);
    TEffectsManager::StopAll();
}

} // namespace
} // namespace GameTest
