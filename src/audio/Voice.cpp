/*
 * Plays one spoken line at a time from a file held whole in memory. Play drops the previous line,
 * loads the new file into m_pData, then creates and configures an engine sound that reads those
 * bytes. The buffer must therefore outlive the sound, which is why Release, also run by the
 * destructor, lets go of the sound first.
 */
#include "audio/Voice.h"

#include <algorithm>
#include <string>

#include "audio/SoundEngine.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"

namespace {

// Voice files are recorded in one format; their header's format fields are
// not read.
constexpr int32_t kVoiceSampleRate = 44100;
constexpr int32_t kVoiceBitsPerSample = 16;
constexpr uint8_t kVoiceCategory = 2;
constexpr int32_t kVoicePriority = 20;

}  // namespace

TVoice::~TVoice()
{
    Release();
}

void TVoice::Release()
{
    if (m_iSound != 0) {
        Glim::SoundEngine::ReleaseSound(m_iSound);
        m_iSound = 0;
    }
    m_pData.clear();
    m_pData.shrink_to_fit();
    m_iDataSize = 0;
}

void TVoice::Play(std::string_view name, bool stereo, float volume, double from)
{
    // Must come before m_pData is overwritten, since the old sound still reads that buffer.
    Release();
    std::string path = "sounds\\voices\\LANG00\\";
    path.append(name);
    path += ".ogg";
    if (std::optional<std::vector<uint8_t>> file = Glim::GroupFileStore::ReadAll(path)) {
        m_pData = std::move(*file);
        m_iDataSize = static_cast<int32_t>(m_pData.size());
    } else {
        Platform::RecordMiss("sound", path);
    }

    Glim::SoundEngine::SetStreamFormat(kVoiceSampleRate, kVoiceBitsPerSample);
    uint32_t flags = Glim::kSoundTwoDimensional | Glim::kSoundStream;
    if (stereo)
        flags |= Glim::kSoundStereo;
    m_iSound = Glim::SoundEngine::CreateSound("VOICE TRACK", flags);
    // The loaded bytes stay in m_pData until the next Release.
    if (m_iSound == 0)
        return;
    Glim::SoundEngine::SetVolumeCategory(m_iSound, kVoiceCategory);
    Glim::SoundEngine::SetPriority(m_iSound, kVoicePriority);
    Glim::SoundEngine::SetPauseGroup(m_iSound, 0);
    Glim::SoundEngine::SetVolume(m_iSound, std::max(0.0f, volume));
    if (!m_pData.empty())
        Glim::SoundEngine::AttachOggData(m_iSound, m_pData.data(), m_pData.size());
    // A negative start is clamped to 0.
    Glim::SoundEngine::PlayFrom(m_iSound, Glim::kSoundLooping, std::max(0.0, from));
}
