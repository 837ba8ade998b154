/*
 * Tests the animation manager's registry and its update against XML files written to a temporary
 * folder and containers built in code. Slide supplies the file text and Built the code-made
 * containers, both driving properties of the widget w that SetUp creates. Tick moves the fake
 * clock and then runs Update, after which the tests read currentFrame, the last value the widget
 * recorded, or a FunctorProbe's counts of calls and deaths. Playback runs at 30 frames a second,
 * so 200 ms is frame 6. Several tests change the registry from a finish callback, while Update is
 * still running.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/AnimationTestSupport.h"
#include "platform/system/Trace.h"

namespace AnimationManagerCases {

using namespace AnimationTest;

// An animation of w|Left from "0" at frame 0 to `end` at frame 30.
std::string Slide(const char* end)
{
    // Thirty frames last one second, so an end of 300 moves the value by 10 a frame. The text of
    // `end` goes into the attribute unescaped and must not hold quotes or markup.
    return std::string("<AnimationContainer version=\"1\"><Track name=\"w|Left\" propertytype=\"1\">"
                       "<Key frame=\"0\" value=\"0\" flags=\"0\" /><Key frame=\"30\" value=\"") +
           end + "\" flags=\"0\" /></Track><TotalRange start=\"0\" end=\"30\" /></AnimationContainer>";
}

class AnimationManager : public AnimationFixture {
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        // Needs the base SetUp to have run, since that registers the "Recorder" class the widget
        // is created from.
        Widget("w");
    }
    // The names come in the registry's order, which is by name and not by creation, so expected
    // lists must be written sorted.
    std::vector<std::string> Registered()
    {
        std::vector<std::string> names;
        for (const auto& entry : Animations().GetRegistry())
            names.push_back(entry.first);
        return names;
    }
    // A code-built container over w|Top, frames 0..100.
    hxAnimationContainer* Built(const char* name)
    {
        hxAnimationContainer* anim = Animations().CreateAnimation(name);
        // AddKey takes the property before the widget, the reverse of the track name. At one unit
        // per frame, the value of Top equals the whole frame number.
        anim->AddKey("Top", "w", hxPropertyType_Integer, hxController_Linear, 0, "0");
        anim->AddKey("Top", "w", hxPropertyType_Integer, hxController_Linear, 100, "100");
        return anim;
    }
    void Tick(uint64_t nanoseconds)
    {
        // The clock moves first because Update takes the frame from the current game time; the
        // other way round a tick would show the previous time.
        Advance(nanoseconds);
        Animations().Update();
    }
};

TEST_F(AnimationManager, OneContainerPerNameAndOneRead)
{
    m_base.Write("slide.xml", Slide("300"));
    hxAnimationContainer* first = Animations().GetAnimation("slide.xml");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "slide.xml");
    // Changing the file behind a loaded container shows whether the next GetAnimation reads again:
    // the same pointer and the old 300 prove it does not.
    m_base.Write("slide.xml", Slide("900"));
    EXPECT_EQ(Animations().GetAnimation("slide.xml"), first);
    EXPECT_EQ(first->tracks.at("w|Left").keys.at(30).value, "300");
    // A file is one container whatever the letter case and separators of
    // its name; it keeps the name it was first asked for by.
    m_base.Write("fx/glow.xml", Slide("40"));
    hxAnimationContainer* glow = Animations().GetAnimation("Fx\\Glow.xml");
    ASSERT_NE(glow, nullptr);
    for (const char* spelling : {"SLIDE.XML", "Slide.xml"})
        EXPECT_EQ(Animations().GetAnimation(spelling), first) << spelling;
    for (const char* spelling : {"fx\\glow.xml", "FX/GLOW.XML"}) {
        EXPECT_EQ(Animations().GetAnimation(spelling), glow) << spelling;
        EXPECT_EQ(Animations().Find(spelling), glow) << spelling;
    }
    EXPECT_STREQ(glow->GetName(), "Fx\\Glow.xml");
    // slide.xml was loaded first yet comes second, and the failed spellings of neither file added
    // an entry.
    EXPECT_EQ(Registered(), (std::vector<std::string>{"Fx\\Glow.xml", "slide.xml"}));
    Animations().UnloadByName("FX\\GLOW.XML");
    EXPECT_EQ(Animations().Find("Fx\\Glow.xml"), nullptr);
}

TEST_F(AnimationManager, FindNeverLoads)
{
    m_base.Write("slide.xml", Slide("300"));
    // The file exists at this point, so null means that Find looked in the registry alone.
    EXPECT_EQ(Animations().Find("slide.xml"), nullptr);
    EXPECT_TRUE(Registered().empty());
    hxAnimationContainer* loaded = Animations().GetAnimation("slide.xml");
    EXPECT_EQ(Animations().Find("slide.xml"), loaded);
    EXPECT_EQ(Animations().Find(nullptr), nullptr);
}

TEST_F(AnimationManager, AMissingOrBrokenFileLoadsOnceItIsThere)
{
    EXPECT_EQ(Animations().GetAnimation("later.xml"), nullptr);
    EXPECT_TRUE(Registered().empty());
    // A failed load registers nothing but leaves a trace in the recorded misses, as the word
    // "animation" and the name asked for.
    const std::vector<std::string> misses = Platform::RecordedMisses();
    EXPECT_NE(std::find(misses.begin(), misses.end(), "animation later.xml"), misses.end());

    // Cut off inside a tag, so the parse fails. That failure must not be remembered either, or the
    // complete file written next would not load.
    m_base.Write("later.xml", "<AnimationContainer version=\"1\"><Track");
    EXPECT_EQ(Animations().GetAnimation("later.xml"), nullptr);
    m_base.Write("later.xml", Slide("5"));
    hxAnimationContainer* anim = Animations().GetAnimation("later.xml");
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->tracks.size(), 1u);
}

TEST_F(AnimationManager, DeepNestingIsRefused)
{
    std::string text = "<AnimationContainer version=\"1\">";
    // The tags are balanced, so the depth of 5000 is what gets the file refused, not a missing end
    // tag.
    for (int i = 0; i < 5000; ++i)
        text += "<Track name=\"w|Left\" propertytype=\"1\">";
    for (int i = 0; i < 5000; ++i)
        text += "</Track>";
    text += "</AnimationContainer>";
    m_base.Write("deep.xml", text);
    EXPECT_EQ(Animations().GetAnimation("deep.xml"), nullptr);
}

TEST_F(AnimationManager, UnloadByNameMakesTheNextUseReadTheFile)
{
    m_base.Write("slide.xml", Slide("300"));
    ASSERT_NE(Animations().GetAnimation("slide.xml"), nullptr);
    m_base.Write("slide.xml", Slide("900"));
    Animations().UnloadByName("slide.xml");
    EXPECT_TRUE(Registered().empty());
    hxAnimationContainer* again = Animations().GetAnimation("slide.xml");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->tracks.at("w|Left").keys.at(30).value, "900");
    // An unknown name is ignored and leaves the reloaded container registered.
    Animations().UnloadByName("not loaded");
    EXPECT_EQ(Registered().size(), 1u);
}

TEST_F(AnimationManager, TickAdvancesEveryRegisteredContainerOnTheGameTime)
{
    m_base.Write("slide.xml", Slide("300"));
    Animations().GetAnimation("slide.xml")->Play();
    Built("built")->PlayRange(0, 100, false);
    // Mid-frame: the pause below narrows the game time to a float.
    Tick(515 * kMillisecond);
    // 515 ms is frame 15.45. Left is at 300 * 15.45 / 30 = 154.5, written as 154, and Top at
    // 15.45, written as 15.
    EXPECT_EQ(Last("w", "Left"), "154");
    EXPECT_EQ(Last("w", "Top"), "15");
    hxPauseGameTime();
    Tick(kSecond);
    // Near 100000 s a float steps by about 7.8 ms, roughly a quarter of a frame. From 15.45 that
    // cannot leave frame 15, whereas a time right on a frame boundary could slip to 14.
    EXPECT_EQ(Animations().GetAnimation("slide.xml")->currentFrame, 15);
}

TEST_F(AnimationManager, ACallbackMayUnloadALaterContainer)
{
    FunctorProbe probe;
    // A range of one frame lasts about 33 ms, so the 200 ms tick ends it and runs the callback
    // inside Update.
    Built("a")->PlayRange(0, 1, false, probe.Make());
    hxAnimationContainer* b = Built("b");
    b->PlayRange(0, 100, false);
    hxAnimationContainer* c = Built("c");
    c->PlayRange(0, 100, false);
    probe.body = [&](hxWidgetEvent*) { Animations().Unload(b); };
    Tick(200 * kMillisecond);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(Registered(), (std::vector<std::string>{"a", "c"}));
    // c comes after the removed b and still gets its turn in the same tick: 0.2 s * 30 = frame 6.
    EXPECT_EQ(c->currentFrame, 6);
}

TEST_F(AnimationManager, ACallbackMayCallStopAll)
{
    m_base.Write("b.xml", Slide("300"));
    FunctorProbe first;
    FunctorProbe dropped;
    Built("a")->PlayRange(0, 1, false, first.Make());
    hxAnimationContainer* loaded = Animations().GetAnimation("b.xml");
    loaded->Play();
    Built("c")->PlayRange(0, 100, false, dropped.Make());
    first.body = [&](hxWidgetEvent*) { Animations().StopAll(); };
    Tick(200 * kMillisecond);
    // StopAll removes the code-built "a" while a's own finish callback is running; the file-loaded
    // container stays registered, merely stopped.
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(dropped.calls, 0);
    // The functor of a stopped container is freed without being called.
    EXPECT_EQ(dropped.deaths, 1);
    EXPECT_EQ(Registered(), std::vector<std::string>{"b.xml"});
    EXPECT_FALSE(loaded->IsPlaying());
    EXPECT_EQ(loaded->currentFrame, 0);  // stopped before its turn came
}

TEST_F(AnimationManager, ACallbackMayUnloadEveryLayout)
{
    FunctorProbe probe;
    FunctorProbe later;
    Built("a")->PlayRange(0, 1, false, probe.Make());
    Built("b")->PlayRange(0, 1, false, later.Make());
    probe.body = [&](hxWidgetEvent*) { Layouts().UnloadAll(); };
    Tick(200 * kMillisecond);
    EXPECT_EQ(probe.calls, 1);
    // b's range would also have ended in this tick, so zero calls show that it was gone before its
    // turn.
    EXPECT_EQ(later.calls, 0);
    EXPECT_EQ(later.deaths, 1);
    EXPECT_TRUE(Registered().empty());
}

TEST_F(AnimationManager, ContainersMadeDuringATickMoveOnTheNextOne)
{
    FunctorProbe probe;
    hxAnimationContainer* made = nullptr;
    Built("a")->PlayRange(0, 1, false, probe.Make());
    probe.body = [&](hxWidgetEvent*) {
        // Captured by reference, so the test can look at the container after the tick that made
        // it.
        made = Built("z");
        made->PlayRange(0, 100, false);
    };
    Tick(200 * kMillisecond);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->currentFrame, 0);
    Tick(100 * kMillisecond);
    // Play started at the time of the first tick, so only the 100 ms since then count: 0.1 s * 30
    // = frame 3.
    EXPECT_EQ(made->currentFrame, 3);
}

TEST_F(AnimationManager, UnloadAllButMainMenuKeepsMainMenuInAnyLetterCase)
{
    // The first three contain "mainmenu" when case is ignored and are kept. "Main_Menu" is dropped
    // because the underscore breaks the match, "menu" and "main" because they hold just a part of
    // it.
    for (const char* name : {"screen\\MainMenu\\glow.xml", "MAINMENU", "xmainmenux", "menu", "Main_Menu", "main"})
        Built(name);
    hxAnimationContainer* editor = Animations().GetEditorContainer();
    editor->AddKey("Left", "w", 1, 1, 0, "1");
    Animations().UnloadAllButMainMenu();
    EXPECT_EQ(Registered(), (std::vector<std::string>{"MAINMENU", "screen\\MainMenu\\glow.xml", "xmainmenux"}));
    // The editor container is fetched again instead of using the earlier pointer, which may not
    // outlive the unload.
    EXPECT_TRUE(Animations().GetEditorContainer()->tracks.empty());
}

TEST_F(AnimationManager, StopAllKeepsLoadedAnimations)
{
    m_base.Write("slide.xml", Slide("300"));
    FunctorProbe probe;
    hxAnimationContainer* loaded = Animations().GetAnimation("slide.xml");
    loaded->Play(probe.Make());
    Built("fly")->PlayRange(0, 100, false, probe.Make());
    Animations().StopAll();
    EXPECT_EQ(Registered(), std::vector<std::string>{"slide.xml"});
    EXPECT_FALSE(loaded->IsPlaying());
    EXPECT_EQ(probe.calls, 0);
    // Both functors die uncalled, the one of the loaded animation too, although its container
    // survives.
    EXPECT_EQ(probe.deaths, 2);
    EXPECT_EQ(Animations().GetAnimation("slide.xml"), loaded);
}

TEST_F(AnimationManager, ATakenNameGivesAContainerThatNeverPlaysButIsFreed)
{
    Platform::ScopedTraceCapture trace;
    hxAnimationContainer* first = Built("flyout");
    hxAnimationContainer* second = Animations().CreateAnimation("flyout");
    hxAnimationContainer* third = Animations().CreateAnimation("flyout");
    ASSERT_NE(second, first);
    // The refused container has a null name and is not in the registry; the caller still gets a
    // usable object, and the clash is written to the trace.
    EXPECT_EQ(second->GetName(), nullptr);
    EXPECT_NE(trace.Text().find("flyout"), std::string::npos);
    EXPECT_EQ(Registered(), std::vector<std::string>{"flyout"});

    FunctorProbe probe;
    second->AddKey("Top", "w", 1, 1, 0, "0");
    second->AddKey("Top", "w", 1, 1, 10, "10");
    second->PlayRange(0, 10, false, probe.Make());
    third->PlayRange(0, 10, false, probe.Make());
    Tick(2 * kSecond);
    // It counts as playing, but Update does not reach it, so two seconds leave it on frame 0 and
    // its functor uncalled.
    EXPECT_TRUE(second->IsPlaying());
    EXPECT_EQ(second->currentFrame, 0);
    EXPECT_EQ(probe.calls, 0);

    Animations().Unload(second);
    EXPECT_EQ(probe.deaths, 1);
    EXPECT_EQ(Registered(), std::vector<std::string>{"flyout"});
    Animations().ClearAll();
    // ClearAll also frees the unregistered third container, and its functor with it.
    EXPECT_EQ(probe.deaths, 2);
    EXPECT_TRUE(Registered().empty());
    Animations().Unload(first);  // already gone: nothing
}

TEST_F(AnimationManager, PlayingAMissingAnimationRunsItsFinishAtOnce)
{
    FunctorProbe probe;
    EXPECT_EQ(hxPlayAnimation("missing.xml", probe.Make()), nullptr);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.deaths, 1);
    // The finish call carries no animation, so a handler must cope with a null sender.
    EXPECT_EQ(probe.senders, std::vector<hxAnimationContainer*>{nullptr});

    m_base.Write("slide.xml", Slide("300"));
    hxAnimationContainer* anim = hxPlayAnimation("slide.xml", probe.Make(), true);
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->IsPlaying());
    EXPECT_TRUE(anim->loop);
    // The counts still stand at 1 from the missing file: the looping animation holds its functor
    // and has not called it.
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.deaths, 1);
}

} // namespace
