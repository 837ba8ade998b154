/*
 * Sums the playing voices as floats and writes the total as 16-bit stereo. Mix takes the lock and
 * cuts the request into pieces; for each piece MixLocked picks a sample reader for every audible
 * voice by its bits and channels, and MixVoice picks the plain or the interpolating loop. These
 * loops also advance the voice's position and clear its playing flag at the end, so mixing changes
 * voices and must run under the lock. VolumeGain, Gains and Step touch no mixer state; they
 * compute values of the kind the loops read as gains and step.
 */
#include "platform/sound/SoundMixer.h"

#include "platform/sound/DirectSound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace Platform {

namespace {

// One whole frame in 32.32 fixed point; as a step it means one source frame per output frame.
constexpr uint64_t kOne = uint64_t { 1 } << 32;
// 2^-32, which scales the low half of a position to a fraction: 0x80000000 becomes 0.5.
constexpr float kFraction = 1.0f / 4294967296.0f;

// Sample readers for the four buffer formats: Left/Right of frame i as a
// float on the 16-bit scale.
struct S16Stereo {
    static constexpr int kChannels = 2;
    static float Left(const MixerVoice& v, uint32_t i) { return v.ring[2 * size_t { i }]; }
    static float Right(const MixerVoice& v, uint32_t i) { return v.ring[2 * size_t { i } + 1]; }
};
struct S16Mono {
    static constexpr int kChannels = 1;
    static float Left(const MixerVoice& v, uint32_t i) { return v.ring[i]; }
    static float Right(const MixerVoice& v, uint32_t i) { return v.ring[i]; }
};
// Unsigned bytes are centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
struct U8Stereo {
    static constexpr int kChannels = 2;
    static float Left(const MixerVoice& v, uint32_t i) { return (float(v.Bytes()[2 * size_t { i }]) - 128.0f) * 256.0f; }
    static float Right(const MixerVoice& v, uint32_t i) { return (float(v.Bytes()[2 * size_t { i } + 1]) - 128.0f) * 256.0f; }
};
struct U8Mono {
    static constexpr int kChannels = 1;
    static float Left(const MixerVoice& v, uint32_t i) { return (float(v.Bytes()[i]) - 128.0f) * 256.0f; }
    static float Right(const MixerVoice& v, uint32_t i) { return Left(v, i); }
};

// Stops a voice that ran off its end; false when it keeps going.
bool ReachEnd(MixerVoice& v)
{
    if (v.looping) {
        // Subtracting one length is enough here, since MixUnit never runs past the end.
        v.position -= uint64_t { v.frames } << 32;
        return false;
    }
    v.playing = false;
    v.position = 0;
    return true;
}

// The voice plays at the output rate from a whole frame: sample for sample,
// in runs up to the end of the ring.
template <class Format>
void MixUnit(MixerVoice& v, float* out, uint32_t frames)
{
    const float gl = v.gainLeft;
    const float gr = v.gainRight;
    while (frames > 0) {
        const uint32_t at = static_cast<uint32_t>(v.position >> 32);
        // Needs a position inside the ring, or the subtraction wraps. With 100 frames, position 90
        // and 30 wanted, a looping voice mixes 10, then 20 from the start.
        const uint32_t run = std::min(frames, v.frames - at);
        if constexpr (std::is_same_v<Format, S16Stereo>) {
            const int16_t* src = v.ring.data() + 2 * size_t { at };
            for (uint32_t i = 0; i < 2 * run; i += 2) {
                out[i] += float(src[i]) * gl;
                out[i + 1] += float(src[i + 1]) * gr;
            }
        } else if constexpr (std::is_same_v<Format, S16Mono>) {
            const int16_t* src = v.ring.data() + at;
            for (uint32_t i = 0; i < run; ++i) {
                const float s = src[i];
                out[2 * i] += s * gl;
                out[2 * i + 1] += s * gr;
            }
        } else {
            for (uint32_t i = 0; i < run; ++i) {
                out[2 * i] += Format::Left(v, at + i) * gl;
                out[2 * i + 1] += Format::Right(v, at + i) * gr;
            }
        }
        out += 2 * size_t { run };
        frames -= run;
        v.position += uint64_t { run } << 32;
        // A voice that stops leaves the rest of the piece as the other voices made it, because
        // every loop only adds.
        if ((v.position >> 32) >= v.frames && ReachEnd(v))
            return;
    }
}

// Any other step: linear interpolation between a frame and the next (the
// first again when looping; the last held otherwise).
template <class Format>
void MixResampled(MixerVoice& v, float* out, uint32_t frames)
{
    const float gl = v.gainLeft;
    const float gr = v.gainRight;
    const uint64_t end = uint64_t { v.frames } << 32;
    for (uint32_t n = 0; n < frames; ++n) {
        const uint32_t i = static_cast<uint32_t>(v.position >> 32);
        const float f = float(static_cast<uint32_t>(v.position)) * kFraction;
        uint32_t next = i + 1;
        if (next >= v.frames)
            next = v.looping ? 0 : i;
        const float l0 = Format::Left(v, i);
        const float l1 = Format::Left(v, next);
        out[2 * n] += (l0 + (l1 - l0) * f) * gl;
        if constexpr (Format::kChannels == 2) {
            const float r0 = Format::Right(v, i);
            const float r1 = Format::Right(v, next);
            out[2 * n + 1] += (r0 + (r1 - r0) * f) * gr;
        } else {
            out[2 * n + 1] += (l0 + (l1 - l0) * f) * gr;
        }
        v.position += v.step;
        if (v.position >= end) {
            if (!v.looping) {
                v.playing = false;
                v.position = 0;
                return;
            }
            // A remainder, not one subtraction: at 200,000 Hz a step is about 4.5 frames, which
            // can pass a very short ring several times.
            v.position %= end;
        }
    }
}

template <class Format>
void MixVoice(MixerVoice& v, float* out, uint32_t frames)
{
    // MixUnit ignores the fraction, so a voice standing between two frames stays with
    // interpolation even at the output rate.
    if (v.step == kOne && static_cast<uint32_t>(v.position) == 0)
        MixUnit<Format>(v, out, frames);
    else
        MixResampled<Format>(v, out, frames);
}

} // namespace

SoundMixer::SoundMixer()
{
    m_voices.reserve(64);
    // Room for the largest piece Mix passes on, so mixing never has to resize it.
    m_accumulator.resize(2 * size_t { kSoundOutputPeriod });
}

void SoundMixer::Add(MixerVoice* voice)
{
    std::lock_guard lock(m_lock);
    m_voices.push_back(voice);
}

void SoundMixer::Remove(MixerVoice* voice)
{
    // Mix holds this lock for its whole run, so once Remove returns the mixer no longer touches
    // the voice.
    std::lock_guard lock(m_lock);
    std::erase(m_voices, voice);
}

void SoundMixer::Mix(int16_t* out, uint32_t frames)
{
    std::lock_guard lock(m_lock);
    while (frames > 0) {
        // The accumulator holds one period, so 2,500 frames go through as 1,024, 1,024 and 452.
        const uint32_t now = std::min(frames, kSoundOutputPeriod);
        MixLocked(out, now);
        out += 2 * size_t { now };
        frames -= now;
    }
}

void SoundMixer::MixLocked(int16_t* out, uint32_t frames)
{
    float* acc = m_accumulator.data();
    std::fill_n(acc, 2 * size_t { frames }, 0.0f);
    for (MixerVoice* v : m_voices) {
        // An empty ring must be skipped: a looping one would never use up MixUnit's frames, and
        // MixResampled would divide by zero.
        if (!v->playing || v->frames == 0)
            continue;
        if (v->bits == 16)
            v->channels == 2 ? MixVoice<S16Stereo>(*v, acc, frames) : MixVoice<S16Mono>(*v, acc, frames);
        else
            v->channels == 2 ? MixVoice<U8Stereo>(*v, acc, frames) : MixVoice<U8Mono>(*v, acc, frames);
    }
    for (size_t i = 0; i < 2 * size_t { frames }; ++i) {
        // Clamping comes before the cast, which is undefined for values out of range. The half
        // then rounds to nearest: 2.6 gives 3, -2.6 gives -3.
        const float s = std::clamp(acc[i], -32768.0f, 32767.0f);
        out[i] = static_cast<int16_t>(s + (s >= 0 ? 0.5f : -0.5f));
    }
}

float SoundMixer::VolumeGain(int32_t volume)
{
    volume = std::clamp(volume, DSBVOLUME_MIN, DSBVOLUME_MAX);
    // The formula would still give 0.00001 here, so silence needs its own case. Otherwise -2000
    // gives 0.1.
    if (volume <= DSBVOLUME_MIN)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

void SoundMixer::Gains(int32_t volume, int32_t pan, float* left, float* right)
{
    const float gain = VolumeGain(volume);
    pan = std::clamp(pan, DSBPAN_LEFT, DSBPAN_RIGHT);
    *left = gain * (pan > 0 ? VolumeGain(-pan) : 1.0f);
    *right = gain * (pan < 0 ? VolumeGain(pan) : 1.0f);
}

// Widened before the shift to keep the high bits. 22,050 Hz gives half a frame, and 44,100 Hz
// gives exactly kOne, which MixVoice tests for.
uint64_t SoundMixer::Step(uint32_t rate) { return (uint64_t { rate } << 32) / kSoundOutputRate; }

} // namespace Platform
