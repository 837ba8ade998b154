// The sound engine on the test sound system (fake clock, capture off), each
// beside a reference interleaved in the same run:
//   play of an Ogg effect  create a stream sound, attach a sound ".ogg", Play
//                          (voice, ring, first fill), release; beside
//                          ov_open_callbacks over the same bytes and ov_read
//                          of the 0.4 s the first fill asks for
//   1 s of ticks           ten ticks, 0.1 s apart, feeding twelve looping Ogg
//                          effects (the mixing between ticks is not timed);
//                          beside ov_read of the same PCM: twelve times one
//                          second
//   tick after cycles      one tick with twelve playing effects after 10,000
//                          create/release cycles (removed list nodes stay
//                          until the purge) beside the same tick on a fresh
//                          engine; both engines are made anew, outside the
//                          timing, whenever the side changes

#include <vector>

#include "BenchSupport.h"
#include "OggMemory.h"
#include "audio/SoundEngine.h"
#include "audio/SoundFixtures.h"
#include "platform/system/Clock.h"
#include "platform/sound/DirectSound.h"
#include "platform/system/GameClock.h"

namespace Engine = Glim::SoundEngine;
using TestSupport::Bytes;

namespace {

constexpr uint64_t kSecond = 1'000'000'000;

struct Rig {
    Platform::ScopedFakeClock clock { kSecond };
    Platform::ScopedTestSoundSystem system;
    int window = 0;
    Bytes ogg;

    Rig()
    {
        system->SetClock(&*clock);
        system->SetCapture(false);
        hxGameClock::Start();
        clock->Advance(kSecond);
        Engine::Restart(&window);
        // Two seconds of a chord, as an effect might be.
        std::vector<int16_t> samples = TestSupport::StereoSine(88200, 440.0, 44100.0, 5000.0);
        const std::vector<int16_t> fifth = TestSupport::StereoSine(88200, 660.0, 44100.0, 3000.0);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(samples[i] + fifth[i]);
        ogg = TestSupport::MakeSoundOgg(samples, 2, 44100);
    }
};

Glim::SoundId CreateEffect(const Bytes& ogg, bool loop)
{
    Engine::SetStreamFormat(44100, 16);
    const Glim::SoundId id = Engine::CreateSound("bench", 0x8A4);
    Engine::SetPriority(id, 20);
    if (loop)
        Engine::BeginLoop(id);
    Engine::AttachOggData(id, ogg.data(), ogg.size());
    if (loop)
        Engine::EndLoop(id);
    return id;
}

// Opens a decoder over the sound ".ogg" and reads `bytes` of PCM, `decoders`
// times in a row (rewinding at the end of the stream).
void DecodePlain(const Bytes& ogg, size_t bytes, int decoders, std::vector<char>& out)
{
    for (int d = 0; d < decoders; ++d) {
        Bench::OggMemory source(ogg);
        OggVorbis_File vf;
        source.Open(vf);
        size_t done = 0;
        int section = 0;
        while (done < bytes) {
            const long got = ov_read(&vf, out.data() + done, static_cast<int>(bytes - done), 0, 2, 1, &section);
            if (got <= 0) {
                ov_pcm_seek(&vf, 0);
                continue;
            }
            done += static_cast<size_t>(got);
        }
        ov_clear(&vf);
    }
}

// The sounds one case needs playing: none, or twelve looping effects; for
// the fresh/cycled comparison on an engine made anew (its removed list nodes
// purged), after `cycles` create/release cycles.
class Playing {
public:
    Playing(Rig& rig, bool twelve, bool restart, int cycles)
    {
        if (restart) {
            Engine::Shutdown();
            Engine::UpdateClockAndPurge();
            Engine::Restart(&rig.window);
        }
        for (int i = 0; i < cycles; ++i)
            Engine::ReleaseSound(CreateEffect(rig.ogg, true));
        for (int i = 0; twelve && i < 12; ++i) {
            rig.clock->Advance(kSecond / 10);
            m_ids.push_back(CreateEffect(rig.ogg, true));
            Engine::Play(m_ids.back(), 0x10);
        }
    }
    ~Playing()
    {
        for (Glim::SoundId id : m_ids)
            Engine::ReleaseSound(id);
    }

private:
    std::vector<Glim::SoundId> m_ids;
};

enum Set { kNothing, kTwelve, kTwelveFresh, kTwelveCycled };

} // namespace

int main(int argc, char** argv)
{
    Rig rig;
    Bench::Stage<Playing> playing;
    auto use = [&](Set set) {
        playing.Use(set, [&] {
            return std::make_unique<Playing>(rig, set != kNothing, set == kTwelveFresh || set == kTwelveCycled,
                                             set == kTwelveCycled ? 10000 : 0);
        });
    };
    std::vector<char> out(176400);
    Bench::Pairs pairs;
    pairs.Add("play of an Ogg effect", "ov_read of 0.4 s", Bench::kNoGoal,
              [&] {
                  use(kNothing);
                  // Past the voice group's assignment interval.
                  rig.clock->Advance(kSecond / 10);
                  const Glim::SoundId id = CreateEffect(rig.ogg, false);
                  Engine::Play(id, 0x20010);
                  Engine::ReleaseSound(id);
              },
              [&] {
                  DecodePlain(rig.ogg, 70560, 1, out);
                  Bench::Keep(out.data());
              });
    pairs.Add("1 s of ticks, 12 Ogg effects", "ov_read of 12 x 1 s", Bench::kNoGoal,
              [&] {
                  use(kTwelve);
                  for (int tick = 0; tick < 10; ++tick) {
                      Engine::Update();
                      Bench::Untimed([&] { rig.system->Advance(0.1); });
                  }
              },
              [&] {
                  DecodePlain(rig.ogg, out.size(), 12, out);
                  Bench::Keep(out.data());
              });
    // The clock moves 0.01 s per tick so every voice gets a small fill.
    auto tick = [&](Set set) {
        use(set);
        Engine::Update();
        Bench::Untimed([&] { rig.system->Advance(0.01); });
    };
    pairs.Add("tick, 12 effects, after 10,000 cycles", "the same on a fresh engine", Bench::kNoGoal,
              [&] { tick(kTwelveCycled); }, [&] { tick(kTwelveFresh); });
    const int code = pairs.Run(argc, argv);
    playing.Reset();
    return code;
}
