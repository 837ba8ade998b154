#pragma once

// The voice-over player: one voice line at a time, by name, from
// "sounds\voices\LANG00\" whatever the text language. Every play releases
// the previous voice first, so two voices never overlap; callers never ask
// whether a voice still sounds, they cut it with Release.
//
// Threads: main thread only; no lock of its own.

#include <cstdint>
#include <string_view>
#include <vector>

class TVoice {
public:
    TVoice() = default;
    virtual ~TVoice();
    TVoice(const TVoice&) = delete;
    TVoice& operator=(const TVoice&) = delete;

    // Releases the sound, then frees the data it reads. Harmless when idle.
    void Release();
    // Plays "sounds\voices\LANG00\" + name + ".ogg" as 44,100 Hz 16-bit in
    // the voice volume category, `from` seconds into the line (a voice
    // resumed with the scene it speaks over). A missing file still makes and
    // starts an empty "VOICE TRACK", which stays silent.
    void Play(std::string_view name, bool stereo, float volume, double from = 0.0);

    int32_t m_iSound = 0;          // engine sound id; 0 = none
    int32_t m_iDataSize = 0;       // bytes of the loaded file
    std::vector<uint8_t> m_pData;  // the whole voice file
};
