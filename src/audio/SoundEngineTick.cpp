// The engine tick: which sounds hold the hardware voices of their voice
// groups, and keeping every voice in step with its sound (volume, pan or 3-D
// position, cone, streamed data or the start of its static buffer). Also the
// release and re-open of the device around application deactivation.

#include <algorithm>
#include <cmath>

#include "audio/DSoundDevice.h"
#include "audio/SoundCache.h"
#include "audio/SoundEngine.h"
#include "audio/SoundEngineLocal.h"
#include "storage/GroupFileStore.h"

namespace Glim::SoundEngine {

namespace {

constexpr double kReopenDelay = 0.1;
constexpr float kAssignInterval = 0.05f;
// As a float this rounds to 1e10, the same value as kNoRange, so a group added with kNoRange fails
// the less-than test and counts as unlimited.
constexpr float kHasRangeLimit = 9999999999.0f;
constexpr float kRadiansToDegrees = 57.2957763671875f;

// Gain at each tenth of the range, the square of what remains: at 3 tenths 0.7 * 0.7 = 0.49. The
// eleventh entry lets UpdateVoice read one past index 9.
constexpr std::array<float, 11> kAttenuation { 1.0f, 0.81f, 0.64f, 0.49f, 0.36f, 0.25f, 0.16f, 0.09f, 0.04f, 0.01f, 0.0f };

float DistanceSquared(const Platform::Vector3& a, const Platform::Vector3& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

float ListenerDistanceSquared(const SoundInstance& sound)
{
    return DistanceSquared(sound.m_vPosition, g_ListenerPosition);
}

// Voices name their sound by id, not by pointer, so a sound released in the meantime gives null
// here instead of a dangling pointer.
SoundInstance* SoundOnVoice(int32_t voice)
{
    const SoundId id = VoiceAt(voice)->m_iSoundId;
    return id != 0 ? FindSoundLocked(id) : nullptr;
}

// Stops the buffer at once, where StopSound alone would leave it to the next UpdateVoice.
void StopWithVoice(SoundInstance& sound)
{
    StopSound(sound);
    if (sound.m_iVoice >= 0)
        DSoundDevice::StopVoice(VoiceAt(sound.m_iVoice));
}

// In DirectSound, 3-D settings made as deferred wait for this call and then take effect together.
void CommitListener()
{
    if (Platform::Sound3DListener* listener = DSoundDevice::Listener())
        listener->CommitDeferredSettings();
}

} // namespace

PriorityKey KeyOf(const SoundInstance& sound)
{
    return PriorityKey {
        (sound.m_uFlags & kSoundFirstForVoice) != 0,
        sound.m_iPriority,
        (sound.m_uFlags & (kSoundTwoDimensional | kSoundNoDistance)) != 0,
        ListenerDistanceSquared(sound),
    };
}

// Compares the first-for-voice flag, then the higher priority, then flat before positioned sounds,
// then the shorter distance. Priority 5 at distance 900 therefore beats priority 4 at distance 10.
// Equal keys give false both ways, as the sort requires.
bool GoesFirst(const PriorityKey& a, const PriorityKey& b)
{
    if (a.sortsFirst != b.sortsFirst)
        return a.sortsFirst;
    if (a.priority != b.priority)
        return a.priority > b.priority;
    if (a.flat != b.flat)
        return a.flat;
    // NaN distances sort last and compare equal among themselves.
    const bool aNumber = !std::isnan(a.distanceSquared);
    const bool bNumber = !std::isnan(b.distanceSquared);
    if (aNumber != bNumber)
        return aNumber;
    return aNumber && a.distanceSquared < b.distanceSquared;
}

// Equal keys also give 1, whichever way round they are passed.
int32_t CompareVoicePriority(const SoundInstance* a, const SoundInstance* b)
{
    return GoesFirst(KeyOf(*a), KeyOf(*b)) ? -1 : 1;
}

int32_t AddVoiceGroup(int32_t category, float range, int32_t voices)
{
    EngineTables& tables = Tables();
    std::array<uint8_t, kVoiceCount> free {};
    int32_t freeCount = 0;
    for (int32_t v = 0; v < tables.voiceCount; ++v) {
        if (VoiceAt(v)->m_byGroupMark == 0)
            free[freeCount++] = static_cast<uint8_t>(v);
    }
    int32_t index = 0;
    // Reuses the first slot not in use and otherwise appends one, up to kMaxVoiceGroups.
    while (index < tables.groupsUsed && tables.groups[index].inUse)
        ++index;
    if (index >= kMaxVoiceGroups)
        return -1;
    if (index == tables.groupsUsed)
        ++tables.groupsUsed;

    SoundVoiceGroup& group = tables.groups[index];
    group = SoundVoiceGroup {};
    group.inUse = 1;
    group.hasRange = range < kHasRangeLimit ? 1 : 0;
    group.voiceCategory = static_cast<uint8_t>(category);
    // A group gets fewer voices than asked for when not enough are unclaimed.
    group.voiceCount = static_cast<uint8_t>(std::min(voices, freeCount));
    group.minDistanceSquared = 0.0f;
    // Kept squared to compare with squared distances without a root: 1500 becomes 2250000.
    group.maxDistanceSquared = range * range;
    for (int32_t i = 0; i < group.voiceCount; ++i) {
        group.voices[i] = free[i];
        // The mark is the index plus one, because 0 stands for a voice in no group and group 0
        // needs a mark of its own.
        VoiceAt(free[i])->m_byGroupMark = static_cast<uint8_t>(index + 1);
    }
    CategoryGroups& list = tables.categoryGroups[category & 127];
    if (list.count < kMaxGroupsPerCategory)
        list.groups[list.count++] = static_cast<uint8_t>(index);
    return index;
}

// Takes the first group of the sound's category whose range fits. With Init's groups, a category 3
// sound at distance 1200 (1440000 squared) gets the limited group and one at 1600 (2560000) the
// unlimited one. As the distance is measured anew each time, a moving sound can change groups.
int32_t FindVoiceGroup(const SoundInstance* sound)
{
    if (sound == nullptr)
        return 0;
    const EngineTables& tables = Tables();
    const CategoryGroups& list = tables.categoryGroups[sound->m_byVoiceCategory & 127];
    const float distance = ListenerDistanceSquared(*sound);
    for (int32_t i = 0; i < list.count; ++i) {
        const SoundVoiceGroup& group = tables.groups[list.groups[i]];
        if (!group.hasRange || (group.minDistanceSquared <= distance && distance <= group.maxDistanceSquared))
            return list.groups[i];
    }
    return 0;
}

void UpdateAudibility(SoundInstance* sound)
{
    const bool flat = (sound->m_uFlags & kSoundTwoDimensional) != 0;
    if ((flat && sound->m_fRange == 0.0f) || (sound->m_uFlags & kSoundNoDistance))
        return;
    // Positioned sounds are cut off only at twice their range. With the default 1000, UpdateVoice
    // has them at minimum volume from 1000 on, but they can hold a voice up to 2000.
    const float range = flat ? sound->m_fRange : sound->m_fRange * 2.0f;
    if (ListenerDistanceSquared(*sound) > range * range)
        sound->m_uFlags |= kSoundOutOfRange;
    else
        sound->m_uFlags &= ~kSoundOutOfRange;
}

// Takes the voice from its sound without stopping the sound: kSoundPlaying stays set, so a later
// tick can give it another voice.
void FreeVoice(int32_t index)
{
    SoundVoice* voice = VoiceAt(index);
    SoundInstance* sound = SoundOnVoice(index);
    if (voice->m_pBuffer != nullptr && voice->m_iLastVolume != DSoundDevice::kSilenceVolume) {
        voice->m_pBuffer->SetVolume(DSoundDevice::kSilenceVolume);
        voice->m_iLastVolume = DSoundDevice::kSilenceVolume;
    }
    if (voice->m_pBuffer != nullptr && (voice->m_uFlags & kVoicePlaying))
        DSoundDevice::StopVoice(voice);
    DSoundDevice::ReleaseVoiceBuffers(voice);
    if (sound != nullptr)
        sound->m_iVoice = -1;
}

// Leaves the sound's m_iVoice as it is, which suits ReleaseSound, where the instance is deleted
// right after. Use FreeVoice for a sound that lives on.
void ReleaseVoice(int32_t index)
{
    DSoundDevice::ReleaseVoiceBuffers(VoiceAt(index));
}

void ReleaseAllVoiceBuffers()
{
    for (int32_t v = 0; v < kVoiceCount; ++v)
        DSoundDevice::ReleaseVoiceBuffers(VoiceAt(v));
}

// The sounds keep their playing flags and start times, so they compete for voices again once the
// device is back.
void FreeAllVoices()
{
    std::lock_guard lock(GetEngineLock());
    for (int32_t v = 0; v < Tables().voiceCount; ++v)
        FreeVoice(v);
    ReleaseDevice(true);
    // Our window re-creation reports only the activation that follows, not a
    // deactivation: re-open on the next tick rather than stay silent.
    Tables().reopenNeeded = true;
}

// One pass for one group: gather the sounds that want a voice, sort them, find the voices that may
// be given away, leave sounds that already hold a voice where they are, hand out the rest, then
// bring the voices in step with their sounds.
void UpdateGroup(int32_t g)
{
    EngineTables& tables = Tables();
    std::lock_guard lock(GetEngineLock());
    if (!DSoundDevice::IsOpen() || (g_uState & kStateDeviceOpen) == 0)
        return;
    if (g < 0 || g >= tables.groupsUsed || !tables.groups[g].inUse)
        return;
    SoundVoiceGroup& group = tables.groups[g];

    std::vector<SoundInstance*>& candidates = tables.candidates;
    candidates.clear();
    ForEachLive(tables.categories[group.voiceCategory], [&](SoundPtrList::Node* node) {
        auto* sound = static_cast<SoundInstance*>(node->value);
        if (FindVoiceGroup(sound) != g)
            return true;
        // Such a sound stays a candidate without the playing, length, volume and distance tests
        // below, so it can keep its voice while stopped.
        if (sound->m_iVoice >= 0 && (sound->m_uFlags & kSoundFirstForVoice)) {
            candidates.push_back(sound);
            return true;
        }
        if ((sound->m_uFlags & kSoundPlaying) == 0)
            return true;
        // Seconds into the sound: started at 10 with offset 0 and length 2, it ends at clock 12
        // unless it loops.
        const double elapsed = GetClock(sound->m_byPauseGroup) - sound->m_dStartTime + sound->m_dOffset;
        if (elapsed >= sound->m_dDuration && (sound->m_uFlags & kSoundLooping) == 0) {
            StopWithVoice(*sound);
            return true;
        }
        // UpdateAudibility returns early for these sounds and would never clear a flag set
        // earlier.
        if (sound->m_uFlags & kSoundNoDistance)
            sound->m_uFlags &= ~kSoundOutOfRange;
        if (sound->m_fVolume == 0.0f)
            return true;
        UpdateAudibility(sound);
        if (sound->m_uFlags & kSoundOutOfRange)
            return true;
        if ((sound->m_uFlags & kSoundStream) || GroupFileStore::FindEntry(sound->m_sName) != -1)
            candidates.push_back(sound);
        else
            StopWithVoice(*sound);
        return true;
    });

    // Keys are taken once, so the order is strict and the sort well defined.
    std::vector<std::pair<PriorityKey, SoundInstance*>>& keyed = tables.keyedCandidates;
    keyed.clear();
    for (SoundInstance* sound : candidates)
        keyed.emplace_back(KeyOf(*sound), sound);
    // Stable, so sounds with equal keys keep their list order and don't trade voices from tick to
    // tick.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return GoesFirst(a.first, b.first); });

    std::array<int32_t, 256> freeVoices {};
    int32_t freeCount = 0;
    for (int32_t i = 0; i < group.voiceCount; ++i) {
        const int32_t v = group.voices[i];
        // In group 0 every voice is up for grabs, so a more important sound can push out a lesser
        // one. In the other groups a voice must be empty, or its sound stopped or silent.
        if (g == 0) {
            freeVoices[freeCount++] = v;
            continue;
        }
        const SoundInstance* sound = SoundOnVoice(v);
        if (sound == nullptr || (sound->m_uFlags & kSoundPlaying) == 0 || IsSilent(sound))
            freeVoices[freeCount++] = v;
    }
    if (freeCount == 0)
        return;

    std::array<SoundInstance*, 256> take {};
    // With 15 candidates and 12 free voices only the first 12 in order go on.
    int32_t takeCount = std::min<int32_t>(static_cast<int32_t>(keyed.size()), freeCount);
    for (int32_t i = 0; i < takeCount; ++i)
        take[i] = keyed[i].second;

    for (int32_t d = 0; d < tables.voiceCount; ++d) {
        const SoundId id = VoiceAt(d)->m_iSoundId;
        if (id == 0)
            continue;
        for (int32_t i = 0; i < takeCount; ++i) {
            if (take[i]->m_iId != id)
                continue;
            // A sound that already holds a voice keeps it, and both leave their lists. Filling the
            // gap with the last entry loses the order, but each step removes one sound and at most
            // one voice, so there are still enough voices for the sounds left.
            take[i] = take[--takeCount];
            for (int32_t f = 0; f < freeCount; ++f) {
                if (freeVoices[f] == d) {
                    freeVoices[f] = freeVoices[--freeCount];
                    break;
                }
            }
            break;
        }
    }

    // Empty voices have id 0 and come first, so a sound loses its voice only when no empty one is
    // left. Among the occupied voices the lowest id goes first.
    std::sort(freeVoices.begin(), freeVoices.begin() + freeCount,
        [](int32_t a, int32_t b) { return VoiceAt(a)->m_iSoundId < VoiceAt(b)->m_iSoundId; });

    const double now = hxClockTime();
    bool assigned = false;
    int32_t nextFree = 0;
    for (int32_t i = 0; i < takeCount && nextFree < freeCount; ++i) {
        SoundInstance* sound = take[i];
        if ((sound->m_uFlags & kSoundStream) == 0) {
            SoundCache* cache = GetSoundCache();
            if (cache == nullptr)
                continue;
            // Loaded before a voice is taken, so a sound whose data can't be had is skipped and
            // uses up no voice.
            cache->Load(sound->m_sName);
            const SoundCacheEntry* entry = cache->Find(sound->m_sName);
            if (entry == nullptr || entry->size == 0)
                continue;
        }
        // New assignments in a group are at least 0.05 seconds apart: after one at 12.00, a tick
        // at 12.03 hands out nothing. The time is stored only after the loop, so one pass can
        // still fill several voices.
        if (group.lastAssignmentTime + kAssignInterval > now)
            break;
        const int32_t v = freeVoices[nextFree++];
        FreeVoice(v);
        // Sound and voice point at each other, and both sides must be set together. FreeVoice
        // comes first so that the previous sound lets go of this voice.
        sound->m_iVoice = v;
        VoiceAt(v)->m_iSoundId = sound->m_iId;
        if (sound->m_uFlags & kSoundStream) {
            DSoundDevice::CreateStreamBuffer(VoiceAt(v), sound->m_iSampleRate, sound->m_iBytesPerFrame, sound->m_uFlags);
        } else {
            DSoundDevice::CreateStaticBuffer(VoiceAt(v), sound->m_sName, sound->m_uFlags);
            sound->m_uFlags |= kSoundStaticJustMade;
        }
        assigned = true;
    }
    if (assigned)
        group.lastAssignmentTime = static_cast<float>(now);

    // Covers the voices of all groups, not just this one. A group that returned early for lack of
    // a free voice is thus served by another group's pass, and group 0 gets here whenever it has a
    // voice, since its voices all count as free.
    for (int32_t d = 0; d < tables.voiceCount; ++d) {
        const SoundId id = VoiceAt(d)->m_iSoundId;
        if (id == 0)
            continue;
        SoundInstance* sound = FindSoundLocked(id);
        if (sound == nullptr)
            continue;
        if (sound->m_iVoice < 0)
            FreeVoice(d);
        else
            UpdateVoice(*sound);
    }
    CommitListener();
}

void Update()
{
    EngineTables& tables = Tables();
    const double now = hxClockTime();
    tables.lastTickTime = now;
    if (tables.reopenNeeded) {
        // While the application is inactive the device stays released, and each tick ends here.
        if (!tables.appActive) {
            std::lock_guard lock(GetEngineLock());
            for (int32_t v = 0; v < tables.voiceCount; ++v)
                FreeVoice(v);
            ReleaseDevice(true);
            return;
        }
        // Waits 0.1 seconds after activation: activated at 20.00, a tick at 20.05 does nothing and
        // one at 20.12 re-opens the device.
        if (now - tables.activationTime < kReopenDelay)
            return;
        std::lock_guard lock(GetEngineLock());
        for (int32_t v = 0; v < tables.voiceCount; ++v)
            FreeVoice(v);
        // Cleared before the focus is looked at again, so the last word is the
        // window's: a deactivation from here on raises the flag anew, and one
        // that came since the check above is seen now and keeps the device
        // released.
        tables.reopenNeeded = false;
        if (!tables.appActive) {
            tables.reopenNeeded = true;
            ReleaseDevice(true);
            return;
        }
        ReleaseDevice(false);
        // Ends this tick; the sounds get their voices back from the next one.
        OpenDevice(tables.window, 3);
        return;
    }
    // AppDeactivated clears appActive before it raises reopenNeeded, so a tick can fall between
    // the two and must stop here.
    if (!tables.appActive)
        return;
    std::lock_guard lock(GetEngineLock());
    for (int32_t g = 0; g < tables.groupsUsed; ++g)
        UpdateGroup(g);
}

void AppActivated(double clockTime)
{
    EngineTables& tables = Tables();
    // Stored before appActive, so a tick that sees the application active also sees the new time
    // and waits the full delay. No lock is taken, so the window procedure never waits for a
    // running tick.
    tables.activationTime = clockTime;
    tables.appActive = true;
}

void AppDeactivated()
{
    EngineTables& tables = Tables();
    tables.appActive = false;
    tables.reopenNeeded = true;
}

void UpdateVoice(SoundInstance& sound)
{
    if (sound.m_iVoice < 0)
        return;
    EngineTables& tables = Tables();
    SoundVoice* voice = VoiceAt(sound.m_iVoice);
    // Handled first, so that a sound stopped and played again since the last tick has its old
    // playback cut before the new one starts.
    if (sound.m_byStopRequest) {
        DSoundDevice::StopVoice(voice);
        sound.m_byStopRequest = 0;
    }
    if (IsSilent(&sound)) {
        DSoundDevice::StopVoice(voice);
        return;
    }

    const int category = sound.m_byVolumeCategory & 15;
    double volume = (sound.m_uFlags & kSoundRawVolume)
        ? sound.m_fVolume
        : double { tables.categoryGain[category] } * tables.userVolume[category] * sound.m_fVolume;
    const bool flat = (sound.m_uFlags & kSoundTwoDimensional) != 0;
    if (!flat && (sound.m_uFlags & kSoundNoDistance) == 0) {
        const double distance = std::sqrt(double { ListenerDistanceSquared(sound) });
        if (distance >= sound.m_fRange) {
            volume = 0.0;
        } else {
            // Position in the table, blended between neighbours: distance 250 of range 1000 gives
            // x = 2.5, halfway between 0.64 and 0.49, so 0.565.
            const double x = distance / sound.m_fRange * 10.0;
            double whole = std::floor(x);
            // A NaN distance must not index outside the table.
            if (!(whole >= 0.0))
                whole = 0.0;
            // Rounding can bring x to 10 just below the range, and index i + 1 would then lie past
            // the table.
            if (whole > 9.0)
                whole = 9.0;
            const auto i = static_cast<size_t>(whole);
            const double t = x - whole;
            volume *= (1.0 - t) * kAttenuation[i] + t * kAttenuation[i + 1];
        }
    }
    // The negated test also catches NaN. The floor of 0.01 keeps the logarithm finite and the
    // result at -6400 or above.
    if (!(volume >= 0.01))
        volume = 0.01;
    if (volume > 1.0)
        volume = 1.0;
    // Converts to DirectSound's hundredths of a decibel: 1.0 gives 0, 0.5 gives -963 and 0.1 gives
    // -3200. The buffer is called only when the number has changed.
    const auto hundredths = static_cast<int32_t>(3200.0 * std::log10(volume));
    if (hundredths != voice->m_iLastVolume && voice->m_pBuffer != nullptr) {
        voice->m_pBuffer->SetVolume(hundredths);
        voice->m_iLastVolume = hundredths;
    }

    // A frequency of 0 means none was set, and the buffer keeps its own rate.
    if (sound.m_iFrequency != 0 && sound.m_iFrequency != voice->m_iLastFrequency) {
        if (voice->m_pBuffer != nullptr)
            voice->m_pBuffer->SetFrequency(static_cast<uint32_t>(sound.m_iFrequency));
        voice->m_iLastFrequency = sound.m_iFrequency;
        voice->m_iSampleRate = sound.m_iFrequency;
    }

    if (!flat) {
        DSoundDevice::ResetVoiceDistances(voice);
        // A sound without distance is placed at the listener, so the device doesn't weaken it
        // either.
        DSoundDevice::SetVoicePosition(&sound, (sound.m_uFlags & kSoundNoDistance) ? g_ListenerPosition : sound.m_vPosition, voice);
        DSoundDevice::SetVoiceVelocity(&sound, voice);
    } else {
        DSoundDevice::SetVoicePosition(&sound, sound.m_vPosition, voice);
    }

    if (sound.m_uFlags & kSoundCone) {
        DSoundDevice::SetVoiceConeAngles(voice, static_cast<int32_t>(sound.m_fConeInsideAngle * kRadiansToDegrees),
            static_cast<int32_t>(sound.m_fConeOutsideAngle * kRadiansToDegrees));
        // Maps the gain linearly to hundredths of a decibel: 1 gives 0, 0.5 gives -1250 and 0
        // gives -2500.
        const auto outside = static_cast<int32_t>((1.0f - sound.m_fConeOutsideGain) * -2500.0f);
        if (outside != voice->m_iLastConeOutsideVolume && voice->m_p3DBuffer != nullptr) {
            voice->m_p3DBuffer->SetConeOutsideVolume(outside, Platform::DS3D_IMMEDIATE);
            voice->m_iLastConeOutsideVolume = outside;
        }
        DSoundDevice::SetVoiceConeOrientation(voice, sound.m_vConeOrientation);
    }

    // Comes after volume and position, so a stopped sound that still holds its voice has both up
    // to date.
    if ((sound.m_uFlags & kSoundPlaying) == 0 || IsSilent(&sound)) {
        DSoundDevice::StopVoice(voice);
        return;
    }

    if (sound.m_uFlags & kSoundStream) {
        FillVoice(&sound, (voice->m_uFlags & kVoicePlaying) == 0);
        // Three-dimensional stream sounds are filled but never started: no
        // switch for 3-D streaming exists.
        if (sound.m_iVoice >= 0 && flat)
            DSoundDevice::PlayVoice(VoiceAt(sound.m_iVoice), sound.m_uFlags);
        return;
    }

    const double clock = GetClock(sound.m_byPauseGroup);
    const double elapsed = clock - sound.m_dStartTime + sound.m_dOffset;
    if (sound.m_dDuration == 0.0)
        return;
    if (elapsed >= sound.m_dDuration && (sound.m_uFlags & kSoundLooping) == 0) {
        StopWithVoice(sound);
        return;
    }
    if (voice->m_uFlags & kVoicePlaying)
        return;
    // A sound more than 0.1 seconds late, or one that has run before and lost its voice, joins at
    // the place its clock has reached. kSoundRestartInStep turns off the first case only.
    if ((elapsed > 0.1 && (sound.m_uFlags & kSoundRestartInStep) == 0) || sound.m_byStarted) {
        // Rounded to a whole frame before scaling to bytes, so the cursor doesn't split a frame:
        // 0.5 seconds at 44100 Hz with 4 bytes per frame gives 22050 frames, byte 88200.
        const double frame = std::floor(sound.m_iSampleRate * elapsed + 0.5);
        const double offset = frame * sound.m_iBytesPerFrame;
        const double limit = voice->m_iBufferSize > 0 ? voice->m_iBufferSize - 1 : 0;
        DSoundDevice::SetPlayCursor(voice, static_cast<int32_t>(std::clamp(offset, 0.0, limit)));
    } else {
        DSoundDevice::SetPlayCursor(voice, 0);
        // The clock restarts with the audio, so time spent waiting for a voice doesn't cut off the
        // end of the sound.
        sound.m_dStartTime = clock;
    }
    sound.m_byStarted = 1;
    // A new buffer's deferred 3-D settings are committed before it starts, not at the end of the
    // pass.
    if (sound.m_uFlags & kSoundStaticJustMade) {
        sound.m_uFlags &= ~kSoundStaticJustMade;
        CommitListener();
    }
    DSoundDevice::PlayVoice(voice, sound.m_uFlags);
}

} // namespace Glim::SoundEngine
