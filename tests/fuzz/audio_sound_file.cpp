// A sound file from raw bytes: its header parsed, then attached to a stream
// sound (as Ogg when an Ogg page follows the 44-byte header, else as WAV) and
// rendered into the test sound system for as long as the header says the
// sound lasts, and a little more, two seconds at most. (A sound with no data
// is a loop of nothing, which the engine walks through its every repeat on
// each update: rendering it for long tells nothing new.)

#include "audio/SoundEngine.h"
#include "audio/WaveHeader.h"
#include "platform/system/Clock.h"
#include "platform/sound/DirectSound.h"
#include "platform/system/GameClock.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace Engine = Glim::SoundEngine;

namespace {

struct Rig {
    Platform::ScopedFakeClock clock { 1'000'000'000 };
    Platform::ScopedTestSoundSystem system;
    int window = 0;

    Rig()
    {
        system->SetClock(&*clock);
        system->SetCapture(false);
        hxGameClock::Start();
        clock->Advance(1'000'000'000);
        Engine::Restart(&window);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig rig;
    std::vector<uint8_t> bytes(data, data + size);
    const Glim::WaveHeader header = Engine::ParseWaveHeader(bytes.data(), bytes.size());
    if (header.dataSize > size)
        __builtin_trap();

    const bool ogg = size >= 48 && std::memcmp(data + 44, "OggS", 4) == 0;
    const bool stereo = header.channels == 2;
    Engine::SetStreamFormat(static_cast<int32_t>(header.sampleRate), header.bitsPerSample);
    Glim::SoundId id = Engine::CreateSound("fuzz", 0x84 | (stereo ? 0x800u : 0u));
    if (id == 0) {
        Engine::SetStreamFormat(44100, 16);
        id = Engine::CreateSound("fuzz", 0x884);
    }
    Engine::BeginLoop(id);
    if (ogg)
        Engine::AttachOggData(id, bytes.data(), bytes.size());
    else
        Engine::AttachWaveData(id, bytes.data(), bytes.size());
    Engine::EndLoop(id);
    Engine::Play(id, 0x10);
    // The length the engine takes: the data chunk found for a WAV file, the
    // header's field for an Ogg one.
    const uint32_t length = ogg ? Glim::WaveHeader::FromBytes({ bytes.data(), bytes.size() }).dataSize : header.dataSize;
    const double seconds = header.byteRate > 0 ? static_cast<double>(length) / header.byteRate : 0.0;
    const int ticks = seconds < 1.9 ? 2 + static_cast<int>(seconds * 10.0) : 20;
    for (int tick = 0; tick < ticks; ++tick) {
        Engine::Update();
        rig.system->Advance(0.1);
    }
    Engine::ReleaseSound(id);
    return 0;
}
