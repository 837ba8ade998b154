#pragma once

// One sound of the sound engine, as the engine and the device read it. Made
// by the engine, freed by its release operations; game code writes only the
// fields marked public.

#include "audio/SoundPtrList.h"
#include "platform/sound/DirectSound.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Glim {

// Sound flags.
enum : uint32_t {
    kSoundMuted = 0x1,
    kSoundOutOfRange = 0x2,
    kSoundTwoDimensional = 0x4,
    kSoundPlaying = 0x8,
    kSoundLooping = 0x10,
    kSoundKeepWhilePaused = 0x20,
    kSoundStream = 0x80,
    kSoundCone = 0x100,
    kSoundNoDistance = 0x400,
    kSoundStereo = 0x800,
    kSoundStaticJustMade = 0x1000,
    kSoundFirstForVoice = 0x2000,
    kSoundFrequencyControl = 0x4000,
    kSoundLoadLipSync = 0x8000,
    kSoundRawVolume = 0x10000,
    kSoundRestartInStep = 0x20000,
    kSoundSystem = 0x40000,
    kSoundListed = 0x80000,
};

struct SoundInstance {
    int32_t m_iId = 0;
    int32_t m_iVoice = -1;
    uint32_t m_uFlags = 0;
    float m_fVolume = 1.0f; // public
    int32_t m_iFrequency = 0;
    float m_fRange = 0;
    Platform::Vector3 m_vPosition;
    Platform::Vector3 m_vVelocity;
    Platform::Vector3 m_vConeOrientation;
    float m_fConeOutsideGain = 0;
    float m_fConeInsideAngle = 0;
    float m_fConeOutsideAngle = 0;
    double m_dDuration = 0;
    double m_dOffset = 0;
    double m_dStartTime = 0;
    double m_dRenderedUntil = 0;
    int32_t m_iSampleRate = 0;
    int32_t m_iBytesPerFrame = 0;
    std::string m_sName;
    std::vector<int32_t> m_LipSync;
    int32_t m_iLipSyncCount = 0;
    int32_t m_iPriority = 0; // public
    uint8_t m_byPauseGroup = 0; // public
    uint8_t m_byVoiceCategory = 0;
    SoundPtrList m_Commands;
    SoundPtrList::Node* m_pCategoryNode = nullptr;
    uint8_t m_byStopRequest = 0;
    uint8_t m_byVolumeCategory = 0; // public
    uint8_t m_byStarted = 0;
};

namespace SoundEngine {

// Engine state bits.
enum : uint32_t {
    kStateDeviceOpen = 0x1,
    kStatePaused = 0x4,
    kStateEax = 0x20,
};

// The engine state word and the listener's position; main thread and the
// sound timing thread, under the engine lock.
extern uint32_t g_uState;
extern Platform::Vector3 g_ListenerPosition;

} // namespace SoundEngine

} // namespace Glim
