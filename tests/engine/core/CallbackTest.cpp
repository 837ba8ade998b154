/*
 * Tests the callback registry, which maps a name to one owned functor. Handlers append to the
 * shared g_calls when Run reaches them, so the tests check both which functor ran and in what
 * order. CountedFunctor adds a count of destructions to show when the registry frees what it owns.
 * The registry outlives a test, so TearDown removes the names used here; the functors point at
 * objects local to the tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/hxRegisterCallback.h"

namespace CallbackCases {

std::vector<std::string> g_calls;

// Counts the destruction of functors, so the registry's freeing shows.
template <class T>
class CountedFunctor : public ThxFunctorBase {
public:
    // The functor adds to *destroyed as it dies, so the counter must outlive the registration. The
    // tests using it see to that by having the functor freed before they end.
    CountedFunctor(T* object, void (T::*member)(hxWidgetEvent*), int* destroyed)
        : m_inner(object, member), m_destroyed(destroyed) {}
    ~CountedFunctor() override { ++*m_destroyed; }
    void Call(hxWidgetEvent* event) override { m_inner.Call(event); }

private:
    ThxFunctor<T> m_inner;
    int* m_destroyed;
};

struct Handler {
    std::string id;
    hxWidgetEvent* seen = nullptr;
    int calls = 0;
    void OnEvent(hxWidgetEvent* event)
    {
        seen = event;
        ++calls;
        g_calls.push_back(id);
    }
};

struct Base {
    virtual ~Base() = default;
    virtual void Fire(hxWidgetEvent*) { g_calls.push_back("Base"); }
};
struct Derived : Base {
    void Fire(hxWidgetEvent*) override { g_calls.push_back("Derived"); }
};

struct First {
    virtual ~First() = default;
    int firstValue = 1;
};
struct Second {
    int secondValue = 22;
    // Reads a member through `this`, so a functor that kept the address of the whole Both object
    // would yield some other value than 22.
    void Check(hxWidgetEvent*) { g_calls.push_back(std::to_string(secondValue)); }
};
// First comes first and has data of its own, so the Second part does not start where Both does.
// The values 1, 22 and 333 differ to show which int was read.
struct Both : First, Second {
    int ownValue = 333;
};

// Unregisters its own name while it runs, then keeps using its own state.
struct SelfRemover {
    std::string name;
    int after = 0;
    void OnEvent(hxWidgetEvent*)
    {
        // Removes the registration whose functor is making this very call; the lines after it must
        // still run normally.
        hxRegisterCallback::Unregister(name);
        after = 7;
        g_calls.push_back(name);
    }
};

class CallbackTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    void TearDown() override
    {
        // A new test that registers another name must add it here. A name left behind would win
        // over the next test's registration and point at a dead object. Names not registered are
        // ignored.
        for (const char* name : {"MenuPlay", "Self", "Virtual", "Second", "Other"})
            hxRegisterCallback::Unregister(name);
    }
};

TEST_F(CallbackTest, FirstRegistrationWinsAndTheRefusedFunctorIsFreed)
{
    Handler f1{"f1"}, f2{"f2"};
    int destroyed = 0;
    hxRegisterCallback::Register("MenuPlay", std::make_unique<CountedFunctor<Handler>>(&f1, &Handler::OnEvent, &destroyed));
    hxRegisterCallback::Register("MenuPlay", std::make_unique<CountedFunctor<Handler>>(&f2, &Handler::OnEvent, &destroyed));
    // The refused f2 functor is freed within Register; the one for f1 stays until Unregister
    // brings the count to 2.
    EXPECT_EQ(destroyed, 1);
    hxRegisterCallback::Run("MenuPlay", nullptr);
    EXPECT_EQ(g_calls, std::vector<std::string>{"f1"});

    hxRegisterCallback::Unregister("MenuPlay");
    EXPECT_EQ(destroyed, 2);
    // Once unregistered, the name is free again and f2 can take it.
    hxRegisterCallback::Register("MenuPlay", hxMakeFunctor(&f2, &Handler::OnEvent));
    hxRegisterCallback::Run("MenuPlay", nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"f1", "f2"}));
}

TEST_F(CallbackTest, EmptyAndUnknownNamesDoNothing)
{
    Handler h{"h"};
    hxRegisterCallback::Register("MenuPlay", hxMakeFunctor(&h, &Handler::OnEvent));
    hxRegisterCallback::Run("", nullptr);
    hxRegisterCallback::Run("menuplay", nullptr);  // names are case-sensitive
    hxRegisterCallback::Run("Nothing", nullptr);
    hxRegisterCallback::Unregister("Nothing");
    EXPECT_EQ(h.calls, 0);
}

TEST_F(CallbackTest, TheRecordIsPassedThroughAsGiven)
{
    Handler h{"h"};
    hxRegisterCallback::Register("MenuPlay", hxMakeFunctor(&h, &Handler::OnEvent));
    // A non-null marker that is not dereferenced. As seen starts out null, the check below would
    // otherwise pass even if the handler had not run.
    h.seen = reinterpret_cast<hxWidgetEvent*>(&h);
    hxRegisterCallback::Run("MenuPlay", nullptr);
    EXPECT_EQ(h.seen, nullptr);

    hxWidgetEvent event;
    event.x = 4;
    event.y = 5;
    hxRegisterCallback::Run("MenuPlay", &event);
    // Comparing addresses shows that the handler gets the caller's own record, not a copy.
    EXPECT_EQ(h.seen, &event);
    EXPECT_EQ(h.seen->x, 4);
    EXPECT_FALSE(event.IsFromWidget());
    EXPECT_FALSE(event.IsFromAnimation());
}

TEST_F(CallbackTest, VirtualMembersDispatchAndSecondBasesGetTheirOwnThis)
{
    Derived derived;
    // The member is named through Base but the object is a Derived, so the call must go through
    // the virtual table.
    hxRegisterCallback::Register("Virtual", hxMakeFunctor(&derived, &Base::Fire));
    Both both;
    hxRegisterCallback::Register("Second", hxMakeFunctor(&both, &Both::Check));
    hxRegisterCallback::Run("Virtual", nullptr);
    hxRegisterCallback::Run("Second", nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Derived", "22"}));
}

TEST_F(CallbackTest, ACallbackUnregisteringItselfCompletesAndIsFreedAfterwards)
{
    SelfRemover remover{"Self"};
    int destroyed = 0;
    hxRegisterCallback::Register(
        "Self", std::make_unique<CountedFunctor<SelfRemover>>(&remover, &SelfRemover::OnEvent, &destroyed));
    hxRegisterCallback::Run("Self", nullptr);
    EXPECT_EQ(remover.after, 7);
    EXPECT_EQ(destroyed, 1);
    // The name is gone by now, so this Run adds nothing and g_calls keeps its single entry.
    hxRegisterCallback::Run("Self", nullptr);
    EXPECT_EQ(g_calls, std::vector<std::string>{"Self"});
}

TEST_F(CallbackTest, ACallbackMayRegisterAndRunOthers)
{
    struct Chain {
        Handler other{"other"};
        void OnEvent(hxWidgetEvent* event)
        {
            // Adds one entry and removes the running one while the outer Run is still in progress.
            // The nested Run finishes first, which puts "other" ahead of "chain".
            hxRegisterCallback::Register("Other", hxMakeFunctor(&other, &Handler::OnEvent));
            hxRegisterCallback::Unregister("MenuPlay");
            hxRegisterCallback::Run("Other", event);
            g_calls.push_back("chain");
        }
    } chain;
    hxRegisterCallback::Register("MenuPlay", hxMakeFunctor(&chain, &Chain::OnEvent));
    hxRegisterCallback::Run("MenuPlay", nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"other", "chain"}));
}

} // namespace
