/*
 * Checks how one message travels: first to the editor callback, then to the animation hooks, then
 * to the chosen widgets in name order, until someone gives a non-zero answer. The widgets write
 * their names into a log shared with the fixture, so the log shows who heard the message and in
 * what order. Several tests delete, create or rename widgets from inside a handler, because the
 * walk has to survive changes to the very list it is going through.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineTestSupport.h"

namespace MessageHubCases {

using namespace EngineTest;
using Names = std::vector<std::string>;

class MessageHub : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        for (const char* name : {"A", "B", "C", "D"}) {
            TestWidget* w = Create(name);
            // The widgets write through this pointer into a fixture member, which outlives
            // TearDown.
            w->m_pDelivery = &m_delivery;
        }
    }
    // Clears the log first, so the result holds this delivery alone; the answer is left in
    // m_answer.
    Names Deliver(int flags, const char* name)
    {
        m_delivery.clear();
        hxMsgTick message;
        m_answer = hxSendMessage(&message, flags, name);
        return m_delivery;
    }
    Names m_delivery;
    // Starts at a value no receiver here answers with, so an answer that was never stored would
    // show.
    int m_answer = -5;
};

TEST_F(MessageHub, FlagsChooseTheWidgets)
{
    Find("B")->m_bSelected = true;
    Find("D")->m_bSelected = true;
    const struct {
        int flags;
        const char* name;
        Names expected;
    } cases[] = {
        {hxDeliverAllWidgets, nullptr, {"A", "B", "C", "D"}},
        {hxDeliverEveryone, "C", {"A", "B", "C", "D"}},
        {hxDeliverSelected, nullptr, {"B", "D"}},
        {hxDeliverNamed, "C", {"C"}},
        {hxDeliverNamed, "c", {}},
        {hxDeliverNamed, nullptr, {}},
        {hxDeliverSelected | hxDeliverNamed, "A", {"A", "B", "D"}},
        {0, "A", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Deliver(c.flags, c.name), c.expected) << c.flags << " " << (c.name ? c.name : "null");
        EXPECT_EQ(m_answer, 0);
    }
}

TEST_F(MessageHub, TheFirstNonZeroAnswerEndsTheDelivery)
{
    // Static because the callback is a plain function pointer, so its lambda can't capture, and a
    // local struct can't use the function's ordinary locals. Statics outlive the test, hence the
    // clear.
    static std::vector<std::string> order;
    static int editorAnswer = 0;
    order.clear();
    Layouts().m_pfnEditorCallback = [](hxEditorMessage*, int, const char*) {
        order.push_back("editor");
        return editorAnswer;
    };
    struct Animations : hxAnimationHooks {
        int HandleEditorMessage(hxEditorMessage*, int, const char*) override
        {
            order.push_back("animations");
            return answer;
        }
        void ClearAll() override {}
        int answer = 0;
    } animations;
    hxSetAnimationHooks(&animations);

    // B is logged and then answers 2, so C and D never hear the message.
    Find("B")->m_onCommand = [](TestWidget&, hxEditorMessage*) { return 2; };
    EXPECT_EQ(Deliver(hxDeliverAllWidgets, nullptr), (Names{"A", "B"}));
    EXPECT_EQ(m_answer, 2);
    EXPECT_EQ(order, (Names{"editor", "animations"}));

    animations.answer = 1;
    EXPECT_EQ(Deliver(hxDeliverAllWidgets, nullptr), Names{});
    EXPECT_EQ(m_answer, 1);

    order.clear();
    editorAnswer = 7;
    EXPECT_EQ(Deliver(hxDeliverAllWidgets, nullptr), Names{});
    EXPECT_EQ(m_answer, 7);
    EXPECT_EQ(order, Names{"editor"});
    // Both resets are needed: the static answer would outlast the test, and the hooks point to an
    // object on this stack frame.
    editorAnswer = 0;
    hxSetAnimationHooks(nullptr);
}

TEST_F(MessageHub, AWidgetMayDeleteItselfAndOthersWithoutEndingTheWalk)
{
    // B deletes itself and C; A, D and the widget B makes after itself still
    // hear the message, each once.
    Find("B")->m_onCommand = [this](TestWidget&, hxEditorMessage*) {
        Layouts().DeleteWidget("B");
        Layouts().DeleteWidget("C");
        // BB sorts after B, so the walk still has it ahead. A name before B would be missed.
        Create("BB")->m_pDelivery = &m_delivery;
        return 0;
    };
    EXPECT_EQ(Deliver(hxDeliverAllWidgets, nullptr), (Names{"A", "B", "BB", "D"}));
    Flush();
    EXPECT_EQ(RegisteredNames(), (Names{"A", "BB", "D"}));

    // A widget deleting one it has already passed changes nothing after it.
    Find("D")->m_onCommand = [this](TestWidget&, hxEditorMessage*) {
        // A has already heard this message, so it is still in the expected list below.
        Layouts().DeleteWidget("A");
        return 0;
    };
    EXPECT_EQ(Deliver(hxDeliverAllWidgets, nullptr), (Names{"A", "BB", "D"}));
    Flush();
}

TEST_F(MessageHub, RenamingDuringTheWalkGoesOnAboveTheOldName)
{
    // The walk goes on with the next name above B. The widget now called BZ is therefore heard a
    // second time, while C, now A0, has dropped below B and is missed. On the second call both old
    // names are unknown, and the renames do nothing.
    Find("B")->m_onCommand = [this](TestWidget&, hxEditorMessage*) {
        Layouts().RenameWidget("C", "A0");
        Layouts().RenameWidget("B", "BZ");
        return 0;
    };
    EXPECT_EQ(Deliver(hxDeliverAllWidgets, nullptr), (Names{"A", "B", "BZ", "D"}));
    EXPECT_EQ(RegisteredNames(), (Names{"A", "A0", "BZ", "D"}));
}

TEST_F(MessageHub, DeletionInsideAClickCallbackOfTheEventsSender)
{
    // The game deletes the clicked widget and a sibling from the widget's
    // own callback, run while the widget handles the event.
    struct Scene {
        void OnClick(hxWidgetEvent* event)
        {
            clicked = event->sender;
            g_pLayoutManager->DeleteWidget(event->sender->GetName().c_str());
            g_pLayoutManager->DeleteWidget("C");
            // The sender is still readable after its own deletion, because the object lives until
            // the deferred deletes run.
            nameAfter = event->sender->GetName();
        }
        hxWidget* clicked = nullptr;
        std::string nameAfter;
    } scene;
    hxRegisterCallback::Register("OnPick", hxMakeFunctor(&scene, &Scene::OnClick));
    TestWidget* b = Find("B");
    b->SetProperty("OnClickCallback", "OnPick", 0);
    b->m_onCommand = [](TestWidget& self, hxEditorMessage*) {
        hxWidgetEvent event;
        event.sender = &self;
        // Runs the callback by the name that SetProperty stored, which puts the deletion two calls
        // deep inside the delivery.
        hxRegisterCallback::Run(self.m_sOnClick, &event);
        return 0;
    };
    EXPECT_EQ(Deliver(hxDeliverNamed, "B"), Names{"B"});
    // Checked before Flush, while the pointer still refers to a live widget.
    EXPECT_EQ(scene.clicked, b);
    EXPECT_EQ(scene.nameAfter, "B");
    Flush();
    EXPECT_EQ(RegisteredNames(), (Names{"A", "D"}));
    // The functor points to the local scene, so it must not stay registered after the test.
    hxRegisterCallback::Unregister("OnPick");
}

TEST_F(MessageHub, WithoutTheEngineNothingIsDelivered)
{
    hxShutdownEngine();
    hxMsgTick message;
    EXPECT_EQ(hxSendMessage(&message, hxDeliverEveryone, nullptr), 0);
    EXPECT_EQ(hxSendMessage(nullptr, hxDeliverEveryone, nullptr), 0);
    // Started again because TearDown shuts the engine down itself and expects it to be running.
    hxInitEngine(m_app.get(), false);
}

} // namespace
