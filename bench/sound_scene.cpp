// A scene change on the main thread: the music and ambience players switch
// tracks and three effects are played for the first time (each loads its
// file and makes its sound), then the next engine tick, which gives the new
// sounds their voices and first fills (0.4 s each). Beside it, plain
// vorbisfile decoding of the same first fills: five decoders opened over
// memory, the tracks sought to where they start, 0.4 s read from each. The
// ratio is what loading, the players, the manager and the engine cost on top
// of the decoding they cannot avoid. A second case times the main thread's
// calls alone, with the tick that follows outside the timing.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "OggMemory.h"
#include "audio/SoundFixtures.h"
#include "audio/SoundEffectManager.h"
#include "audio/SoundEngine.h"
#include "audio/TrackPlayers.h"
#include "platform/system/Clock.h"
#include "platform/sound/DirectSound.h"
#include "platform/system/GameClock.h"
#include "storage/GroupFileStore.h"

namespace {

constexpr double kRate = 44100.0;
constexpr double kFirstFill = 0.4;
constexpr int kTrackSeconds = 10;
const char* const kEffects[] = {"SE_HOFound", "SE_ho_cross", "SE_new_achievement"};
const char* const kEffectFiles[] = {"sounds/menu/HO_found.ogg", "sounds/objects/ho_cross.ogg",
                                    "sounds/menu/achievement.ogg"};

// The data folder, the fake clock, the test sound system with its capture
// off, and the engine.
class Scene {
public:
    Scene()
    {
        m_folder = std::filesystem::temp_directory_path() / ("velmora_bench_scene_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        using namespace TestSupport;
        for (int i = 0; i < 2; ++i) {
            m_tracks.push_back(MakeSoundOgg(StereoSine(kTrackSeconds * 44100, 220.0 * (i + 1), kRate, 6000.0), 2, 44100));
            Write("music/m" + std::to_string(i) + ".ogg", m_tracks.back());
            m_tracks.push_back(MakeSoundOgg(StereoSine(kTrackSeconds * 44100, 330.0 * (i + 1), kRate, 3000.0), 2, 44100));
            Write("sounds/amb/a" + std::to_string(i) + ".ogg", m_tracks.back());
        }
        for (const char* file : kEffectFiles) {
            m_effects.push_back(MakeSoundOgg(StereoSine(44100, 880.0, kRate, 8000.0), 2, 44100));
            Write(file, m_effects.back());
        }

        hxGameClock::Start();
        m_system.SetClock(&*m_clock);
        m_system.SetCapture(false);
        Platform::SoundSystem::Install(&m_system);
        Glim::GroupFileStore::Init(m_folder.string() + "\\");
        Glim::SoundEngine::Restart(nullptr);
        for (int i = 0; i < 2; ++i) {
            m_music.AddTrack("music\\m" + std::to_string(i) + ".ogg", 1.0f, false);
            m_ambient.AddTrack("sounds\\amb\\a" + std::to_string(i) + ".ogg", 1.0f);
        }
    }
    ~Scene()
    {
        m_manager.reset();
        m_music.Shutdown();
        m_ambient.ClearTracks();
        Glim::SoundEngine::Shutdown();
        Glim::SoundEngine::UpdateClockAndPurge();
        Glim::GroupFileStore::Shutdown();
        Platform::SoundSystem::Install(nullptr);
        std::filesystem::remove_all(m_folder);
    }

    // A second of mixing with the timing thread's ticks, then a fresh
    // manager (so the plays are first plays).
    void Prepare()
    {
        for (int tick = 0; tick < 10; ++tick) {
            m_system.Advance(0.1);
            Glim::SoundEngine::Update();
        }
        m_manager.emplace();
        m_manager->RegisterAll();
        m_music.Update();
        m_ambient.Update();
    }
    void Change(int scene)
    {
        m_music.SetTrack(static_cast<uint16_t>(1 + scene % 2));
        m_ambient.SetTrack(static_cast<uint16_t>(1 + scene % 2));
        for (const char* id : kEffects)
            m_manager->PlaySound(id, false);
    }
    // The timing thread's next tick, past the voice groups' 0.05 s throttle.
    void NextTick()
    {
        m_system.Advance(0.06);
        Glim::SoundEngine::Update();
    }

    std::vector<TestSupport::Bytes> m_tracks;   // music 0, ambience 0, music 1, ambience 1
    std::vector<TestSupport::Bytes> m_effects;

private:
    void Write(const std::string& relative, const TestSupport::Bytes& bytes)
    {
        const std::filesystem::path path = m_folder / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    std::filesystem::path m_folder;
    Platform::ScopedFakeClock m_clock{1000000000ull};
    Platform::TestSoundSystem m_system;
    Glim::TrackMusicPlayer m_music{false};
    Glim::TrackAmbientPlayer m_ambient;
    std::optional<TSoundEffectManager> m_manager;
};

// 0.4 s of a sound ".ogg" from `seconds` in.
void DecodeFirstFill(const TestSupport::Bytes& file, double seconds, std::vector<char>& pcm)
{
    Bench::OggMemory memory(file);
    OggVorbis_File vorbis;
    if (memory.Open(vorbis) < 0)
        return;
    if (seconds > 0.0)
        ov_time_seek(&vorbis, seconds);
    size_t done = 0;
    int section = 0;
    while (done < pcm.size()) {
        const long got = ov_read(&vorbis, pcm.data() + done, static_cast<int>(pcm.size() - done), 0, 2, 1, &section);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    ov_clear(&vorbis);
}

}  // namespace

int main(int argc, char** argv)
{
    Scene scene;
    std::vector<char> pcm(static_cast<size_t>(kFirstFill * kRate) * 4);
    int referenceTurn = 0;
    double clock = 1.0;
    auto firstFills = [&] {
        const double phase = std::fmod(clock, double(kTrackSeconds));
        DecodeFirstFill(scene.m_tracks[(referenceTurn % 2) * 2], phase, pcm);
        DecodeFirstFill(scene.m_tracks[(referenceTurn % 2) * 2 + 1], phase, pcm);
        for (const TestSupport::Bytes& effect : scene.m_effects)
            DecodeFirstFill(effect, 0.0, pcm);
        Bench::Keep(pcm.data());
        ++referenceTurn;
        clock += 1.06;   // as Prepare and NextTick move the clock
    };
    int turn = 0;
    Bench::Pairs pairs;
    pairs.Add("scene change and the next tick", "vorbisfile first fills", Bench::kNoGoal,
              [&] {
                  Bench::Untimed([&] { scene.Prepare(); });
                  scene.Change(turn++);
                  scene.NextTick();
              },
              firstFills);
    // The calls alone, as the main thread makes them; the tick that follows
    // is the timing thread's.
    pairs.Add("scene change, main thread's calls", "vorbisfile first fills", Bench::kNoGoal,
              [&] {
                  Bench::Untimed([&] { scene.Prepare(); });
                  scene.Change(turn++);
                  Bench::Untimed([&] { scene.NextTick(); });
              },
              firstFills);
    return pairs.Run(argc, argv);
}
