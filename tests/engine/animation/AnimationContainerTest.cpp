/*
 * Checks keyframe animation at two levels: a single track that computes a value for a frame, and a
 * container that plays a range of frames and passes the values to widgets. The container tests
 * share a fixture with one keyed track and a recorder of property calls. Time moves only when a
 * test advances the clock, and Update then turns the elapsed time into a frame. Completion
 * callbacks are watched through probes that count their calls and deletions.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/AnimationTestSupport.h"

namespace AnimationContainerCases {

using namespace AnimationTest;

struct Key {
    int frame;
    const char* value;
    int flags;
};

// Keys are stored by frame, and emplace keeps the first one if a frame is listed twice. Note that
// a stored key takes its flags before its value, the reverse of the order in Key.
hxAnimationTrack MakeTrack(int propertyType, int controllerType, std::vector<Key> keys)
{
    hxAnimationTrack track;
    track.propertyType = propertyType;
    track.controllerType = controllerType;
    for (const Key& key : keys)
        track.keys.emplace(key.frame, hxAnimationKey{key.flags, key.value});
    return track;
}

// Each row evaluates one track at one frame. Subframes are thousandths of a frame: frame 15 with
// subframe 500 is 15.5 of 30, or 51.67 on the ramp, and an integer track cuts that to "51".
// Between two keys a missing interpolation makes the evaluation fail, but past or on the last key
// none is needed, so even an unknown controller succeeds there.
TEST(AnimationTrack, EvaluatesKeysAndBetweenThem)
{
    const std::vector<Key> ramp = {{0, "0", 0}, {30, "100", 0}};
    const std::vector<Key> held = {{0, "0", hxKey_Hold}, {30, "100", 0}};
    // Halfway up this peak the Hermite curve stands at 6.875, where a straight line would give 5.
    // The float track prints "6.87500" and the integer track "6".
    const std::vector<Key> peak = {{0, "0", 0}, {10, "10", 0}, {20, "0", 0}};
    // Between the two equal keys the curve swings above them, so an integer reaches 278. A colour
    // channel is held at 255 instead, since a larger value would spill into the next channel.
    const std::vector<Key> plateau = {{0, "0", 0}, {10, "255", 0}, {20, "255", 0}};
    const struct {
        const char* what;
        int propertyType;
        int controllerType;
        std::vector<Key> keys;
        int frame;
        int subframe;
        bool found;
        const char* value;
        bool exact;
    } cases[] = {
        {"int linear midway", 1, 1, ramp, 15, 0, true, "50", false},
        {"int linear with subframe", 1, 1, ramp, 15, 500, true, "51", false},
        {"after the last key", 1, 1, ramp, 45, 0, true, "100", false},
        {"on the last key", 1, 1, ramp, 30, 0, true, "100", true},
        {"on the first key", 1, 1, ramp, 0, 0, true, "0", true},
        {"negative frame", 1, 1, ramp, -1, 0, false, "", false},
        {"subframe clamps at the next key", 1, 1, ramp, 29, 5000, true, "100", false},
        {"hold keeps the key", 1, 1, held, 29, 999, true, "0", false},
        {"hold ends at the next key", 1, 1, held, 30, 0, true, "100", true},
        {"colour channel by channel", 2, 1, {{0, "0x00ffffff", 0}, {30, "0xffffffff", 0}}, 15, 0, true,
         "0x7fffffff", false},
        {"float", 3, 1, {{0, "0", 0}, {4, "1", 0}}, 1, 0, true, "0.25000", false},
        {"float NaN reads 0", 3, 1, {{0, "nan", 0}, {4, "inf", 0}}, 1, 0, true, "0.00000", false},
        {"hermite int without previous key", 1, 2, peak, 5, 0, true, "6", false},
        {"hermite float", 3, 2, peak, 5, 0, true, "6.87500", false},
        {"hermite int overshoots", 1, 2, plateau, 15, 0, true, "278", false},
        {"hermite colour clamps", 2, 2, {{0, "0", 0}, {10, "0xff", 0}, {20, "0xff", 0}}, 15, 0, true,
         "0x000000ff", false},
        {"hermite colour", 2, 2, {{0, "0", 0}, {10, "0xff", 0}, {20, "0", 0}}, 5, 0, true, "0x000000af",
         false},
        {"hermite next to a hold is linear", 1, 2, {{0, "0", 0}, {10, "10", hxKey_Hold}, {20, "0", 0}}, 5, 0,
         true, "5", false},
        {"int extremes do not overflow", 1, 1, {{0, "-2147483648", 0}, {10, "2147483647", 0}}, 5, 0, true, "0",
         false},
        {"string between keys keeps the earlier", 0, 1, {{0, "first", 0}, {10, "second", 0}}, 5, 0, true,
         "first", false},
        {"string on its key", 0, 2, {{0, "first", 0}, {10, "second", 0}}, 10, 0, true, "second", true},
        {"unknown controller between keys", 1, 7, ramp, 15, 0, false, "", false},
        {"unknown controller on the first key", 1, 7, ramp, 0, 0, false, "", false},
        {"unknown controller after the last key", 1, 7, ramp, 30, 0, true, "100", true},
        {"unknown property type", 9, 1, ramp, 15, 0, false, "", false},
        {"before a single key", 1, 1, {{10, "7", 0}}, 9, 0, false, "", false},
        {"after a single key", 1, 1, {{10, "7", 0}}, 12, 0, true, "7", false},
        {"before the first of two", 1, 1, {{10, "7", 0}, {20, "9", 0}}, 5, 0, false, "", false},
        {"keys at negative frames", 1, 1, {{INT_MIN, "0", 0}, {INT_MAX, "10", 0}}, 0, 0, true, "5", false},
    };
    for (const auto& c : cases) {
        const hxAnimationTrack track = MakeTrack(c.propertyType, c.controllerType, c.keys);
        std::string out = "untouched";
        // The flag starts as the opposite of what is expected, so a call that forgets to write it
        // fails the check.
        bool exact = !c.exact;
        int flags = -1;
        const bool found = track.Evaluate(c.frame, c.subframe, out, &exact, &flags);
        EXPECT_EQ(found, c.found) << c.what;
        // The value and the exact flag are compared only when a value was found and expected. For
        // rows that expect a failure, the empty text is never looked at.
        if (found && c.found) {
            EXPECT_EQ(out, c.value) << c.what;
            EXPECT_EQ(exact, c.exact) << c.what;
        }
    }
}

// Frame 3 lies between the keys and reports the flags of the key at 0, and frame 12 reports those
// of the key at 10. The extra bits 8 and 4 show that flags come back unfiltered.
TEST(AnimationTrack, ReportsTheFlagsOfTheKeyAtOrBefore)
{
    const hxAnimationTrack track = MakeTrack(1, 1, {{0, "0", hxKey_Hold | 8}, {10, "10", 4}});
    bool exact = false;
    int flags = 0;
    std::string out;
    ASSERT_TRUE(track.Evaluate(3, 0, out, &exact, &flags));
    EXPECT_EQ(flags, hxKey_Hold | 8);
    ASSERT_TRUE(track.Evaluate(12, 0, out, &exact, &flags));
    EXPECT_EQ(flags, 4);
}

class AnimationContainer : public AnimationFixture {
protected:
    // A container of its own with the track w|Left keyed 0 "0" (hold), 10
    // "10", 20 "40".
    void SetUp() override
    {
        AnimationFixture::SetUp();
        Widget("w");
        m_anim.AddKey("Left", "w", hxPropertyType_Integer, hxController_Linear, 0, "0");
        m_anim.AddKey("Left", "w", hxPropertyType_Integer, hxController_Linear, 10, "10");
        m_anim.AddKey("Left", "w", hxPropertyType_Integer, hxController_Linear, 20, "40");
        // AddKey takes no flags, so the hold is set on the stored key afterwards. Tracks are filed
        // under the widget name, a bar and the property name.
        m_anim.tracks.at("w|Left").keys.at(0).flags = hxKey_Hold;
    }

    hxAnimationContainer m_anim;
};

// The flags passed on combine three bits: 0x1 is set on each of these calls, 0x2 when the frame is
// exactly on a key, and 0x10 when the key in force is a hold. Frame 0 is on a hold key and gives
// 0x13, while frame 5 is merely held and gives 0x11.
TEST_F(AnimationContainer, ValuesReachTheWidgetWithAnimationFlags)
{
    const struct {
        int frame;
        PropertyCall call;
    } cases[] = {
        {0, {"w", "Left", "0", 0x13}},   // hold key, its own frame
        {5, {"w", "Left", "0", 0x11}},   // held
        {10, {"w", "Left", "10", 0x3}},  // exact key
        {15, {"w", "Left", "25", 0x1}},  // between keys
        {25, {"w", "Left", "40", 0x1}},  // after the last key
    };
    for (const auto& c : cases) {
        m_calls.clear();
        m_anim.SetFrame(c.frame, 0, true);
        ASSERT_EQ(m_calls.size(), 1u) << c.frame;
        EXPECT_EQ(m_calls[0], c.call);
    }
    EXPECT_FLOAT_EQ(Recorder("w")->GetLeft(), 40.0f);
    m_calls.clear();
    // With the last argument false the position is stored but no widget is touched. Frame 7 with
    // subframe 250 reads as 7.25.
    m_anim.SetFrame(7, 250, false);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(m_anim.currentFrame, 7);
    EXPECT_FLOAT_EQ(m_anim.currentFrameF, 7.25f);
}

TEST_F(AnimationContainer, TracksWithoutWidgetOrBarChangeNothing)
{
    m_anim.AddKey("Top", "later", hxPropertyType_Float, hxController_Linear, 0, "3");
    m_anim.tracks.emplace("no bar at all", MakeTrack(1, 1, {{0, "1", 0}}));
    const std::string longText(5000, 'x');
    m_anim.AddKey("Text", "w", hxPropertyType_String, hxController_Linear, 0, longText.c_str());

    // Four tracks exist, but one names a widget that is not there yet and one has a name that
    // cannot be split into widget and property. Both are skipped without stopping the others.
    m_anim.SetFrame(0, 0, true);
    EXPECT_EQ(m_calls.size(), 2u);  // w|Left and w|Text
    EXPECT_EQ(Recorder("w")->m_sText, longText);

    // The widget is created after its track and still gets its value on the next SetFrame, so an
    // early miss does not disable a track.
    Widget("later");
    m_anim.SetFrame(0, 0, true);
    EXPECT_EQ(Last("later", "Top"), "3");
    EXPECT_EQ(m_anim.tracks.size(), 4u);
}

// Frame 10 already has a key, so the new value is dropped. The track was created as a linear
// integer track and stays one, whatever types a later call passes.
TEST_F(AnimationContainer, AddKeyKeepsTheFirstKeyAndTheTrackTypes)
{
    m_anim.AddKey("Left", "w", hxPropertyType_Float, hxController_Hermite, 10, "99");
    const hxAnimationTrack& track = m_anim.tracks.at("w|Left");
    EXPECT_EQ(track.keys.at(10).value, "10");
    EXPECT_EQ(track.propertyType, hxPropertyType_Integer);
    EXPECT_EQ(track.controllerType, hxController_Linear);
    // No cut at some buffer length.
    const std::string widget(400, 'n');
    m_anim.AddKey("Left", widget.c_str(), 1, 1, 0, "1");
    EXPECT_EQ(m_anim.tracks.count(widget + "|Left"), 1u);
}

TEST_F(AnimationContainer, PlaysThirtyFramesASecondAndFinishesOnce)
{
    FunctorProbe probe;
    const double start = hxGameTime();
    m_anim.PlayRange(0, 30, false, probe.Make());
    // PlayRange applies the start frame itself; no Update has run yet.
    EXPECT_EQ(Last("w", "Left"), "0");
    EXPECT_TRUE(m_anim.IsPlaying());

    const struct {
        double at;  // seconds after the start
        int frame;
        bool playing;
        int calls;
    } ticks[] = {
        {0.5, 15, true, 0},
        {1.0, 30, true, 0},
        {31.0 / 30.0 - 0.001, 30, true, 0},
        {31.0 / 30.0 + 0.001, 30, false, 1},
        {2.0, 30, false, 1},
    };
    for (const auto& t : ticks) {
        AdvanceTo(start, t.at);
        m_anim.Update(hxGameTime());
        EXPECT_EQ(m_anim.currentFrame, t.frame) << t.at;
        EXPECT_EQ(m_anim.IsPlaying(), t.playing) << t.at;
        EXPECT_EQ(probe.calls, t.calls) << t.at;
    }
    EXPECT_EQ(probe.deaths, 1);
    EXPECT_EQ(probe.senders, std::vector<hxAnimationContainer*>{&m_anim});
    EXPECT_EQ(Last("w", "Left"), "40");
}

// A cycle is 30 frames long, not 31, because the end frame and the next start frame share a slot.
// The second cycle therefore counts from 1.0 s: at about 1.044 s it is at frame 1, and at 1.52 s
// at frame 15.
TEST_F(AnimationContainer, LoopShowsTheEndFrameThenGoesOnFromTheStart)
{
    FunctorProbe probe;
    const double start = hxGameTime();
    m_anim.PlayRange(0, 30, true, probe.Make());
    const double wrap = 31.0 / 30.0 + 0.001;
    const struct {
        double at;
        int frame;
    } ticks[] = {
        {1.0, 30},
        {wrap, 30},          // frame 31 reached: the end frame shows
        {wrap + 0.01, 1},    // the next cycle began 30 frames after the first
        {1.52, 15},
    };
    for (const auto& t : ticks) {
        AdvanceTo(start, t.at);
        m_anim.Update(hxGameTime());
        EXPECT_EQ(m_anim.currentFrame, t.frame) << t.at;
        EXPECT_TRUE(m_anim.IsPlaying());
    }
    EXPECT_EQ(probe.calls, 0);

    // Clearing the loop lets the running cycle finish. At 2.2 s it is 36 frames in, past the end,
    // so the container stops on frame 30 and only now runs the callback, which the earlier wrap
    // did not.
    m_anim.ClearLoop();
    AdvanceTo(start, 2.2);
    m_anim.Update(hxGameTime());
    EXPECT_FALSE(m_anim.IsPlaying());
    EXPECT_EQ(m_anim.currentFrame, 30);
    EXPECT_EQ(probe.calls, 1);
}

// The normal container sees 215 ms, then nothing, then 100 ms more: 6.45 and finally 9.45 frames.
// The other one also counts the 300 ms of the pause and reaches 15.45.
TEST_F(AnimationContainer, PausedGameTimeFreezesAllButRealClockContainers)
{
    hxAnimationContainer real;
    real.AddKey("Top", "w", hxPropertyType_Integer, hxController_Linear, 0, "0");
    real.AddKey("Top", "w", hxPropertyType_Integer, hxController_Linear, 30, "30");
    real.UseRealClock();
    m_anim.PlayRange(0, 20, false);
    real.PlayRange(0, 30, false);

    // Mid-frame times: pausing narrows the game time to a float, which far
    // into a run is a few milliseconds coarse.
    Advance(215 * kMillisecond);
    m_anim.Update(hxGameTime());
    real.Update(hxGameTime());
    EXPECT_EQ(m_anim.currentFrame, 6);
    hxPauseGameTime();
    Advance(300 * kMillisecond);
    m_anim.Update(hxGameTime());
    // The argument is the paused game time, yet this container moves on, so it must take the time
    // from its own clock.
    real.Update(hxGameTime());
    EXPECT_EQ(m_anim.currentFrame, 6);
    EXPECT_EQ(real.currentFrame, 15);
    hxResumeGameTime();
    Advance(100 * kMillisecond);
    m_anim.Update(hxGameTime());
    EXPECT_EQ(m_anim.currentFrame, 9);
}

// The clock does not move between SpeedUp and Update, so the higher pace also covers the time
// already played: 100 ms count as 9 frames instead of 3.
TEST_F(AnimationContainer, SpeedUpTriplesThePace)
{
    m_anim.PlayRange(0, 100, false);
    Advance(100 * kMillisecond);
    m_anim.SpeedUp();
    m_anim.Update(hxGameTime());
    EXPECT_EQ(m_anim.currentFrame, 9);
}

// Finishing must be settled before the callback runs. If Update stopped the container or dropped
// its functor afterwards, it would undo the play that the callback has just started. The new range
// stands at frame 0 with its own functor still waiting.
TEST_F(AnimationContainer, CallbackMayPlayItsOwnContainerAgain)
{
    FunctorProbe first;
    FunctorProbe second;
    first.body = [&](hxWidgetEvent*) {
        m_anim.PlayRange(0, 10, false, second.Make());
        // The running functor is not deleted under its own call.
        EXPECT_EQ(first.deaths, 0);
    };
    m_anim.PlayRange(0, 10, false, first.Make());
    Advance(kSecond);
    m_anim.Update(hxGameTime());
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.deaths, 1);
    EXPECT_TRUE(m_anim.IsPlaying());
    EXPECT_EQ(second.deaths, 0);
    EXPECT_EQ(m_anim.currentFrame, 0);
}

// Both functors report to the same probe, so deaths counts them together: the second PlayRange
// deletes the first functor and Stop deletes the second. Neither runs, even after the time at
// which the range would have ended.
TEST_F(AnimationContainer, StopAndReplayDropTheCallbackUnrun)
{
    FunctorProbe probe;
    m_anim.PlayRange(0, 10, false, probe.Make());
    m_anim.PlayRange(0, 10, false, probe.Make());
    EXPECT_EQ(probe.deaths, 1);
    m_anim.Stop();
    EXPECT_EQ(probe.deaths, 2);
    EXPECT_FALSE(m_anim.IsPlaying());
    Advance(2 * kSecond);
    m_anim.Update(hxGameTime());
    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(m_anim.currentFrame, 0);
}

TEST_F(AnimationContainer, PlayIfStoppedAndSeekToEnd)
{
    m_anim.totalStart = 10;
    m_anim.totalEnd = 20;
    // SeekToEnd applies the value at totalEnd without starting playback, which is why the next
    // PlayIfStopped does start, from frame 10.
    m_anim.SeekToEnd();
    EXPECT_EQ(Last("w", "Left"), "40");
    EXPECT_FALSE(m_anim.IsPlaying());
    m_anim.PlayIfStopped(true);
    EXPECT_EQ(Last("w", "Left"), "10");
    EXPECT_TRUE(m_anim.loop);
    Advance(100 * kMillisecond);
    m_anim.Update(hxGameTime());
    // The container is still playing, so this call changes nothing: the frame stays at 13 instead
    // of going back to 10, and loop keeps its earlier value.
    m_anim.PlayIfStopped(false);
    EXPECT_EQ(m_anim.currentFrame, 13);
    EXPECT_TRUE(m_anim.loop);
    // The duration is 20 frames although the range from 10 to 20 spans only 10, so it is not the
    // playing time of that range.
    EXPECT_FLOAT_EQ(m_anim.GetDuration(), 20 * hxFrameSeconds);
}

} // namespace
