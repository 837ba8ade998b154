#pragma once

// The mixer behind the DirectSound stand-in (DirectSound.h): every secondary
// buffer is one MixerVoice; the output's thread pulls 44,100 Hz 16-bit
// stereo frames through Mix. For the stand-in and its output backends only.
//
// Threads: Mix runs on the output's thread; Add, Remove and every change of
// a voice happen on other threads under Lock(). Mix takes no other lock and
// allocates nothing.

#include <cstdint>
#include <mutex>
#include <vector>

namespace Platform {

// One buffer's audible state; every field is guarded by the mixer lock.
struct MixerVoice {
    // The ring as the output hears it; 16-bit samples, or bytes for 8-bit
    // data read through a byte pointer.
    std::vector<int16_t> ring;
    uint32_t frames = 0; // whole frames in the buffer
    uint32_t blockAlign = 0;
    uint16_t channels = 1;
    uint16_t bits = 16;
    uint32_t sampleRate = 0; // the buffer's own rate
    // Frame position and step per output frame, 32.32 fixed point.
    uint64_t position = 0;
    uint64_t step = uint64_t { 1 } << 32;
    float gainLeft = 1;
    float gainRight = 1;
    bool playing = false;
    bool looping = false;

    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(ring.data()); }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(ring.data()); }
};

class SoundMixer {
public:
    SoundMixer();

    std::mutex& Lock() { return m_lock; }

    // Under the lock they take; the voice must stay alive until removed.
    void Add(MixerVoice* voice);
    void Remove(MixerVoice* voice);

    // Fills `frames` interleaved stereo frames; takes the lock.
    void Mix(int16_t* out, uint32_t frames);

    // The gain of a volume (hundredths of a decibel, clamped to -10000..0;
    // -10000 is 0) and the gains of a volume with a pan.
    static float VolumeGain(int32_t volume);
    static void Gains(int32_t volume, int32_t pan, float* left, float* right);
    // Step per output frame for a buffer rate (32.32 fixed point).
    static uint64_t Step(uint32_t rate);

private:
    void MixLocked(int16_t* out, uint32_t frames);

    std::mutex m_lock;
    std::vector<MixerVoice*> m_voices;
    std::vector<float> m_accumulator;
};

} // namespace Platform
