/*
 * Turns key frames held as text into property values and hands them to widgets found by name.
 * PlayRange sets the frame range and start time, Update turns the seconds since then into a frame
 * and thousandths, and SetFrame evaluates the tracks there and passes the results to ApplyValue.
 * Evaluate picks the keys around the frame and blends them linearly or along a Hermite curve. The
 * start time belongs to one of two clocks, so a switch during play has to convert it. The finish
 * functor leaves the container before it runs.
 */
#include "engine/animation/hxAnimationContainer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "engine/core/hxEditorMessage.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/core/hxMessageHub.h"
#include "engine/core/hxPropertyTable.h"
#include "engine/core/hxPropertyText.h"
#include "engine/widgets/hxWidget.h"
#include "platform/system/GameClock.h"

namespace {

using KeyIterator = std::map<int, hxAnimationKey>::const_iterator;

// The value texts, written into `out` whose storage is reused. to_chars
// gives the bytes of "%1.5f" and "%d" without the cost of a format string.
void FormatFloat5(std::string& out, double value)
{
    // Room for a sign, 57 digits, the point and five decimals; to_chars reports an error for
    // anything longer and the slower path below takes over.
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 5);
    if (error == std::errc()) {
        out.assign(buffer, end);
        return;
    }
    // A huge value read from a file: up to 309 digits before the point.
    out.resize(400);
    auto [longEnd, longError] = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, 5);
    out.resize(longError == std::errc() ? static_cast<size_t>(longEnd - out.data()) : 0);
}

void FormatInt(std::string& out, int value)
{
    char buffer[16];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.assign(buffer, end);
}

void FormatColor(std::string& out, uint32_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    char buffer[10] = {'0', 'x'};
    // The highest four bits come first: shifts run 28, 24, down to 0, so 0xff8000 gives
    // "0x00ff8000", with its leading zeros kept.
    for (int i = 0; i < 8; ++i)
        buffer[2 + i] = kDigits[(value >> (28 - 4 * i)) & 0xFu];
    out.assign(buffer, sizeof buffer);
}

// atof as a double; NaN and infinities read 0.
double ParseDouble(const char* text)
{
    const double value = std::strtod(text, nullptr);
    return std::isfinite(value) ? value : 0.0;
}

// The parameters are 64-bit so that int frames widen before the subtraction; INT_MAX minus a
// negative frame would overflow in int.
float Frames(int64_t from, int64_t to)
{
    return static_cast<float>(to - from);
}

uint32_t Channel(uint32_t color, int channel)
{
    return (color >> (8 * channel)) & 0xFFu;
}

uint32_t PackChannels(const int (&channels)[4])
{
    // Blue, green, red, alpha.
    return ((static_cast<uint32_t>(channels[3]) * 256u + static_cast<uint32_t>(channels[2])) * 256u +
            static_cast<uint32_t>(channels[1])) * 256u + static_cast<uint32_t>(channels[0]);
}

bool Linear(int propertyType, const std::string& v0, const std::string& v1, float t, std::string& out)
{
    switch (propertyType) {
    case hxPropertyType_Integer: {
        const int y0 = hxParseDecimal(v0.c_str());
        const int y1 = hxParseDecimal(v1.c_str());
        // The difference in 64 bits: two far-apart ints overflow in 32.
        const float value = static_cast<float>(static_cast<int64_t>(y1) - y0) * t + static_cast<float>(y0);
        FormatInt(out, hxFloatToInt(value));
        return true;
    }
    case hxPropertyType_Color: {
        const uint32_t c0 = hxParseColor(v0.c_str());
        const uint32_t c1 = hxParseColor(v1.c_str());
        int channels[4];
        for (int i = 0; i < 4; ++i) {
            const int a = static_cast<int>(Channel(c0, i));
            const int b = static_cast<int>(Channel(c1, i));
            // The cast drops the fraction: 0 to 255 at t = 0.5 gives 127. With t in 0..1 the
            // result stays between the two ends, which PackChannels needs, as it does not mask its
            // inputs.
            channels[i] = static_cast<int>(static_cast<float>(b - a) * t + static_cast<float>(a));
        }
        FormatColor(out, PackChannels(channels));
        return true;
    }
    case hxPropertyType_Float: {
        const float y0 = hxParseFloat(v0.c_str());
        const double y1 = ParseDouble(v1.c_str());
        FormatFloat5(out, y0 + (y1 - y0) * t);
        return true;
    }
    default:
        return false;
    }
}

// What Evaluate knows about the keys outside the segment. The weights wp and wn are the segment's
// length divided by the span that also takes in the neighbour; each is meaningful only when its
// flag is set.
struct HermiteWeights {
    bool hasPrevious;
    bool hasNext;
    float wp;
    float wn;
    float t;
};

float Hermite(const HermiteWeights& w, float y0, float y1, float yp, float yn)
{
    const float d = y1 - y0;
    float m0 = 0.0f;
    float m1 = 0.0f;
    // The sum equals wp * (y1 - yp): the slope from the previous key to the segment's end, scaled
    // to the segment's length. The next key's side mirrors it.
    if (w.hasPrevious)
        m0 = w.wp * (y0 - yp) + w.wp * d;
    if (w.hasNext)
        m1 = w.wn * (yn - y1) + w.wn * d;
    // An end without a neighbour gets the tangent that makes the curvature zero there. This leans
    // on the other end's tangent, so at least one neighbour must exist; Evaluate uses Linear when
    // there is none. Example: yp = 0, y0 = 0, y1 = 100, wp = 0.5 and no next key give m0 = 50, m1
    // = 125 and 40.625 at t = 0.5.
    if (!w.hasPrevious)
        m0 = (3.0f * d - m1) * 0.5f;
    if (!w.hasNext)
        m1 = (3.0f * d - m0) * 0.5f;
    const float t = w.t;
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const float h10 = t3 - 2.0f * t2 + t;
    const float h01 = (3.0f - 2.0f * t) * t2;
    const float h11 = t3 - t2;
    return h00 * y0 + h01 * y1 + h10 * m0 + h11 * m1;
}

bool HermiteValue(int propertyType, const HermiteWeights& w, const std::string& v0, const std::string& v1,
                  const std::string& vp, const std::string& vn, std::string& out)
{
    switch (propertyType) {
    case hxPropertyType_Integer: {
        // A missing neighbour's text is parsed too, but Hermite does not read that number while
        // its flag is false.
        auto y = [](const std::string& text) { return static_cast<float>(hxParseDecimal(text.c_str())); };
        FormatInt(out, hxFloatToInt(Hermite(w, y(v0), y(v1), y(vp), y(vn))));
        return true;
    }
    case hxPropertyType_Float: {
        auto y = [](const std::string& text) { return hxParseFloat(text.c_str()); };
        FormatFloat5(out, Hermite(w, y(v0), y(v1), y(vp), y(vn)));
        return true;
    }
    case hxPropertyType_Color: {
        const uint32_t c0 = hxParseColor(v0.c_str());
        const uint32_t c1 = hxParseColor(v1.c_str());
        const uint32_t cp = hxParseColor(vp.c_str());
        const uint32_t cn = hxParseColor(vn.c_str());
        int channels[4];
        for (int i = 0; i < 4; ++i) {
            auto y = [i](uint32_t c) { return static_cast<float>(Channel(c, i)); };
            const float value = Hermite(w, y(c0), y(c1), y(cp), y(cn));
            // Unlike a straight blend the curve can overshoot its keys, so the channel is clamped
            // before packing; 260 would otherwise carry into the next channel.
            channels[i] = static_cast<int>(std::clamp(value, 0.0f, 255.0f));
        }
        FormatColor(out, PackChannels(channels));
        return true;
    }
    default:
        return false;
    }
}

// Truncation toward zero that saturates at the 64-bit range; NaN gives 0.
int64_t TruncateToInt64(float value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it. The
    // limits lie just inside the 64-bit range for the same reason.
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18f)
        return INT64_MAX;
    if (value <= -9.2e18f)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

} // namespace

bool hxAnimationTrack::Evaluate(int frame, int subframe, std::string& out, bool* exactKey, int* keyFlags) const
{
    if (frame < 0 || keys.empty())
        return false;
    auto setKey = [&](KeyIterator key) {
        if (exactKey != nullptr)
            *exactKey = frame == key->first;
        if (keyFlags != nullptr)
            *keyFlags = key->second.flags;
    };

    // The first key strictly after the frame. A key on the frame itself therefore becomes k0 with
    // t = 0: with keys 0, 10 and 20, frame 10 takes the segment 10..20.
    const KeyIterator k1 = keys.upper_bound(frame);
    if (k1 == keys.end()) {
        // At or after the last key (also the one-key case): it holds.
        const KeyIterator last = std::prev(keys.end());
        out.assign(last->second.value);
        setKey(last);
        return true;
    }
    if (k1 == keys.begin())
        return false;
    const KeyIterator k0 = std::prev(k1);
    // Reported before the value is worked out, so the key and flags are filled in even when the
    // blend below fails.
    setKey(k0);

    const hxAnimationKey& key0 = k0->second;
    if ((key0.flags & hxKey_Hold) != 0) {
        out.assign(key0.value);
        return true;
    }
    if (controllerType != hxController_Linear && controllerType != hxController_Hermite)
        return false;
    if (propertyType == hxPropertyType_String) {
        // Text has no values between; the earlier key's holds.
        out.assign(key0.value);
        return true;
    }

    const int f0 = k0->first;
    const int f1 = k1->first;
    // The distances are taken in 64 bits and double to survive far-apart frames. Keys 10 and 20 at
    // frame 12, subframe 500, give 2.5 / 10 = 0.25.
    float t = static_cast<float>((subframe * 0.001 + static_cast<double>(static_cast<int64_t>(frame) - f0)) /
                                 static_cast<double>(static_cast<int64_t>(f1) - f0));
    t = std::clamp(t, 0.0f, 1.0f);

    if (controllerType == hxController_Hermite) {
        HermiteWeights w{false, false, 0.0f, 0.0f, t};
        KeyIterator kp = keys.end();
        KeyIterator kn = keys.end();
        if (k0 != keys.begin()) {
            kp = std::prev(k0);
            // A holding previous key ends in a step, so its value says nothing about the slope
            // into this segment and it counts as absent.
            w.hasPrevious = (kp->second.flags & hxKey_Hold) == 0;
        }
        // When k1 holds, the value stays flat after it, so the key beyond is not used for the
        // slope.
        if ((k1->second.flags & hxKey_Hold) == 0) {
            kn = std::next(k1);
            w.hasNext = kn != keys.end();
        }
        if (w.hasPrevious || w.hasNext) {
            // With keys 0, 10 and 40, the segment 10..40 has wp = 30 / 40 = 0.75.
            if (w.hasPrevious)
                w.wp = Frames(f0, f1) / Frames(kp->first, f1);
            if (w.hasNext)
                w.wn = Frames(f0, f1) / Frames(f0, kn->first);
            static const std::string kNone;
            return HermiteValue(propertyType, w, key0.value, k1->second.value,
                                w.hasPrevious ? kp->second.value : kNone, w.hasNext ? kn->second.value : kNone,
                                out);
        }
    }
    // Also reached by a Hermite track whose segment has no usable neighbour, such as one with two
    // keys.
    return Linear(propertyType, key0.value, k1->second.value, t, out);
}

hxAnimationContainer::hxAnimationContainer() = default;

hxAnimationContainer::~hxAnimationContainer() = default;

double hxAnimationContainer::Now() const
{
    return realClock ? hxClockTime() : hxGameTime();
}

void hxAnimationContainer::Play(std::unique_ptr<ThxFunctorBase> finish, bool loopRange)
{
    PlayRange(totalStart, totalEnd, loopRange, std::move(finish));
}

void hxAnimationContainer::PlayRange(int first, int last, bool loopRange, std::unique_ptr<ThxFunctorBase> finish)
{
    onFinish.reset();
    startFrame = first;
    endFrame = last;
    loop = loopRange;
    stopped = false;
    onFinish = std::move(finish);
    // Taken from the clock that Update will measure against. SetFrame comes last because it sends
    // messages to widgets, and by then the new play is fully set up.
    startTime = Now();
    SetFrame(first, 0, true);
}

void hxAnimationContainer::PlayIfStopped(bool loopRange)
{
    if (stopped)
        PlayRange(totalStart, totalEnd, loopRange, nullptr);
}

void hxAnimationContainer::Stop()
{
    stopped = true;
    onFinish.reset();
}

void hxAnimationContainer::SeekToEnd()
{
    SetFrame(totalEnd, 0, true);
}

float hxAnimationContainer::MomentOfFrame(int frame, int subframe)
{
    return static_cast<float>(subframe * 0.001 + frame);
}

bool hxAnimationContainer::IsMomentOfFrame(float value, int frame)
{
    // Past the floats' whole numbers the moment may lie a little below the
    // frame; a subframe out of range or no number at all is none.
    const double thousandths = (static_cast<double>(value) - frame) * 1000.0;
    // Written as a negated test so that NaN is refused too. It also bounds the number before
    // lround turns it into an integer.
    if (!(thousandths >= -1000.0 && thousandths <= 2000.0))
        return false;
    const int subframe = std::clamp(static_cast<int>(std::lround(thousandths)), 0, 1000);
    // The moment is rebuilt and compared exactly: 12.25 at frame 12 gives subframe 250 and
    // matches, while 12.0005 falls between two thousandths and does not.
    return MomentOfFrame(frame, subframe) == value;
}

void hxAnimationContainer::SetFrame(int frame, int subframe, bool apply)
{
    subframe = std::clamp(subframe, 0, 1000);
    currentFrame = frame;
    currentFrameF = MomentOfFrame(frame, subframe);
    if (!apply)
        return;
    // HandleEditorMessage records no keys while this is set, so values written by playback do not
    // come back as edits.
    applying = true;
    for (const auto& [trackName, track] : tracks) {
        bool exactKey = false;
        int keyFlags = 0;
        if (track.Evaluate(frame, subframe, m_sValue, &exactKey, &keyFlags))
            ApplyValue(m_sValue.c_str(), track, exactKey, keyFlags);
    }
    applying = false;
}

void hxAnimationContainer::Update(double now)
{
    if (stopped)
        return;
    // The argument is game time and cannot be compared with a startTime taken from the other
    // clock.
    if (realClock)
        now = hxClockTime();
    // The span since the start stays in double; only the short span is
    // scaled in float.
    const float span = static_cast<float>(now - startTime);
    // Thousandths of a frame since the range began.
    const float elapsed = span * speed * (hxFramesPerSecond * 1000.0f);
    // Whole thousandths, so frame and subframe split without rounding: start frame 10, speed 1 and
    // half a second give 10000 + 15000 = 25000, which is frame 25, subframe 0.
    const int64_t ms = static_cast<int64_t>(startFrame) * 1000 + TruncateToInt64(elapsed);
    const int64_t frame = ms / 1000;
    // The end frame still plays through its own fractions; the range ends when the following frame
    // is reached. The end value is then applied exactly, even if a slow tick jumped far past it.
    if (frame > endFrame) {
        SetFrame(endFrame, 0, true);
        if (loop) {
            // Moving the start by one range length, not to the present, keeps the overshoot. A
            // range 0..30 at speed 1 moves it by one second, so a tick that reached 31.2 goes on
            // near 1.2.
            startTime += static_cast<double>(static_cast<int64_t>(endFrame) - startFrame) *
                         static_cast<double>(hxFrameSeconds) / static_cast<double>(speed);
            return;
        }
        // Set before the callback, which may start a new play; setting it afterwards would stop
        // that play.
        stopped = true;
        if (onFinish) {
            // Moved to a local because a PlayRange or Stop inside the callback resets onFinish,
            // which would delete the functor while it runs.
            std::unique_ptr<ThxFunctorBase> finish = std::move(onFinish);
            hxWidgetEvent event;
            event.animation = this;
            // The callback may delete this container: nothing below reads it.
            finish->Call(&event);
        }
        return;
    }
    // The frame is at most endFrame here, so just the lower side can leave the int range.
    const int shown = frame < INT_MIN ? INT_MIN : static_cast<int>(frame);
    SetFrame(shown, static_cast<int>(ms - frame * 1000), true);
}

void hxAnimationContainer::SpeedUp()
{
    speed = 3.0f;
}

void hxAnimationContainer::UseRealClock(bool real)
{
    // startTime is left in the old clock's seconds; MoveToClock is the one that converts it.
    realClock = real;
}

void hxAnimationContainer::MoveToClock(bool real)
{
    if (realClock == real)
        return;
    // The time already played is carried across. A play begun at 100 and now at 102 on one clock
    // gets startTime 4998 if the other reads 5000.
    const double elapsed = Now() - startTime;
    realClock = real;
    startTime = Now() - elapsed;
}

void hxAnimationContainer::ClearLoop()
{
    loop = false;
}

float hxAnimationContainer::GetDuration() const
{
    return static_cast<float>(totalEnd) * hxFrameSeconds;
}

hxAnimationTrack& hxAnimationContainer::FindOrAddTrack(const std::string& trackName, int propertyType,
                                                       int controllerType)
{
    auto [it, added] = tracks.try_emplace(trackName);
    hxAnimationTrack& track = it->second;
    if (added) {
        track.propertyType = propertyType;
        track.controllerType = controllerType;
        const size_t bar = trackName.find('|');
        track.addressed = bar != std::string::npos;
        if (track.addressed) {
            track.widgetName = trackName.substr(0, bar);
            track.propertyName = trackName.substr(bar + 1);
        }
    }
    return track;
}

void hxAnimationContainer::AddKey(const char* property, const char* widget, int propertyType, int controllerType,
                                  int frame, const char* value)
{
    std::string trackName = widget != nullptr ? widget : "";
    // The bar is added even when a part is null, so tracks made here count as addressed.
    trackName += '|';
    trackName += property != nullptr ? property : "";
    hxAnimationTrack& track = FindOrAddTrack(trackName, propertyType, controllerType);
    track.keys.try_emplace(frame, hxAnimationKey{0, value != nullptr ? value : ""});
}

void hxAnimationContainer::ApplyValue(const char* value, const hxAnimationTrack& track, bool exactKey,
                                      int keyFlags)
{
    if (!track.addressed || g_pLayoutManager == nullptr)
        return;
    // Bit 1 is what HandleEditorMessage looks for in a property change to leave an animation's own
    // writes unrecorded.
    int flags = (keyFlags & hxKey_Hold) != 0 ? 0x11 : 1;
    if (exactKey)
        flags |= 2;
    // Looked up by name for each value, since no widget pointer is kept that could outlast its
    // layout.
    hxWidget* widget = g_pLayoutManager->FindWidget(track.widgetName.c_str());
    if (widget == nullptr)
        return;
    hxMsgSetProperty message;
    message.propertyName = track.propertyName.c_str();
    message.text = value;
    message.flags = flags;
    widget->HandleEditorCommand(&message, hxDeliverNamed, track.widgetName.c_str());
}
