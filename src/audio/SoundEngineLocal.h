#pragma once

// The engine's tables, private to src/audio. Everything here is guarded by
// the engine lock except the atomics of the device-loss state, which the
// window procedure writes and the tick reads.

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "audio/DSoundDevice.h"
#include "audio/SoundEngine.h"

namespace Glim::SoundEngine {

constexpr int32_t kMaxVoiceGroups = 256;
constexpr int32_t kMaxGroupsPerCategory = 32;
constexpr float kNoRange = 1e10f;
constexpr int32_t kRingBytes = 176400;
constexpr int32_t kRefillTarget = 88200;

struct SoundVoiceGroup {
    uint8_t inUse = 0;
    uint8_t hasRange = 0;
    uint8_t voiceCategory = 0;
    uint8_t reserved = 0;
    uint8_t voiceCount = 0;
    float minDistanceSquared = 0.0f;
    float maxDistanceSquared = 0.0f;
    std::array<uint8_t, 256> voices {};
    float lastAssignmentTime = 0.0f;
};

struct CategoryGroups {
    int32_t count = 0;
    std::array<uint8_t, kMaxGroupsPerCategory> groups {};
};

// Sorting key of a voice candidate, taken once per tick.
struct PriorityKey {
    bool sortsFirst;
    int32_t priority;
    bool flat;
    float distanceSquared;
};

struct EngineTables {
    std::array<SoundPtrList, kIdBuckets> buckets;
    std::array<SoundPtrList, kVoiceCategories> categories;
    SoundPtrList listed;   // ids, stored in the value pointer

    std::array<float, kVolumeCategories> userVolume {};
    std::array<float, kVolumeCategories> categoryGain {};
    uint32_t state = 0;
    uint16_t mutedGroups = 0;
    int32_t streamSampleRate = 44100;
    int32_t streamBitsPerSample = 16;
    SoundId nextId = 128;
    SoundId nextSystemId = 1;

    int32_t voiceCount = kVoiceCount;
    int32_t groupsUsed = 0;
    std::array<SoundVoiceGroup, kMaxVoiceGroups> groups {};
    std::array<CategoryGroups, kVoiceCategories> categoryGroups {};
    Platform::Vector3 listener;
    void* window = nullptr;
    std::array<SoundVoice, kVoiceCount> voices {};

    // Scratch of the tick, kept to avoid allocating on every tick.
    std::vector<SoundInstance*> candidates;
    std::vector<std::pair<PriorityKey, SoundInstance*>> keyedCandidates;
    std::vector<uint8_t> decodeScratch;

    // Device-loss state: written by the window procedure, read by the tick.
    std::atomic<bool> reopenNeeded { false };
    std::atomic<bool> appActive { true };
    std::atomic<double> activationTime { 0.0 };
    std::atomic<double> lastTickTime { 0.0 };
};

EngineTables& Tables();

// Walks the live entries of a list; `visit` returns false to stop.
template <typename Visit>
void ForEachLive(const SoundPtrList& list, Visit&& visit)
{
    for (SoundPtrList::Node* node = list.First(); node != nullptr; node = node->next) {
        if (!node->removed && !visit(node))
            return;
    }
}

SoundInstance* FindSoundLocked(SoundId id);
inline SoundVoice* VoiceAt(int32_t index)
{
    return &Tables().voices[static_cast<size_t>(index)];
}

// Frees a sound's name, lip-sync data and commands, removes it from the
// category and listed lists, and deletes it. The caller has handled its voice
// and its bucket node.
void DestroySound(SoundInstance* sound);

// Stops a sound as Stop does (the instance is known).
void StopSound(SoundInstance& sound);

// Voice groups and the tick.
int32_t AddVoiceGroup(int32_t category, float range, int32_t voices);
int32_t FindVoiceGroup(const SoundInstance* sound);
void UpdateGroup(int32_t group);
void UpdateVoice(SoundInstance& sound);
void UpdateAudibility(SoundInstance* sound);
// -1 when a goes first, else 1; a strict order (keys below).
int32_t CompareVoicePriority(const SoundInstance* a, const SoundInstance* b);
bool GoesFirst(const PriorityKey& a, const PriorityKey& b);
PriorityKey KeyOf(const SoundInstance& sound);
void FreeVoice(int32_t voice);

// Streaming: tops up a voice's ring; renders the commands from `node`.
void FillVoice(SoundInstance* sound, bool restart);
bool RenderCommands(SoundInstance* sound, SoundPtrList::Node* node, double& skip, double& span, int32_t repeat, int32_t depth);

// Device-facing parts of Init, release and re-open.
void ResetVoices();
void OpenDevice(void* window, int mode);
void ReleaseDevice(bool uninitialise);
void ReleaseVoice(int32_t voice);
void ReleaseAllVoiceBuffers();

} // namespace Glim::SoundEngine
