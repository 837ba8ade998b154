// A change of page or screen holds the mouse from what lies behind it, as a
// page does, until it ends by one rule: its test answers false at a frame's
// end, its owner ends it, or every layout is unloaded.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/EngineTestSupport.h"

namespace ChangesCases {

using namespace EngineTest;

class Changes : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_pScreen = Create("Screen", nullptr, "Screen");
        m_pScreen->Resize(0.0f, 0.0f, 1024, 768);
        // Only the three below take the mouse.
        m_pScreen->m_bMouseVisible = false;
        // Three widgets over one another at the same place, by order.
        m_pBack = Place("Back", 10);
        m_pWayOut = Place("WayOut", 20);
        m_pFront = Place("Front", 250);
    }
    TestWidget* Place(const char* name, int order)
    {
        TestWidget* widget = Create(name, m_pScreen);
        widget->Resize(100.0f, 100.0f, 50, 50);
        m_pScreen->RemoveChild(widget);
        widget->m_iZOrder = order;
        m_pScreen->AddChild(widget);
        return widget;
    }
    // The widget that takes the mouse where all three lie, with `hidden`
    // hidden.
    Glim::Widget* TakerWithout(std::initializer_list<TestWidget*> hidden)
    {
        for (TestWidget* widget : hidden)
            widget->m_bVisible = false;
        Glim::Widget* taker = Manager().FindWidgetAt(120, 120, nullptr, nullptr);
        for (TestWidget* widget : hidden)
            widget->m_bVisible = true;
        return taker;
    }

    TestWidget* m_pScreen = nullptr;
    TestWidget* m_pBack = nullptr;
    TestWidget* m_pWayOut = nullptr;
    TestWidget* m_pFront = nullptr;
};

TEST_F(Changes, WhatLiesBehindAChangeTakesNoMouseButItsLiveWidgetsAndWhatLiesInFront)
{
    bool running = true;
    Layouts().BeginChange("fade", 240, [&running] { return running; }, {"WayOut"});
    EXPECT_TRUE(Layouts().IsChanging("fade"));
    EXPECT_EQ(Layouts().GetTopPage(), "fade");
    EXPECT_EQ(TakerWithout({}), m_pFront);
    EXPECT_EQ(TakerWithout({m_pFront}), m_pWayOut);
    EXPECT_EQ(TakerWithout({m_pFront, m_pWayOut}), nullptr);
}

TEST_F(Changes, AChangeEndsWhenItsTestFirstAnswersFalseAtAFramesEnd)
{
    int asked = 0;
    bool running = true;
    Layouts().BeginChange("slide", 240, [&] {
        ++asked;
        return running;
    });
    // Begun again while it runs: still one change, its first test kept.
    Layouts().BeginChange("slide", 240, [] { return false; });
    Layouts().UpdateChanges();
    EXPECT_TRUE(Layouts().IsChanging("slide"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(TakerWithout({m_pFront}), nullptr);

    running = false;
    EXPECT_EQ(TakerWithout({m_pFront}), nullptr) << "the test is asked only at a frame's end";
    Layouts().UpdateChanges();
    EXPECT_FALSE(Layouts().IsChanging("slide"));
    EXPECT_FALSE(Layouts().IsChanging());
    EXPECT_EQ(TakerWithout({m_pFront}), m_pWayOut);
    Flush();
}

TEST_F(Changes, AChangeEndsByItsOwnersWordAndWithEveryLayout)
{
    Layouts().BeginChange("flight", 240, [] { return true; });
    Layouts().EndChange("flight");
    EXPECT_FALSE(Layouts().IsChanging("flight"));
    EXPECT_EQ(TakerWithout({m_pFront}), m_pWayOut);

    Layouts().BeginChange("fade", 240, [] { return true; });
    Layouts().UnloadAll();
    EXPECT_FALSE(Layouts().IsChanging());
    EXPECT_EQ(Layouts().GetTopPage(), "");
    Flush();
}

// A change's end may end another or begin the next (a fade-out's end enters
// the next screen, whose fade-in is a change of its own).
TEST_F(Changes, ATestMayEndOrBeginOtherChanges)
{
    Layouts().BeginChange("a", 240, [] { return true; });
    Layouts().BeginChange("b", 200, [] {
        g_pLayoutManager->EndChange("a");
        g_pLayoutManager->BeginChange("c", 240, [] { return true; });
        return false;
    });
    Layouts().UpdateChanges();
    EXPECT_FALSE(Layouts().IsChanging("a"));
    EXPECT_FALSE(Layouts().IsChanging("b"));
    EXPECT_TRUE(Layouts().IsChanging("c"));
    EXPECT_EQ(TakerWithout({m_pFront}), nullptr);
    Flush();
}

} // namespace ChangesCases
