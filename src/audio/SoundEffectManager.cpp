#include "audio/SoundEffectManager.h"

#include <algorithm>

#include "audio/SoundEffectTable.h"
#include "audio/SoundEngine.h"
#include "audio/SoundFileFormat.h"
#include "platform/AsciiText.h"
#include "platform/system/GameClock.h"
#include "platform/system/Random.h"
#include "platform/system/Trace.h"
#include "storage/Common.h"
#include "storage/GroupFileStore.h"

namespace {

// Effects play with looping playback (a stream sound stops at once without
// it) and restart in step when they start late.
constexpr uint32_t kEffectPlayFlags = Glim::kSoundLooping | Glim::kSoundRestartInStep;
constexpr uint32_t kEffectFlags = Glim::kSoundTwoDimensional | Glim::kSoundKeepWhilePaused | Glim::kSoundStream;
constexpr int32_t kEffectPriority = 10;

// A played sound lasts at most its data, then the ring's worth of silence
// the renderer writes after it, then the end-of-sound tolerance.
constexpr double kEndTolerance = 0.1;

}  // namespace

TSoundEffect::TSoundEffect(std::string_view path, float volume, int category, int pauseGroup)
    : m_fVolume(volume), m_iPauseGroup(pauseGroup), m_iCategory(category), m_sPath(path)
{
    for (char& c : m_sPath)
        c = Platform::AsciiLower(c);
}

TSoundEffect::~TSoundEffect()
{
    Unload();
}

void TSoundEffect::Play(bool loop, double from)
{
    from = std::max(0.0, from);
    // Played as if it had started `from` seconds ago: IsPlaying counts its
    // length from there.
    m_fLastPlayed = static_cast<float>(hxClockTime() - from);
    if (m_iSound != 0)
        Glim::SoundEngine::Stop(m_iSound);
    Start(loop, loop != m_bLastLoop);
    m_bLastLoop = loop;
    if (m_iSound != 0)
        Glim::SoundEngine::PlayFrom(m_iSound, kEffectPlayFlags, from);
}

void TSoundEffect::Start(bool loop, bool recreate)
{
    if (m_pData.empty()) {
        const std::string path = "sounds\\" + m_sPath;
        std::optional<std::vector<uint8_t>> file = Glim::GroupFileStore::ReadAll(path);
        if (!file) {
            Platform::RecordMiss("sound", path);
            return;
        }
        const Glim::WaveHeader header = Glim::ReadSoundHeader(file->data(), file->size(), IsWave());
        // A file whose format the engine cannot play stays unloaded, as if
        // missing: nothing is computed from a zero rate.
        if (!Glim::IsUsableSoundHeader(header))
            return;
        m_pData = std::move(*file);
        m_iDataSize = static_cast<int32_t>(m_pData.size());
        m_header = header;
    }
    if (m_iSound != 0 && !recreate)
        return;
    if (recreate && m_iSound != 0) {
        Glim::SoundEngine::ReleaseSound(m_iSound);
        m_iSound = 0;
    }

    Glim::SoundEngine::SetStreamFormat(static_cast<int32_t>(m_header.sampleRate), m_header.bitsPerSample);
    const uint32_t flags = m_header.channels == 2 ? (kEffectFlags | Glim::kSoundStereo) : kEffectFlags;
    m_iSound = Glim::SoundEngine::CreateSound(m_sPath.c_str(), flags);
    if (m_iSound == 0)
        return;
    Glim::SoundEngine::SetVolumeCategory(m_iSound, static_cast<uint8_t>(m_iCategory & 0xFF));
    Glim::SoundEngine::SetPriority(m_iSound, kEffectPriority);
    if ((m_iPauseGroup & 0xFF) < 16)
        Glim::SoundEngine::SetPauseGroup(m_iSound, static_cast<uint8_t>(m_iPauseGroup & 0xFF));
    Glim::SoundEngine::SetVolume(m_iSound, std::max(0.0f, m_fVolume));

    if (loop)
        Glim::SoundEngine::BeginLoop(m_iSound);
    if (IsWave())
        Glim::SoundEngine::AttachWaveData(m_iSound, m_pData.data(), m_pData.size());
    else
        Glim::SoundEngine::AttachOggData(m_iSound, m_pData.data(), m_pData.size());
    if (loop)
        Glim::SoundEngine::EndLoop(m_iSound);
}

bool TSoundEffect::IsWave() const
{
    return m_sPath.find(".wav") != std::string::npos;
}

void TSoundEffect::Unload()
{
    if (m_iSound != 0) {
        Glim::SoundEngine::Stop(m_iSound);
        Glim::SoundEngine::ReleaseSound(m_iSound);
        m_iSound = 0;
    }
    m_pData.clear();
    m_pData.shrink_to_fit();
    m_iDataSize = 0;
}

bool TSoundEffect::IsPlaying(double now) const
{
    if (m_iSound == 0 || !Glim::SoundEngine::IsPlaying(m_iSound))
        return false;
    // A sound stops only when a voice fill runs past its end, which never
    // happens without a device or while the game is inactive; by then a
    // single play has surely ended.
    if (!m_bLastLoop && m_header.byteRate != 0) {
        const double length = (m_header.dataSize + Glim::kSoundRingBytes) / m_header.byteRate + kEndTolerance;
        if (now - m_fLastPlayed > length)
            return false;
    }
    return true;
}

TSoundEffectManager::~TSoundEffectManager()
{
    // Each record releases its sound before its data (see TSoundEffect).
    m_effects.clear();
}

void TSoundEffectManager::RegisterAll()
{
    for (const TSoundEffectRow& row : SoundEffectRows())
        m_effects.try_emplace(std::string(row.id), row.path, row.volume, row.category, row.pauseGroup);
}

TSoundEffect* TSoundEffectManager::Find(std::string_view id)
{
    auto it = m_effects.find(id);
    return it != m_effects.end() ? &it->second : nullptr;
}

void TSoundEffectManager::PlaySoundFrom(std::string_view id, bool loop, double seconds)
{
    TSoundEffect* effect = Find(id);
    if (effect == nullptr)
        return;
    TrimMemory();
    effect->Play(loop, seconds);
    Glim::DebugPrintf("PlaySound = %.*s\n", static_cast<int>(id.size()), id.data());
}

void TSoundEffectManager::StopSound(std::string_view id)
{
    TSoundEffect* effect = Find(id);
    if (effect != nullptr && effect->m_iSound != 0)
        Glim::SoundEngine::Stop(effect->m_iSound);
}

void TSoundEffectManager::StopAllLooping()
{
    for (auto& [id, effect] : m_effects)
        if (effect.m_bLastLoop)
            StopSound(id);
}

void TSoundEffectManager::SetCategory(std::string_view id, int category)
{
    if (TSoundEffect* effect = Find(id))
        effect->m_iCategory = category;
}

void TSoundEffectManager::PlayRandomSuccess()
{
    static constexpr std::string_view kSuccess[] = {"SE_SUCCESS1", "SE_SUCCESS2", "SE_SUCCESS3"};
    PlaySound(kSuccess[Platform::NextRandom() % 3], false);
}

int64_t TSoundEffectManager::LoadedSize() const
{
    int64_t total = 0;
    for (const auto& [id, effect] : m_effects)
        total += effect.m_iDataSize;
    return total;
}

void TSoundEffectManager::TrimMemory()
{
    if (LoadedSize() <= kMemoryBudget)
        return;
    const double now = hxClockTime();
    TSoundEffect* victim = nullptr;
    for (auto& [id, effect] : m_effects) {
        if (effect.m_iDataSize == 0 || effect.IsPlaying(now))
            continue;
        if (victim == nullptr || effect.m_fLastPlayed < victim->m_fLastPlayed)
            victim = &effect;
    }
    if (victim != nullptr)
        victim->Unload();
}
