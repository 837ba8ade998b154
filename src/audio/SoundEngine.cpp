/*
 * Keeps the sounds in tables and changes them by id. CreateSound builds a SoundInstance and links
 * it into an id bucket and a category list; Play and Stop then change flags and times on it, which
 * the tick turns into work on a hardware voice. Both threads share the tables, so the calls that
 * look up an id hold the recursive engine lock, and an unknown id leaves the tables as they were.
 * Init has to come first: until it fills the category gains they are zero, and IsSilent calls
 * every sound silent.
 */
#include "audio/SoundEngine.h"

#include <optional>
#include <utility>

#include "audio/OggMemoryFile.h"
#include "audio/SoundCache.h"
#include "audio/SoundEngineLocal.h"
#include "audio/WaveHeader.h"
#include "storage/Common.h"
#include "storage/GroupFileStore.h"

namespace Glim {

// Defined here, where OggMemoryFile is a complete type. The header only forward-declares it, and
// the unique_ptr member needs the full type to delete the decoder.
SoundCommand::SoundCommand() = default;
SoundCommand::~SoundCommand() = default;

namespace SoundEngine {

namespace {

// CreateSound refuses a stream whose rate lies outside this range; both ends are allowed. They
// equal DirectSound's own limits for a buffer frequency.
constexpr int32_t kMinStreamRate = 100;
constexpr int32_t kMaxStreamRate = 200000;
// System ids run from 1 to 127 and normal ids from 128 up, so the two counters can't hand out the
// same id.
constexpr SoundId kFirstNormalId = 128;
constexpr SoundId kLastSystemId = 127;

// The id itself is the pointer's value, so it may be compared but never dereferenced.
void* IdValue(SoundId id)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

// "sounds\" + stored name, everything from the last '.' replaced by ".phn".
std::string LipSyncPath(const std::string& storedName)
{
    std::string path = "sounds\\" + storedName;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return ".phn";
    path.resize(dot);
    return path + ".phn";
}

void LoadLipSync(SoundInstance& sound)
{
    // A missing file is no error; the sound simply gets no lip-sync values.
    auto bytes = GroupFileStore::ReadAll(LipSyncPath(sound.m_sName));
    if (!bytes)
        return;
    // Whole 32-bit values only: a file of 10 bytes gives 2 values and the last 2 bytes are
    // ignored.
    const size_t count = bytes->size() / 4;
    sound.m_LipSync.resize(count);
    sound.m_iLipSyncCount = static_cast<int32_t>(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes->data() + i * 4;
        // Built byte by byte as little-endian, so neither alignment nor the host's byte order
        // matters: 01 02 00 00 gives 513.
        sound.m_LipSync[i] = static_cast<int32_t>(uint32_t { p[0] } | uint32_t { p[1] } << 8 |
            uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24);
    }
}

} // namespace

// The caller must hold the engine lock. The low 8 bits of the id pick the bucket, so 128 and 384
// share one and the full id still has to be compared.
SoundInstance* FindSoundLocked(SoundId id)
{
    SoundInstance* found = nullptr;
    ForEachLive(Tables().buckets[static_cast<uint32_t>(id) & 0xff], [&](SoundPtrList::Node* node) {
        auto* sound = static_cast<SoundInstance*>(node->value);
        if (sound->m_iId != id)
            return true;
        found = sound;
        return false;
    });
    return found;
}

namespace {

// Shared body of Play and PlayFrom. A sound that is already playing isn't restarted; it only gains
// the extra flags.
void StartPlaying(SoundId id, uint32_t extraFlags, double secondsIn)
{
    std::lock_guard lock(GetEngineLock());
    SoundInstance* sound = FindSoundLocked(id);
    if (sound == nullptr)
        return;
    if ((sound->m_uFlags & kSoundPlaying) == 0) {
        sound->m_byStarted = 0;
        // The start is dated back so that clock minus start gives the position: PlayFrom with 2.5
        // seconds at clock 10 stores 7.5.
        sound->m_dStartTime = GetClock(sound->m_byPauseGroup) - secondsIn;
        sound->m_uFlags |= extraFlags | kSoundPlaying;
        // Running the tick here lets the sound get a voice within this call. It takes the engine
        // lock again, which works only because the mutex is recursive.
        Update();
        // The tick may have released or stopped it; look it up again.
        sound = FindSoundLocked(id);
        if (sound == nullptr)
            return;
    }
    sound->m_uFlags |= extraFlags | kSoundPlaying;
}

// Runs the change under the engine lock, or not at all for an unknown id. The getters rely on
// this: their preset 0 or false then stays.
template <typename Change>
void WithSound(SoundId id, Change&& change)
{
    std::lock_guard lock(GetEngineLock());
    if (SoundInstance* sound = FindSoundLocked(id))
        change(*sound);
}

} // namespace

EngineTables& Tables()
{
    static EngineTables tables;
    return tables;
}

std::recursive_mutex& GetEngineLock()
{
    static std::recursive_mutex lock;
    return lock;
}

SoundId NextSystemSoundId()
{
    std::lock_guard lock(GetEngineLock());
    EngineTables& tables = Tables();
    // The search goes on from the last id handed out, so a freed id isn't reused at once. After
    // 127 the counter stands at 128 and the first try wraps to 1.
    SoundId candidate = tables.nextSystemId;
    for (int tries = 0; tries < 128; ++tries, ++candidate) {
        if (candidate > kLastSystemId || candidate < 1)
            candidate = 1;
        if (FindSoundLocked(candidate) == nullptr) {
            tables.nextSystemId = candidate + 1;
            DebugPrintf("nextSysSndID = %d\n", candidate);
            return candidate;
        }
    }
    // All 127 ids are taken.
    return 0;
}

// Every check that can refuse comes before the id counter moves or a list is touched, so a failed
// call leaves the tables unchanged.
SoundId CreateSound(const char* name, uint32_t flags)
{
    if (name == nullptr && (flags & kSoundStream) == 0)
        return 0;
    flags &= 0xFFFFFF;

    std::lock_guard lock(GetEngineLock());
    EngineTables& tables = Tables();

    std::string storedName;
    WaveHeader fileHeader;
    if (flags & kSoundStream) {
        if (tables.streamSampleRate < kMinStreamRate || tables.streamSampleRate > kMaxStreamRate ||
            (tables.streamBitsPerSample != 8 && tables.streamBitsPerSample != 16))
            return 0;
        if (name != nullptr)
            storedName = std::string("STREAM: ") + name;
    } else {
        storedName = std::string("sounds\\") + name;
        // Only the wave header stored with the group file entry is needed here. The sound data is
        // loaded through the cache when the tick gives the sound a voice.
        const GroupFileStore::Entry* entry = GroupFileStore::GetEntry(GroupFileStore::FindEntry(storedName));
        if (entry == nullptr)
            return 0;
        fileHeader = WaveHeader::FromBytes(entry->soundHeader);
        // A byte rate below the sample rate gives no whole frame, and the
        // voice's fill would divide by zero.
        if (fileHeader.sampleRate == 0 || fileHeader.byteRate == 0 || fileHeader.byteRate / fileHeader.sampleRate == 0)
            return 0;
    }

    SoundId id = 0;
    if (flags & kSoundSystem) {
        id = NextSystemSoundId();
        if (id == 0)
            return 0;
    } else {
        id = tables.nextId;
        // Past INT32_MAX the count goes back to 128, which avoids signed overflow and stays clear
        // of the system ids.
        tables.nextId = id < INT32_MAX ? id + 1 : kFirstNormalId;
    }

    auto sound = std::make_unique<SoundInstance>();
    sound->m_iId = id;
    // -1 means no voice, since 0 is a valid voice index.
    sound->m_iVoice = -1;
    sound->m_fVolume = 1.0f;
    if (name != nullptr) {
        sound->m_sName = std::move(storedName);
        if (flags & kSoundLoadLipSync)
            LoadLipSync(*sound);
    }
    // Flags outside this list, such as kSoundLooping, aren't kept at creation; they can still
    // arrive through the extra flags of Play.
    sound->m_uFlags = flags & (kSoundKeepWhilePaused | kSoundNoDistance | kSoundStereo | kSoundFrequencyControl |
                                 kSoundRawVolume | kSoundRestartInStep | kSoundSystem | kSoundListed);
    if (flags & kSoundListed)
        tables.listed.Append(IdValue(id));

    if (flags & kSoundStream) {
        sound->m_iSampleRate = tables.streamSampleRate;
        // 16-bit stereo gives 2 * 2 = 4 bytes per frame, 8-bit mono gives 1.
        sound->m_iBytesPerFrame = ((flags & kSoundStereo) ? 2 : 1) * (tables.streamBitsPerSample / 8);
        sound->m_uFlags |= kSoundStream;
    } else {
        // In seconds: 176400 data bytes at 88200 bytes per second last 2.0. The tick ends a sound
        // that doesn't loop by this value.
        sound->m_dDuration = static_cast<double>(fileHeader.dataSize) / fileHeader.byteRate;
        sound->m_dOffset = 0.0;
        sound->m_iSampleRate = static_cast<int32_t>(fileHeader.sampleRate);
        sound->m_iBytesPerFrame = static_cast<int32_t>(fileHeader.byteRate / fileHeader.sampleRate);
    }

    if (flags & kSoundTwoDimensional) {
        sound->m_uFlags |= kSoundTwoDimensional;
        // A two-dimensional sound with range 0 is exempt from the distance test in
        // UpdateAudibility.
        sound->m_fRange = 0.0f;
    } else {
        sound->m_fRange = 1000.0f;
    }

    // From here the tables own the instance through plain pointers, and DestroySound is what
    // deletes it.
    SoundInstance* raw = sound.release();
    tables.buckets[static_cast<uint32_t>(id) & 0xff].Append(raw);
    raw->m_pCategoryNode = tables.categories[0].Append(raw);
    return id;
}

SoundInstance* FindSound(SoundId id)
{
    std::lock_guard lock(GetEngineLock());
    return FindSoundLocked(id);
}

void Play(SoundId id, uint32_t extraFlags)
{
    StartPlaying(id, extraFlags, 0.0);
}

void PlayFrom(SoundId id, uint32_t extraFlags, double seconds)
{
    StartPlaying(id, extraFlags, seconds);
}

// Changes only the sound. The stop request makes the next UpdateVoice stop the buffer, and the
// zeroed offset makes a later Play begin at the start.
void StopSound(SoundInstance& sound)
{
    sound.m_uFlags &= ~kSoundPlaying;
    sound.m_byStarted = 0;
    sound.m_dOffset = 0.0;
    sound.m_dRenderedUntil = 0.0;
    sound.m_byStopRequest = 1;
}

SoundInstance* Stop(SoundId id)
{
    std::lock_guard lock(GetEngineLock());
    SoundInstance* sound = FindSoundLocked(id);
    if (sound != nullptr)
        StopSound(*sound);
    return sound;
}

// Start times are kept in the clock of the sound's pause group, so they may be compared only with
// this function's result for the same group.
double GetClock(int pauseGroup)
{
    return pauseGroup == 2 ? hxClockTime() : hxGameTime();
}

bool IsSilent(const SoundInstance* sound)
{
    if (sound == nullptr)
        return true;
    std::lock_guard lock(GetEngineLock());
    const EngineTables& tables = Tables();
    if (sound->m_uFlags & (kSoundMuted | kSoundOutOfRange))
        return true;
    // One bit per pause group: group 2 is muted by mask value 4.
    if (tables.mutedGroups & (1u << (sound->m_byPauseGroup & 15)))
        return true;
    if ((g_uState & kStatePaused) && (sound->m_uFlags & kSoundKeepWhilePaused) == 0)
        return true;
    const int category = sound->m_byVolumeCategory & 15;
    return tables.categoryGain[category] * tables.userVolume[category] * sound->m_fVolume == 0.0f;
}

void DestroySound(SoundInstance* sound)
{
    EngineTables& tables = Tables();
    // The node is marked in the list that m_byVoiceCategory names, so code that changes this field
    // must move the node too.
    if (sound->m_pCategoryNode != nullptr)
        tables.categories[sound->m_byVoiceCategory & 127].MarkRemoved(sound->m_pCategoryNode);
    if (sound->m_uFlags & kSoundListed)
        tables.listed.RemoveValue(IdValue(sound->m_iId));
    ForEachLive(sound->m_Commands, [&](SoundPtrList::Node* node) {
        // Takes ownership, so the command and its decoder are deleted at the end of each visit.
        std::unique_ptr<SoundCommand> command(static_cast<SoundCommand*>(node->value));
        sound->m_Commands.MarkRemoved(node);
        return true;
    });
    delete sound;
}

void ReleaseSound(SoundId id)
{
    std::lock_guard lock(GetEngineLock());
    EngineTables& tables = Tables();
    SoundPtrList& bucket = tables.buckets[static_cast<uint32_t>(id) & 0xff];
    ForEachLive(bucket, [&](SoundPtrList::Node* node) {
        auto* sound = static_cast<SoundInstance*>(node->value);
        if (sound->m_iId != id)
            return true;
        // The voice is released first because DestroySound doesn't touch it and the voice index is
        // lost with the instance.
        if (sound->m_iVoice >= 0)
            ReleaseVoice(sound->m_iVoice);
        bucket.MarkRemoved(node);
        DestroySound(sound);
        return true;
    });
}

void ReleaseAll()
{
    std::lock_guard lock(GetEngineLock());
    EngineTables& tables = Tables();
    for (SoundPtrList& bucket : tables.buckets) {
        ForEachLive(bucket, [&](SoundPtrList::Node* node) {
            bucket.MarkRemoved(node);
            DestroySound(static_cast<SoundInstance*>(node->value));
            return true;
        });
    }
    ReleaseAllVoiceBuffers();
    // Clears the wait between voice assignments, so sounds created next aren't held back by it.
    for (int32_t g = 0; g < tables.groupsUsed; ++g)
        tables.groups[g].lastAssignmentTime = 0.0f;
}

void Init(void* window)
{
    std::lock_guard lock(GetEngineLock());
    EngineTables& tables = Tables();
    ReplaceCacheMap(std::make_unique<SoundCache>());

    tables.voiceCount = kVoiceCount;
    tables.groupsUsed = 0;
    tables.groups.fill(SoundVoiceGroup {});
    tables.categoryGroups.fill(CategoryGroups {});
    for (SoundPtrList& list : tables.categories)
        ClearList(list);
    ResetVoices();

    tables.userVolume.fill(1.0f);
    tables.categoryGain.fill(1.0f);

    // The order within a category counts, as FindVoiceGroup takes the first match: for category 3
    // the group limited to 1500 must come before the unlimited one. The counts add up to 31 of the
    // 32 voices.
    AddVoiceGroup(0, kNoRange, 12);
    AddVoiceGroup(1, kNoRange, 3);
    AddVoiceGroup(2, kNoRange, 4);
    AddVoiceGroup(3, 1500.0f, 3);
    AddVoiceGroup(3, kNoRange, 3);
    AddVoiceGroup(4, kNoRange, 3);
    AddVoiceGroup(5, kNoRange, 3);

    // Must come before OpenDevice below, which sets the device-open flag that UpdateGroup
    // requires.
    g_uState = 0;
    tables.mutedGroups = 0;
    for (SoundPtrList& bucket : tables.buckets)
        ClearList(bucket);
    g_ListenerPosition = Platform::Vector3 {};
    tables.window = window;

    // Static buffers of file sounds take their bytes from the cache.
    DSoundDevice::SetStaticSoundLookup([](const std::string& name) -> std::optional<StaticSoundData> {
        SoundCache* cache = GetSoundCache();
        if (cache == nullptr)
            return std::nullopt;
        cache->Load(name);
        const SoundCacheEntry* entry = cache->Find(name);
        if (entry == nullptr)
            return std::nullopt;
        return StaticSoundData { entry->data, entry->header.ToBytes() };
    });
    OpenDevice(window, 0);
}

bool Restart(void* window)
{
    std::lock_guard lock(GetEngineLock());
    ReleaseAll();
    ReleaseDevice(true);
    FreeCacheMap();
    Init(window);
    return true;
}

void Shutdown()
{
    std::lock_guard lock(GetEngineLock());
    ReleaseAll();
    ReleaseDevice(true);
    FreeCacheMap();
}

void SetMainWindow(void* window)
{
    std::lock_guard lock(GetEngineLock());
    Tables().window = window;
}

void ResetVoices()
{
    ReleaseAllVoiceBuffers();
}

void OpenDevice(void* window, int mode)
{
    // Only mode 0, used by Init, sets the flag and runs a tick. The re-open inside Update passes
    // 3, so the tick doesn't call itself.
    if (DSoundDevice::Open(window, mode, nullptr) && mode == 0) {
        g_uState |= kStateDeviceOpen;
        Update();
    }
    if (DSoundDevice::Listener() != nullptr)
        DSoundDevice::ApplyListenerFactors();
}

void ReleaseDevice(bool uninitialise)
{
    DSoundDevice::Release(uninitialise);
}

void SetVolume(SoundId id, float volume)
{
    WithSound(id, [&](SoundInstance& s) { s.m_fVolume = volume; });
}

void SetPriority(SoundId id, int32_t priority)
{
    WithSound(id, [&](SoundInstance& s) { s.m_iPriority = priority; });
}

void SetPauseGroup(SoundId id, uint8_t group)
{
    // Best set before Play, since the start time of a playing sound was taken from the old group's
    // clock. The mask keeps the group within the 16 bits of mutedGroups.
    WithSound(id, [&](SoundInstance& s) { s.m_byPauseGroup = group & 15; });
}

void SetVolumeCategory(SoundId id, uint8_t category)
{
    WithSound(id, [&](SoundInstance& s) { s.m_byVolumeCategory = category & 15; });
}

float GetVolume(SoundId id)
{
    float volume = 0.0f;
    WithSound(id, [&](SoundInstance& s) { volume = s.m_fVolume; });
    return volume;
}

bool IsPlaying(SoundId id)
{
    bool playing = false;
    WithSound(id, [&](SoundInstance& s) { playing = (s.m_uFlags & kSoundPlaying) != 0; });
    return playing;
}

void SetUserVolume(int category, float volume)
{
    std::lock_guard lock(GetEngineLock());
    Tables().userVolume[category & 15] = volume;
}

float GetUserVolume(int category)
{
    std::lock_guard lock(GetEngineLock());
    return Tables().userVolume[category & 15];
}

// Muting stops the voices on the next tick but not the sounds' time, so an unmuted file sound goes
// on from where it would have been by then.
void SetMutedGroups(uint16_t mask)
{
    std::lock_guard lock(GetEngineLock());
    Tables().mutedGroups = mask;
}

uint16_t GetMutedGroups()
{
    std::lock_guard lock(GetEngineLock());
    return Tables().mutedGroups;
}

uint32_t GetState()
{
    std::lock_guard lock(GetEngineLock());
    return g_uState;
}

void SetPaused(bool paused)
{
    std::lock_guard lock(GetEngineLock());
    if (paused)
        g_uState |= kStatePaused;
    else
        g_uState &= ~kStatePaused;
}

// Values aren't checked here; CreateSound refuses a stream sound if they are out of range.
void SetStreamFormat(int32_t sampleRate, int32_t bitsPerSample)
{
    std::lock_guard lock(GetEngineLock());
    Tables().streamSampleRate = sampleRate;
    Tables().streamBitsPerSample = bitsPerSample;
}

} // namespace SoundEngine
} // namespace Glim
