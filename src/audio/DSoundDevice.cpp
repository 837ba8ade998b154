/*
 * Owns the DirectSound device and turns operations on voices into buffer calls. Open makes the
 * device, the primary buffer with its listener, and a small probe buffer that shows whether EAX
 * properties can be used; sound buffers can be created only after that. A streamed voice gets its
 * ring from CreateStreamBuffer and is fed in rounds of LockVoice, WriteVoiceData or
 * WriteVoiceSilence, and UnlockVoice, while a static voice is filled once when created. The voice
 * carries the state these calls share: the write cursor, the lock regions, and the last values
 * sent, which spare repeated device calls.
 */
#include "audio/DSoundDevice.h"

#include "audio/SoundInstance.h"
#include "audio/WaveChunks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Glim {

namespace SoundEngine {
uint32_t g_uState = 0;
Platform::Vector3 g_ListenerPosition;
} // namespace SoundEngine

namespace DSoundDevice {

using namespace Platform;

namespace {

bool g_bComInitialised = false;
std::unique_ptr<DirectSound> g_pDevice;
std::unique_ptr<SoundBuffer> g_pPrimaryBuffer;
// Borrowed from g_pPrimaryBuffer, as g_pPropertySet is from g_pProbeBuffer; neither pointer may be
// used once its buffer is gone.
Sound3DListener* g_pListener = nullptr;
KsPropertySet* g_pPropertySet = nullptr;
std::unique_ptr<SoundBuffer> g_pProbeBuffer;
bool g_bDeviceOpen = false;
StaticSoundLookup g_StaticLookup;

// Stays squared to spare a root, so callers must compare it with the square of the distance they
// mean.
float SquaredDistance(const Vector3& a, const Vector3& b)
{
    const float x = a.x - b.x;
    const float y = a.y - b.y;
    const float z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Both loaders read little-endian bytes one at a time, so the pointer needs no alignment: 0x44,
// 0xAC gives 0xAC44, which is 44100.
uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t LoadU32(const uint8_t* p) { return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16 | uint32_t { p[3] } << 24; }

// Copies or fills up to `count` bytes at the lock cursor; `source` null
// fills with `fill`.
uint32_t WriteLocked(SoundVoice* voice, const uint8_t* source, uint8_t fill, uint32_t count)
{
    if (!voice || !voice->m_pBuffer)
        return 0;
    // A voice with no recorded size wraps at the length of the stream ring.
    const int32_t ring = voice->m_iBufferSize > 0 ? voice->m_iBufferSize : kRingBufferSize;
    uint32_t written = 0;
    // Takes the region and its room by reference, so the voice's own fields move on and a later
    // write continues where this one stopped. With a ring of 1000, the cursor at 900, room for 100
    // and 50 and a count of 120, the first call puts 100 bytes and wraps the cursor to 0; the
    // second puts 20 and leaves room for 30.
    const auto put = [&](uint8_t*& region, uint32_t& left) {
        const uint32_t now = std::min(left, count - written);
        if (now == 0 || !region)
            return;
        if (source)
            std::memcpy(region, source + written, now);
        else
            std::memset(region, fill, now);
        region += now;
        left -= now;
        written += now;
        voice->m_iWriteCursor = static_cast<int32_t>((int64_t { voice->m_iWriteCursor } + now) % ring);
    };
    // The second region continues the first past the ring's end, so this order keeps the sound in
    // sequence. Bytes that fit in neither are not written, and the result tells the caller how
    // many were.
    put(voice->m_pLockRegion1, voice->m_uLockLeft1);
    put(voice->m_pLockRegion2, voice->m_uLockLeft2);
    return written;
}

} // namespace

bool Open(void* window, int, const Guid* device)
{
    // Compared by address: this pointer is a marker for "no device", not a GUID to look up.
    if (device == InvalidDeviceGuid())
        return false;
    // Remembered across calls, so opening again after a failure or after Release(false) does not
    // initialise COM a second time.
    if (!g_bComInitialised) {
        if (Failed(CoInitialize()))
            return false;
        g_bComInitialised = true;
    }
    // The plain DirectSound 8 class is tried only when the EAX one cannot be created.
    if (Failed(CreateDirectSoundInstance(CLSID_EAXDirectSound, &g_pDevice)) &&
        Failed(CreateDirectSoundInstance(CLSID_DirectSound8, &g_pDevice)))
        return false;
    if (g_pDevice->Initialize(device) != DS_OK)
        return false;
    g_pPrimaryBuffer.reset();
    if (Succeeded(g_pDevice->SetCooperativeLevel(window, DSSCL_PRIORITY)))
        g_pPrimaryBuffer = CreatePrimaryBuffer(true);
    // Second attempt at the normal level, for when priority is refused or its buffer cannot be
    // made. It leaves the format alone, because DirectSound lets only priority level or above set
    // the primary format.
    if (!g_pPrimaryBuffer) {
        if (Failed(g_pDevice->SetCooperativeLevel(window, DSSCL_NORMAL)))
            return false;
        g_pPrimaryBuffer = CreatePrimaryBuffer(false);
        if (!g_pPrimaryBuffer)
            return false;
    }
    g_pListener = g_pPrimaryBuffer->GetListener();
    if (!g_pProbeBuffer)
        g_pProbeBuffer = CreateProbeBuffer();
    if (g_pProbeBuffer) {
        g_pPropertySet = g_pProbeBuffer->GetPropertySet();
        // EAX counts as present only if all three properties can be both read and written;
        // otherwise Open still succeeds, just without the flag.
        if (g_pPropertySet && QueryEaxProperty(0) && QueryEaxProperty(1) && QueryEaxProperty(11))
            SoundEngine::g_uState |= SoundEngine::kStateEax;
    }
    g_bDeviceOpen = true;
    return true;
}

void Release(bool uninitialiseCom)
{
    if (uninitialiseCom && g_bComInitialised) {
        CoUninitialize();
        g_bComInitialised = false;
    }
    // The borrowed pointers are cleared before the buffers they came from, and the device goes
    // last because it made those buffers.
    g_pPropertySet = nullptr;
    g_pProbeBuffer.reset();
    g_pListener = nullptr;
    g_pPrimaryBuffer.reset();
    g_pDevice.reset();
    g_bDeviceOpen = false;
}

// Format calls are best effort: if the device refuses, the buffer is still returned with the
// format it has. It is played looping at once, which keeps the mixer running even while no voice
// sounds.
std::unique_ptr<SoundBuffer> CreatePrimaryBuffer(bool setFormat)
{
    if (!g_pDevice)
        return nullptr;
    BufferDesc desc;
    desc.flags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    std::unique_ptr<SoundBuffer> primary;
    if (Failed(g_pDevice->CreateSoundBuffer(desc, &primary)))
        return nullptr;
    if (setFormat) {
        // 16-bit stereo at 44100 Hz: 4 bytes a frame, so 44100 * 4 = 176400 bytes a second.
        const WaveFormat format { WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0 };
        WaveFormat back;
        (void)primary->SetFormat(format);
        (void)primary->GetFormat(&back);
    }
    (void)primary->Play(0, 0, DSBPLAY_LOOPING);
    return primary;
}

// This buffer is never filled or played here; it exists because property sets are reached through
// a secondary 3D buffer.
std::unique_ptr<SoundBuffer> CreateProbeBuffer()
{
    if (!g_pDevice)
        return nullptr;
    const WaveFormat format { WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0 };
    BufferDesc desc;
    desc.flags = DSBCAPS_STATIC | DSBCAPS_CTRL3D;
    desc.bufferBytes = 64;
    desc.format = &format;
    std::unique_ptr<SoundBuffer> probe;
    if (Failed(g_pDevice->CreateSoundBuffer(desc, &probe)))
        return nullptr;
    return probe;
}

bool QueryEaxProperty(uint32_t id)
{
    if (!g_pPropertySet)
        return false;
    uint32_t support = 0;
    if (Failed(g_pPropertySet->QuerySupport(DSPROPSETID_EAX20_ListenerProperties, id, &support)))
        return false;
    // Comparing with the whole mask matters: a non-zero test would also accept a property that can
    // only be read.
    const uint32_t both = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
    return (support & both) == both;
}

// A distance factor of 0.01 metres per unit makes one world unit a centimetre. The deferred values
// wait until the listener's settings are committed.
void ApplyListenerFactors()
{
    if (!g_pListener)
        return;
    (void)g_pListener->SetDistanceFactor(0.01f, DS3D_DEFERRED);
    (void)g_pListener->SetRolloffFactor(2.0f, DS3D_DEFERRED);
    (void)g_pListener->SetDopplerFactor(30.0f, DS3D_DEFERRED);
}

bool IsOpen() { return g_bDeviceOpen; }
DirectSound* Device() { return g_pDevice.get(); }
SoundBuffer* PrimaryBuffer() { return g_pPrimaryBuffer.get(); }
Sound3DListener* Listener() { return g_pListener; }

std::unique_ptr<SoundBuffer> CreateSecondaryBuffer(uint32_t size, uint32_t bits, uint32_t bufferFlags, uint32_t blockAlign, uint32_t rate)
{
    if (!g_pDevice)
        return nullptr;
    WaveFormat format;
    format.formatTag = WAVE_FORMAT_PCM;
    format.channels = (bufferFlags & kBufferStereo) ? 2 : 1;
    format.samplesPerSec = rate;
    format.avgBytesPerSec = blockAlign * rate;
    format.blockAlign = static_cast<uint16_t>(blockAlign);
    format.bitsPerSample = static_cast<uint16_t>(bits);
    BufferDesc desc;
    desc.bufferBytes = size;
    desc.format = &format;
    desc.flags = DSBCAPS_CTRLVOLUME;
    if (bufferFlags & kBufferFrequency)
        desc.flags |= DSBCAPS_CTRLFREQUENCY;
    if (!(bufferFlags & kBufferStreaming))
        desc.flags |= DSBCAPS_STATIC;
    // Either pan or 3D control, never both, since DirectSound refuses a buffer that asks for the
    // two together.
    desc.flags |= (bufferFlags & kBufferTwoDimensional) ? DSBCAPS_CTRLPAN : DSBCAPS_CTRL3D;
    // Values that do not fit the format's fields are refused, not cut.
    if (blockAlign > 0xFFFF || bits > 0xFFFF)
        return nullptr;
    std::unique_ptr<SoundBuffer> buffer;
    if (Failed(g_pDevice->CreateSoundBuffer(desc, &buffer)))
        return nullptr;
    return buffer;
}

void CreateStreamBuffer(SoundVoice* voice, int32_t rate, int32_t bytesPerFrame, uint32_t soundFlags)
{
    if (!voice)
        return;
    uint32_t bufferFlags = kBufferStreaming;
    if (soundFlags & kSoundTwoDimensional)
        bufferFlags |= kBufferTwoDimensional;
    if (soundFlags & kSoundStereo)
        bufferFlags |= kBufferStereo;
    if (soundFlags & kSoundFrequencyControl)
        bufferFlags |= kBufferFrequency;
    voice->m_iWriteCursor = 0;
    voice->m_iSampleRate = rate;
    voice->m_iBytesPerFrame = bytesPerFrame;
    const int32_t channels = (soundFlags & kSoundStereo) ? 2 : 1;
    // Bits per sample come from the frame size: 4 bytes in stereo is 4 / 2 * 8 = 16. A 1-byte
    // stereo frame divides to 0 and is turned away below, before any buffer is made.
    const int32_t bits = bytesPerFrame / channels * 8;
    if (rate <= 0 || bits <= 0)
        return;
    voice->m_pBuffer = CreateSecondaryBuffer(kRingBufferSize, static_cast<uint32_t>(bits), bufferFlags, static_cast<uint32_t>(bytesPerFrame),
        static_cast<uint32_t>(rate));
    if (voice->m_pBuffer) {
        voice->m_p3DBuffer = voice->m_pBuffer->Get3DBuffer();
        voice->m_iBufferSize = kRingBufferSize;
    }
}

void CreateStaticBuffer(SoundVoice* voice, const std::string& name, uint32_t soundFlags)
{
    if (!voice || !g_StaticLookup)
        return;
    // An unknown name, empty data or a missing data chunk ends the call with the voice untouched.
    const std::optional<StaticSoundData> sound = g_StaticLookup(name);
    if (!sound || sound->bytes.empty())
        return;
    const std::optional<WaveChunk> chunk = FindWaveDataChunk(sound->bytes);
    if (!chunk || chunk->pcmBytes == 0)
        return;
    const auto dataSize = static_cast<uint32_t>(chunk->pcmBytes);
    const uint8_t* pcm = sound->bytes.data() + chunk->pcmOffset;

    uint32_t bufferFlags = 0;
    if (soundFlags & kSoundTwoDimensional)
        bufferFlags |= kBufferTwoDimensional;
    if (soundFlags & kSoundFrequencyControl)
        bufferFlags |= kBufferFrequency;
    // Offsets in the standard WAV header: channels at 22, sample rate at 24, block align at 32 and
    // bits per sample at 34. Stereo therefore follows the data here, not kSoundStereo.
    const uint8_t* header = sound->header.data();
    if (LoadU16(header + 22) > 1)
        bufferFlags |= kBufferStereo;
    voice->m_pBuffer = CreateSecondaryBuffer(dataSize, LoadU16(header + 34), bufferFlags, LoadU16(header + 32), LoadU32(header + 24));
    if (!voice->m_pBuffer)
        return;

    uint8_t* region1 = nullptr;
    uint8_t* region2 = nullptr;
    uint32_t size1 = 0;
    uint32_t size2 = 0;
    if (Failed(voice->m_pBuffer->Lock(0, dataSize, &region1, &size1, &region2, &size2, DSBLOCK_FROMWRITECURSOR)))
        return;
    std::memcpy(region1, pcm, size1);
    // The lock gives a second region only when the range wraps; the copy is capped so that it
    // cannot read past the end of the PCM data.
    if (region2)
        std::memcpy(region2, pcm + size1, std::min(size2, dataSize - size1));
    if (Failed(voice->m_pBuffer->Unlock(region1, size1, region2, size2)))
        return;
    voice->m_p3DBuffer = voice->m_pBuffer->Get3DBuffer();
    voice->m_iBufferSize = static_cast<int32_t>(dataSize);
}

void ReleaseVoiceBuffers(SoundVoice* voice)
{
    if (!voice)
        return;
    if (voice->m_pBuffer)
        (void)voice->m_pBuffer->Stop();
    // The 3D interface was obtained from the buffer, so it is dropped first.
    voice->m_p3DBuffer = nullptr;
    voice->m_pBuffer.reset();
    *voice = SoundVoice {};
    // Must come after the whole voice is reset, which would otherwise overwrite it.
    voice->m_iLastVolume = -1;
}

// A result of 0 can mean the start of the buffer, no buffer or a failed query; callers cannot tell
// these apart.
uint32_t GetPlayCursor(const SoundVoice* voice)
{
    if (!voice || !voice->m_pBuffer)
        return 0;
    uint32_t play = 0;
    if (Failed(voice->m_pBuffer->GetCurrentPosition(&play, nullptr)))
        return 0;
    return play;
}

void SetPlayCursor(SoundVoice* voice, int32_t offset)
{
    if (!voice || !voice->m_pBuffer)
        return;
    // The last valid offset is size - 1; with a size of 0 the inner max keeps the upper bound at
    // 0, so the clamp range stays valid.
    offset = std::clamp(offset, 0, std::max(0, voice->m_iBufferSize - 1));
    (void)voice->m_pBuffer->SetCurrentPosition(static_cast<uint32_t>(offset));
}

void PlayVoice(SoundVoice* voice, uint32_t soundFlags)
{
    // The flag is the voice's own record and the device is not asked, so a voice must go through
    // StopVoice before it can be started again here.
    if (!voice || !voice->m_pBuffer || (voice->m_uFlags & kVoicePlaying))
        return;
    const uint32_t playFlags = (soundFlags & kSoundLooping) ? uint32_t { DSBPLAY_LOOPING } : 0u;
    if (voice->m_pBuffer->Play(0, 0, playFlags) == DSERR_BUFFERLOST)
        (void)voice->m_pBuffer->Play(0, 0, playFlags);
    voice->m_uFlags |= kVoicePlaying;
}

void StopVoice(SoundVoice* voice)
{
    if (!voice || !voice->m_pBuffer)
        return;
    if (voice->m_uFlags & kVoicePlaying)
        (void)voice->m_pBuffer->Stop();
    (void)voice->m_pBuffer->SetCurrentPosition(0);
    voice->m_uFlags &= ~uint32_t { kVoicePlaying };
    // Rewound together with the play position, so the next stream data starts at the front of the
    // ring.
    voice->m_iWriteCursor = 0;
}

void ResetVoiceDistances(SoundVoice* voice)
{
    if (!voice || !voice->m_p3DBuffer)
        return;
    // DirectSound does not attenuate a source nearer than its minimum distance, so this huge value
    // in effect switches distance fading off.
    constexpr float kFar = 1e10f;
    if (voice->m_fLastMinDistance == kFar && voice->m_fLastMaxDistance == kFar)
        return;
    (void)voice->m_p3DBuffer->SetMinDistance(kFar, DS3D_DEFERRED);
    (void)voice->m_p3DBuffer->SetMaxDistance(kFar, DS3D_DEFERRED);
    voice->m_fLastMinDistance = kFar;
    voice->m_fLastMaxDistance = kFar;
}

void SetVoicePosition(const SoundInstance* sound, const Vector3& position, SoundVoice* voice)
{
    if (!sound || !voice)
        return;
    // Two-dimensional buffers have no 3D control, so the direction to the source is approximated
    // by panning.
    if (sound->m_uFlags & kSoundTwoDimensional) {
        if (!voice->m_pBuffer)
            return;
        const Vector3& listener = SoundEngine::g_ListenerPosition;
        const Vector3 d { position.x - listener.x, position.y - listener.y, position.z - listener.z };
        int32_t pan = 0;
        // A source straight above, below or at the listener stays centred, which also avoids
        // dividing by zero. Otherwise an offset of (3, 0, 4) has length 5 and pans 3 / 5 * 9000 =
        // 5400 to the right.
        if (std::fabs(d.x) >= 0.001f || std::fabs(d.z) >= 0.001f) {
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            pan = static_cast<int32_t>(d.x / length * 9000.0f);
        }
        (void)voice->m_pBuffer->SetPan(pan);
        return;
    }
    if (!voice->m_p3DBuffer)
        return;
    // Only moves of more than one unit are sent. The comparison is with the last position sent,
    // not the last one asked for, so slow drift adds up and still gets through.
    if (SquaredDistance(position, voice->m_vLastPosition) > 1.0f) {
        (void)voice->m_p3DBuffer->SetPosition(position.x, position.y, position.z, DS3D_DEFERRED);
        voice->m_vLastPosition = position;
    }
}

void SetVoiceVelocity(const SoundInstance* sound, SoundVoice* voice)
{
    if (!sound || !voice || !voice->m_p3DBuffer)
        return;
    const Vector3& velocity = sound->m_vVelocity;
    // The limit is on the square, so changes up to about 0.32 units are skipped.
    if (SquaredDistance(velocity, voice->m_vLastVelocity) > 0.1f) {
        (void)voice->m_p3DBuffer->SetVelocity(velocity.x, velocity.y, velocity.z, DS3D_DEFERRED);
        voice->m_vLastVelocity = velocity;
    }
}

void SetVoiceConeAngles(SoundVoice* voice, int32_t inside, int32_t outside)
{
    if (!voice || !voice->m_p3DBuffer)
        return;
    if (inside == voice->m_iLastConeInside && outside == voice->m_iLastConeOutside)
        return;
    (void)voice->m_p3DBuffer->SetConeAngles(static_cast<uint32_t>(inside), static_cast<uint32_t>(outside), DS3D_IMMEDIATE);
    voice->m_iLastConeInside = inside;
    voice->m_iLastConeOutside = outside;
}

void SetVoiceConeOrientation(SoundVoice* voice, const Vector3& direction)
{
    if (!voice || !voice->m_p3DBuffer)
        return;
    // The squared limit of 0.0001 stands for a change of 0.01 in the direction vector.
    if (SquaredDistance(direction, voice->m_vLastConeOrientation) > 0.0001f) {
        (void)voice->m_p3DBuffer->SetConeOrientation(direction.x, direction.y, direction.z, DS3D_IMMEDIATE);
        voice->m_vLastConeOrientation = direction;
    }
}

double LockVoice(SoundVoice* voice, double seconds)
{
    if (!voice || !voice->m_pBuffer || voice->m_iSampleRate <= 0 || voice->m_iBytesPerFrame <= 0)
        return 0;
    // In 64 bits: a long request fails the lock instead of wrapping.
    auto frames = static_cast<int64_t>(voice->m_iSampleRate * seconds);
    // Each failed lock is retried with 70% of the frames, so the attempts ask for roughly 100%,
    // 70% and 49% of the time wanted. Callers must use the returned seconds, not those they asked
    // for.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int64_t bytes = frames * voice->m_iBytesPerFrame;
        uint8_t* region1 = nullptr;
        uint8_t* region2 = nullptr;
        uint32_t size1 = 0;
        uint32_t size2 = 0;
        if (bytes > 0 && bytes <= int64_t { UINT32_MAX } &&
            Succeeded(voice->m_pBuffer->Lock(static_cast<uint32_t>(voice->m_iWriteCursor), static_cast<uint32_t>(bytes), &region1, &size1, &region2,
                &size2, 0))) {
            // Two copies are kept: the first set moves on as data is written, while the m_pLocked
            // set stays as the device gave it, because Unlock needs the original pointers.
            voice->m_pLockRegion1 = region1;
            voice->m_uLockLeft1 = size1;
            voice->m_pLockRegion2 = region2;
            voice->m_uLockLeft2 = size2;
            voice->m_pLocked1 = region1;
            voice->m_pLocked2 = region2;
            voice->m_uLockedSize1 = size1;
            voice->m_uLockedSize2 = size2;
            // Bytes back to seconds: 17640 bytes at 4 bytes a frame and 44100 Hz is 0.1.
            return double(uint64_t { size1 } + size2) / (double(voice->m_iBytesPerFrame) * voice->m_iSampleRate);
        }
        frames = static_cast<int64_t>(frames * 0.7);
    }
    return 0;
}

void UnlockVoice(SoundVoice* voice)
{
    if (!voice || !voice->m_pBuffer || !voice->m_pLocked1)
        return;
    (void)voice->m_pBuffer->Unlock(voice->m_pLocked1, voice->m_uLockedSize1, voice->m_pLocked2, voice->m_uLockedSize2);
    // Writes after the unlock would never be heard: they find no room.
    voice->m_pLockRegion1 = voice->m_pLockRegion2 = nullptr;
    voice->m_uLockLeft1 = voice->m_uLockLeft2 = 0;
    voice->m_pLocked1 = voice->m_pLocked2 = nullptr;
    voice->m_uLockedSize1 = voice->m_uLockedSize2 = 0;
}

uint32_t WriteVoiceData(SoundVoice* voice, const uint8_t* bytes, uint32_t count)
{
    // WriteLocked takes a null source as a request to fill, so null data has to be stopped here.
    if (!bytes)
        return 0;
    return WriteLocked(voice, bytes, 0, count);
}

uint32_t WriteVoiceSilence(SoundVoice* voice, uint8_t fill, uint32_t count) { return WriteLocked(voice, nullptr, fill, count); }

// Needed before CreateStaticBuffer, which does nothing while the lookup is empty.
void SetStaticSoundLookup(StaticSoundLookup lookup) { g_StaticLookup = std::move(lookup); }

} // namespace DSoundDevice

} // namespace Glim
