/*
 * Implements the DirectSound calls on top of a software mixer. CreateDirectSoundInstance needs a
 * prior CoInitialize, and the device it makes must pass Initialize and SetCooperativeLevel before
 * CreateSoundBuffer works. A secondary buffer owns a voice that the device's mixer reads; Lock and
 * Unlock move sample data to it through a staging copy, and changes to a voice already in the
 * mixer are made under the mixer's lock. SoundSystem::Get supplies the output and the results that
 * tests can inject. TestSoundSystem stands in for real output, mixing as its time is advanced by
 * hand and keeping a log of setting calls.
 */
#include "platform/sound/DirectSound.h"

#include "platform/system/Clock.h"
#include "platform/sound/SoundMixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Platform {

namespace {

// Null means that SoundSystem::Get falls back to the SDL system. The pointer is not owned here.
std::atomic<SoundSystem*> g_installed { nullptr };

const char* ApplyText(uint32_t apply) { return apply == DS3D_DEFERRED ? "deferred" : "immediate"; }

// Reports a call that sends a setting to a system that records them; the
// text is made only then.
void Record(const char* format, auto... values)
{
    SoundSystem& system = SoundSystem::Get();
    // Tested before any formatting, so a system that keeps no log pays for one query and nothing
    // more.
    if (!system.RecordsCalls())
        return;
    // Without values the format is passed on as plain text and does not go through snprintf.
    if constexpr (sizeof...(values) == 0) {
        system.RecordCall(format);
    } else {
        // snprintf cuts longer text to 159 characters and a terminating zero, so a long call is
        // shortened in the log and cannot overrun the array.
        char text[160];
        std::snprintf(text, sizeof text, format, values...);
        system.RecordCall(text);
    }
}

// The block size must agree with the other fields: 2 channels of 16 bits need 2 * 16 / 8 = 4. An
// accepted format therefore has a non-zero blockAlign, which the divisions in SoundBuffer rely on.
// avgBytesPerSec is not checked.
bool ValidFormat(const WaveFormat& f)
{
    return f.formatTag == WAVE_FORMAT_PCM && (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
        f.blockAlign == f.channels * f.bitsPerSample / 8 && f.samplesPerSec >= DSBFREQUENCY_MIN && f.samplesPerSec <= DSBFREQUENCY_MAX;
}

} // namespace

// --- 3-D buffer, listener, property set: kept, never heard. ---

HRESULT Sound3DBuffer::SetPosition(float x, float y, float z, uint32_t apply)
{
    // The 3-D setters store their value at once whatever `apply` says; the flag only changes the
    // recorded text.
    m_position = { x, y, z };
    Record("SetPosition %g %g %g %s", x, y, z, ApplyText(apply));
    return DS_OK;
}

HRESULT Sound3DBuffer::SetVelocity(float x, float y, float z, uint32_t apply)
{
    m_velocity = { x, y, z };
    Record("SetVelocity %g %g %g %s", x, y, z, ApplyText(apply));
    return DS_OK;
}

HRESULT Sound3DBuffer::SetConeAngles(uint32_t inside, uint32_t outside, uint32_t apply)
{
    // Equal angles are accepted. A refused call changes neither angle and leaves no record.
    if (inside > 360 || outside > 360 || inside > outside)
        return DSERR_INVALIDPARAM;
    m_coneInside = inside;
    m_coneOutside = outside;
    Record("SetConeAngles %u %u %s", inside, outside, ApplyText(apply));
    return DS_OK;
}

HRESULT Sound3DBuffer::SetConeOrientation(float x, float y, float z, uint32_t apply)
{
    m_coneOrientation = { x, y, z };
    Record("SetConeOrientation %g %g %g %s", x, y, z, ApplyText(apply));
    return DS_OK;
}

HRESULT Sound3DBuffer::SetConeOutsideVolume(int32_t volume, uint32_t apply)
{
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    m_coneOutsideVolume = volume;
    Record("SetConeOutsideVolume %d %s", volume, ApplyText(apply));
    return DS_OK;
}

HRESULT Sound3DBuffer::SetMinDistance(float distance, uint32_t apply)
{
    m_minDistance = distance;
    Record("SetMinDistance %g %s", distance, ApplyText(apply));
    return DS_OK;
}

HRESULT Sound3DBuffer::SetMaxDistance(float distance, uint32_t apply)
{
    m_maxDistance = distance;
    Record("SetMaxDistance %g %s", distance, ApplyText(apply));
    return DS_OK;
}

HRESULT Sound3DListener::SetDistanceFactor(float factor, uint32_t apply)
{
    m_distanceFactor = factor;
    Record("SetDistanceFactor %g %s", factor, ApplyText(apply));
    return DS_OK;
}

HRESULT Sound3DListener::SetRolloffFactor(float factor, uint32_t apply)
{
    m_rolloffFactor = factor;
    Record("SetRolloffFactor %g %s", factor, ApplyText(apply));
    return DS_OK;
}

HRESULT Sound3DListener::SetDopplerFactor(float factor, uint32_t apply)
{
    m_dopplerFactor = factor;
    Record("SetDopplerFactor %g %s", factor, ApplyText(apply));
    return DS_OK;
}

HRESULT Sound3DListener::SetPosition(float x, float y, float z, uint32_t apply)
{
    m_position = { x, y, z };
    // Recorded under another name than the buffer's SetPosition, so that the two can be told apart
    // in the log.
    Record("SetListenerPosition %g %g %g %s", x, y, z, ApplyText(apply));
    return DS_OK;
}

HRESULT Sound3DListener::CommitDeferredSettings()
{
    // Nothing is left to apply, as deferred values were stored when they were set.
    Record("CommitDeferredSettings");
    return DS_OK;
}

HRESULT KsPropertySet::QuerySupport(const Guid&, uint32_t, uint32_t* support)
{
    // The support flags are cleared as well, so a caller that looks only at them sees no support.
    if (support)
        *support = 0;
    return E_NOTIMPL;
}

// --- Buffers. ---

SoundBuffer::SoundBuffer(DirectSound& device, const BufferDesc& desc)
    : m_device(&device)
    , m_mixer(device.m_mixer)
    , m_flags(desc.flags)
{
    // A primary buffer gets no voice and no staging memory. The other methods recognise it by the
    // null m_voice.
    if (desc.flags & DSBCAPS_PRIMARYBUFFER) {
        // The device's default primary format until someone sets another.
        m_format = { WAVE_FORMAT_PCM, 2, 22050, 22050 * 2, 2, 8, 0 };
        m_size = kSoundOutputPeriod * 4;
        if (desc.flags & DSBCAPS_CTRL3D)
            m_listener.reset(new Sound3DListener());
        return;
    }
    // Relies on CreateSoundBuffer having checked that the format is present and valid.
    m_format = *desc.format;
    m_format.extraSize = 0;
    m_size = desc.bufferBytes;
    m_frequency = m_format.samplesPerSec;
    // 8-bit PCM is unsigned with its middle at 0x80; 16-bit PCM is signed, so its silence is zero.
    const uint8_t silence = m_format.bitsPerSample == 8 ? 0x80 : 0x00;
    m_staging.assign(m_size, silence);
    m_voice = std::make_unique<MixerVoice>();
    // The ring holds 16-bit elements, so the byte count is halved and rounded up: 5 bytes take 3
    // elements. The copy of m_size bytes below then fits.
    m_voice->ring.resize((size_t { m_size } + 1) / 2);
    std::memcpy(m_voice->Bytes(), m_staging.data(), m_size);
    // Counts whole frames only: 10 bytes in blocks of 4 give 2 frames, and the last 2 bytes are
    // not played.
    m_voice->frames = m_size / m_format.blockAlign;
    m_voice->blockAlign = m_format.blockAlign;
    m_voice->channels = m_format.channels;
    m_voice->bits = m_format.bitsPerSample;
    m_voice->sampleRate = m_format.samplesPerSec;
    m_voice->step = SoundMixer::Step(m_format.samplesPerSec);
    if (desc.flags & DSBCAPS_CTRL3D)
        m_3d.reset(new Sound3DBuffer());
    // Comes last, because the output may mix the voice from another thread as soon as it is added.
    m_mixer->Add(m_voice.get());
}

SoundBuffer::~SoundBuffer()
{
    // The mixer was given a plain pointer, so the voice has to leave it before the member is
    // destroyed.
    if (m_voice)
        m_mixer->Remove(m_voice.get());
}

HRESULT SoundBuffer::SetFormat(const WaveFormat& format)
{
    if (!(m_flags & DSBCAPS_PRIMARYBUFFER))
        return DSERR_INVALIDCALL;
    if (m_device->m_level < DSSCL_PRIORITY)
        return DSERR_PRIOLEVELNEEDED;
    if (!ValidFormat(format))
        return DSERR_BADFORMAT;
    m_format = format;
    // Worked out afresh because ValidFormat does not check the caller's figure: 22050 frames of 4
    // bytes give 88200. The format is kept for GetFormat; the mixer is not told of it.
    m_format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    m_format.extraSize = 0;
    return DS_OK;
}

HRESULT SoundBuffer::GetFormat(WaveFormat* format) const
{
    if (!format)
        return DSERR_INVALIDPARAM;
    *format = m_format;
    return DS_OK;
}

// Hands out pointers into the staging copy, not into the ring that is being mixed. The caller can
// write at leisure without holding the mixer's lock, and the bytes are heard only after Unlock has
// copied them.
HRESULT SoundBuffer::Lock(uint32_t offset, uint32_t bytes, uint8_t** region1, uint32_t* size1, uint8_t** region2, uint32_t* size2, uint32_t flags)
{
    if (!region1 || !size1)
        return DSERR_INVALIDPARAM;
    *region1 = nullptr;
    *size1 = 0;
    if (region2)
        *region2 = nullptr;
    if (size2)
        *size2 = 0;
    if (!m_voice)
        return DSERR_PRIOLEVELNEEDED;
    // Asked after the primary buffer has been turned away, so such a call does not use up one of
    // the test system's planned failures.
    if (const HRESULT injected = SoundSystem::Get().LockResult(); Failed(injected))
        return injected;
    if (flags & DSBLOCK_ENTIREBUFFER)
        bytes = m_size;
    // The caller's offset is replaced by the current position. This has to precede the range check
    // below, which then tests the offset really used.
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        uint32_t play = 0;
        GetCurrentPosition(&play, &offset);
    }
    if (bytes == 0 || bytes > m_size || offset >= m_size)
        return DSERR_INVALIDPARAM;
    // A range past the end wraps to the start. With 1000 bytes, offset 900 and 300 wanted, the
    // first region has 100 bytes and the second 200. A caller who gave no place for the second
    // region gets an error and no partial range.
    const uint32_t first = std::min(bytes, m_size - offset);
    if (first < bytes && (!region2 || !size2))
        return DSERR_INVALIDPARAM;
    *region1 = m_staging.data() + offset;
    *size1 = first;
    if (first < bytes) {
        *region2 = m_staging.data();
        *size2 = bytes - first;
    }
    return DS_OK;
}

HRESULT SoundBuffer::Unlock(uint8_t* region1, uint32_t size1, uint8_t* region2, uint32_t size2)
{
    if (!m_voice)
        return DSERR_INVALIDCALL;
    // A null region is accepted only with size 0. Addresses are compared as integers, since the
    // pointer may belong to other memory, and the size is tested against the space that remains,
    // so the sum cannot overflow.
    const auto inside = [this](const uint8_t* region, uint32_t size) {
        if (!region)
            return size == 0;
        const auto start = reinterpret_cast<uintptr_t>(m_staging.data());
        const auto at = reinterpret_cast<uintptr_t>(region);
        return at >= start && at - start <= m_size && size <= m_size - (at - start);
    };
    // Both regions are checked before either is copied, so a bad second region leaves the ring
    // unchanged.
    if (!inside(region1, size1) || !inside(region2, size2))
        return DSERR_INVALIDPARAM;
    // One lock covers both copies, so the mixer cannot run between the two halves of a wrapped
    // write.
    std::lock_guard lock(m_mixer->Lock());
    uint8_t* ring = m_voice->Bytes();
    if (region1 && size1)
        std::memcpy(ring + (region1 - m_staging.data()), region1, size1);
    if (region2 && size2)
        std::memcpy(ring + (region2 - m_staging.data()), region2, size2);
    return DS_OK;
}

HRESULT SoundBuffer::Play(uint32_t, uint32_t, uint32_t flags)
{
    if (const HRESULT injected = SoundSystem::Get().PlayResult(); Failed(injected))
        return injected;
    if (!m_voice) {
        // The primary buffer accepts only looping play, and only a flag changes; no voice is
        // started.
        if (!(flags & DSBPLAY_LOOPING))
            return DSERR_INVALIDPARAM;
        m_primaryPlaying = true;
        return DS_OK;
    }
    std::lock_guard lock(m_mixer->Lock());
    // The position is left alone, so Play after Stop goes on from where the voice stood. On a
    // voice that is already playing, only the looping flag can change.
    m_voice->playing = true;
    m_voice->looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT SoundBuffer::Stop()
{
    if (!m_voice) {
        m_primaryPlaying = false;
        return DS_OK;
    }
    std::lock_guard lock(m_mixer->Lock());
    m_voice->playing = false;
    return DS_OK;
}

HRESULT SoundBuffer::GetStatus(uint32_t* status) const
{
    if (!status)
        return DSERR_INVALIDPARAM;
    if (!m_voice) {
        *status = m_primaryPlaying ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
        return DS_OK;
    }
    // Both flags are read under one lock so that they belong to the same moment. Looping is
    // reported only while the voice plays.
    std::lock_guard lock(m_mixer->Lock());
    *status = m_voice->playing ? DSBSTATUS_PLAYING | (m_voice->looping ? uint32_t { DSBSTATUS_LOOPING } : 0u) : 0;
    return DS_OK;
}

HRESULT SoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const
{
    if (!m_voice)
        return DSERR_INVALIDCALL;
    uint32_t at;
    {
        std::lock_guard lock(m_mixer->Lock());
        // The upper 32 bits of the position are whole frames and the lower 32 a fraction. Frame
        // 100 with 4-byte blocks is reported as byte 400.
        at = static_cast<uint32_t>(m_voice->position >> 32) * m_voice->blockAlign;
    }
    if (play)
        *play = at;
    // The write cursor equals the play cursor; no gap is kept between them.
    if (write)
        *write = at;
    return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(uint32_t offset)
{
    if (!m_voice)
        return DSERR_INVALIDCALL;
    if (offset >= m_size)
        return DSERR_INVALIDPARAM;
    // Rounds down to a whole frame: offset 10 in 4-byte blocks is frame 2.
    const uint32_t frame = offset / m_format.blockAlign;
    std::lock_guard lock(m_mixer->Lock());
    // The limit matters when the size is no multiple of the block. 10 bytes in blocks of 4 hold 2
    // frames, so offset 9 gives frame 2 and is cut to 1. The test for zero frames keeps the
    // subtraction from wrapping round. The shift also clears the fraction.
    m_voice->position = uint64_t { std::min(frame, m_voice->frames ? m_voice->frames - 1 : 0) } << 32;
    return DS_OK;
}

HRESULT SoundBuffer::SetVolume(int32_t volume)
{
    if (!(m_flags & DSBCAPS_CTRLVOLUME) || !m_voice)
        return DSERR_CONTROLUNAVAIL;
    // Values out of range are clamped, not refused, and GetVolume returns the clamped one.
    m_volume = std::clamp(volume, DSBVOLUME_MIN, DSBVOLUME_MAX);
    Record("SetVolume %d", m_volume);
    std::lock_guard lock(m_mixer->Lock());
    // The two gains depend on volume and pan together, so SetVolume and SetPan each pass both kept
    // values.
    SoundMixer::Gains(m_volume, m_pan, &m_voice->gainLeft, &m_voice->gainRight);
    return DS_OK;
}

HRESULT SoundBuffer::GetVolume(int32_t* volume) const
{
    if (!(m_flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (!volume)
        return DSERR_INVALIDPARAM;
    *volume = m_volume;
    return DS_OK;
}

HRESULT SoundBuffer::SetPan(int32_t pan)
{
    if (!(m_flags & DSBCAPS_CTRLPAN) || !m_voice)
        return DSERR_CONTROLUNAVAIL;
    m_pan = std::clamp(pan, DSBPAN_LEFT, DSBPAN_RIGHT);
    Record("SetPan %d", m_pan);
    std::lock_guard lock(m_mixer->Lock());
    SoundMixer::Gains(m_volume, m_pan, &m_voice->gainLeft, &m_voice->gainRight);
    return DS_OK;
}

HRESULT SoundBuffer::GetPan(int32_t* pan) const
{
    if (!(m_flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (!pan)
        return DSERR_INVALIDPARAM;
    *pan = m_pan;
    return DS_OK;
}

HRESULT SoundBuffer::SetFrequency(uint32_t frequency)
{
    if (!(m_flags & DSBCAPS_CTRLFREQUENCY) || !m_voice)
        return DSERR_CONTROLUNAVAIL;
    // Translated before the range check, which the special value would fail. It restores the rate
    // the buffer was created with.
    if (frequency == DSBFREQUENCY_ORIGINAL)
        frequency = m_format.samplesPerSec;
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)
        return DSERR_INVALIDPARAM;
    m_frequency = frequency;
    Record("SetFrequency %u", frequency);
    std::lock_guard lock(m_mixer->Lock());
    // Only the step changes, so a playing voice goes on from its present position at the new rate.
    m_voice->step = SoundMixer::Step(frequency);
    return DS_OK;
}

HRESULT SoundBuffer::GetFrequency(uint32_t* frequency) const
{
    if (!(m_flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    if (!frequency)
        return DSERR_INVALIDPARAM;
    *frequency = m_frequency;
    return DS_OK;
}

// --- Device. ---

namespace {

// The device the system beep sounds through: the newest one initialised
// and still alive. Taken before a mixer's lock, never inside it.
std::mutex g_beepLock;
// Guarded by g_beepLock. When this device is destroyed the pointer becomes null, and stays so
// until another device is initialised.
DirectSound* g_beepDevice = nullptr;

// A sine with 5 ms ramps at both ends, so that it starts and stops
// without a click.
std::vector<int16_t> BeepTone()
{
    constexpr double kPi = 3.14159265358979323846;
    constexpr uint32_t kRamp = kSoundOutputRate / 200;
    std::vector<int16_t> tone(kBeepFrames);
    for (uint32_t i = 0; i < kBeepFrames; ++i) {
        // The smallest of the rise, the fall and 1. The first and last samples get 0, and the
        // middle is held at full level.
        const double envelope = std::min({ 1.0, double(i) / kRamp, double(kBeepFrames - 1 - i) / kRamp });
        const double phase = 2.0 * kPi * kBeepFrequency * i / kSoundOutputRate;
        // The peak of 8000 is well inside the 16-bit range, so the conversion cannot overflow.
        tone[i] = static_cast<int16_t>(std::lround(8000.0 * envelope * std::sin(phase)));
    }
    return tone;
}

} // namespace

DirectSound::DirectSound()
    : m_mixer(std::make_shared<SoundMixer>())
{
}

DirectSound::~DirectSound()
{
    {
        // Done first, so that PlaySystemBeep can no longer reach this device while its parts are
        // taken down.
        std::lock_guard lock(g_beepLock);
        if (g_beepDevice == this)
            g_beepDevice = nullptr;
    }
    // Waits for the output's thread to leave the mixer; no lock is held here.
    m_output.reset();
    if (m_beep)
        m_mixer->Remove(m_beep.get());
}

HRESULT DirectSound::Initialize(const Guid* device)
{
    if (m_initialised)
        return DSERR_ALREADYINITIALIZED;
    // Only the default device, given as null, can be opened.
    if (device)
        return DSERR_NODRIVER;
    // If no output opens, m_initialised stays false and Initialize may be called again.
    m_output = SoundSystem::Get().OpenOutput(m_mixer);
    if (!m_output)
        return DSERR_NODRIVER;
    m_initialised = true;
    m_beep = std::make_unique<MixerVoice>();
    m_beep->ring = BeepTone();
    m_beep->frames = kBeepFrames;
    m_beep->blockAlign = 2;
    m_beep->sampleRate = kSoundOutputRate;
    m_beep->step = SoundMixer::Step(kSoundOutputRate);
    m_mixer->Add(m_beep.get());
    // The device is published last, once its beep voice is complete and in the mixer.
    std::lock_guard lock(g_beepLock);
    g_beepDevice = this;
    return DS_OK;
}

void PlaySystemBeep()
{
    // Held to the end, so the device cannot finish being destroyed while its voice is in use.
    std::lock_guard lock(g_beepLock);
    if (g_beepDevice == nullptr || !g_beepDevice->m_beep)
        return;
    std::lock_guard mix(g_beepDevice->m_mixer->Lock());
    // A beep requested during a beep starts the tone again from its beginning.
    g_beepDevice->m_beep->position = 0;
    g_beepDevice->m_beep->playing = true;
}

HRESULT DirectSound::SetCooperativeLevel(void*, uint32_t level)
{
    if (!m_initialised)
        return DSERR_UNINITIALIZED;
    if (level < DSSCL_NORMAL || level > 4)
        return DSERR_INVALIDPARAM;
    if (level >= DSSCL_PRIORITY && !SoundSystem::Get().AllowsPriorityLevel())
        return DSERR_OTHERAPPHASPRIO;
    m_level = level;
    return DS_OK;
}

HRESULT DirectSound::CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<SoundBuffer>* buffer)
{
    if (!buffer)
        return DSERR_INVALIDPARAM;
    // Emptied before the other checks, so a failed call leaves the caller no buffer, not even one
    // held there before.
    buffer->reset();
    if (!m_initialised)
        return DSERR_UNINITIALIZED;
    // SetCooperativeLevel refuses zero, so zero here means that no level has been set.
    if (m_level == 0)
        return DSERR_PRIOLEVELNEEDED;
    if (desc.size != 36)
        return DSERR_INVALIDPARAM;
    if (desc.flags & DSBCAPS_PRIMARYBUFFER) {
        // The primary buffer's size and format are chosen by the constructor, so a caller may give
        // neither.
        if (desc.bufferBytes != 0 || desc.format)
            return DSERR_INVALIDPARAM;
    } else {
        if (!desc.format || desc.bufferBytes < DSBSIZE_MIN || desc.bufferBytes > DSBSIZE_MAX)
            return DSERR_INVALIDPARAM;
        if (!ValidFormat(*desc.format))
            return DSERR_BADFORMAT;
    }
    buffer->reset(new SoundBuffer(*this, desc));
    return DS_OK;
}

// --- COM and the system. ---

namespace {
// A flag and not a count: one CoUninitialize undoes any number of CoInitialize calls.
bool g_comInitialised = false;
}

HRESULT CoInitialize()
{
    const HRESULT result = SoundSystem::Get().CoInitializeResult();
    if (Succeeded(result))
        g_comInitialised = true;
    return result;
}

void CoUninitialize() { g_comInitialised = false; }

HRESULT CreateDirectSoundInstance(const Guid& classId, std::unique_ptr<DirectSound>* device)
{
    if (!device)
        return E_INVALIDARG;
    device->reset();
    if (!g_comInitialised)
        return CO_E_NOTINITIALIZED;
    if (!(classId == CLSID_DirectSound8))
        return REGDB_E_CLASSNOTREG;
    // The device is returned uninitialised; the caller has to call Initialize next.
    device->reset(new DirectSound());
    return S_OK;
}

SoundSystem* CreateSdlSoundSystem();

SoundSystem& SoundSystem::Get()
{
    if (SoundSystem* installed = g_installed.load(std::memory_order_acquire))
        return *installed;
    // Created on the first call that finds nothing installed. It is held by a plain pointer, so it
    // is not destroyed at program exit.
    static SoundSystem* const sdl = CreateSdlSoundSystem();
    return *sdl;
}

// Null goes back to the SDL system. The caller keeps ownership and must keep the system alive
// while it is installed. The release store pairs with the acquire load in Get, so other threads
// see a fully built object.
void SoundSystem::Install(SoundSystem* system) { g_installed.store(system, std::memory_order_release); }

// --- Test system. ---

class TestSoundSystem::Output final : public SoundOutput {
public:
    Output(TestSoundSystem& system, std::shared_ptr<SoundMixer> mixer)
        : m_system(system)
        , m_mixer(std::move(mixer))
    {
        // The newest output is the one that AdvanceFrames mixes.
        m_system.m_output = this;
    }
    ~Output() override
    {
        // An older output that goes away must not unregister a newer one.
        if (m_system.m_output == this)
            m_system.m_output = nullptr;
    }
    SoundMixer& Mixer() { return *m_mixer; }

private:
    TestSoundSystem& m_system;
    std::shared_ptr<SoundMixer> m_mixer;
};

// Room for one output period of stereo, two samples to a frame.
TestSoundSystem::TestSoundSystem() { m_scratch.resize(2 * size_t { kSoundOutputPeriod }); }

TestSoundSystem::~TestSoundSystem() = default;

std::unique_ptr<SoundOutput> TestSoundSystem::OpenOutput(std::shared_ptr<SoundMixer> mixer)
{
    if (!m_hasSoundCard)
        return nullptr;
    ++m_outputsOpened;
    return std::make_unique<Output>(*this, std::move(mixer));
}

HRESULT TestSoundSystem::CoInitializeResult() { return m_failCoInitialize ? E_FAIL : S_OK; }

HRESULT TestSoundSystem::LockResult()
{
    // Counts down: a value of 2 makes the next two locks fail, after which they succeed again.
    if (m_failLocks > 0) {
        --m_failLocks;
        return DSERR_INVALIDCALL;
    }
    return DS_OK;
}

HRESULT TestSoundSystem::PlayResult()
{
    if (m_losePlays > 0) {
        --m_losePlays;
        return DSERR_BUFFERLOST;
    }
    return DS_OK;
}

void TestSoundSystem::RecordCall(const std::string& call)
{
    std::function<void(const std::string&)> onCall;
    {
        std::lock_guard lock(m_callsMutex);
        m_calls.push_back(call);
        // The callback is copied under the mutex and called after its release, so it may itself
        // use Calls, ClearCalls or SetOnCall.
        onCall = m_onCall;
    }
    if (onCall)
        onCall(call);
}

void TestSoundSystem::SetOnCall(std::function<void(const std::string&)> onCall)
{
    std::lock_guard lock(m_callsMutex);
    m_onCall = std::move(onCall);
}

std::vector<std::string> TestSoundSystem::Calls() const
{
    std::lock_guard lock(m_callsMutex);
    return m_calls;
}

void TestSoundSystem::ClearCalls()
{
    std::lock_guard lock(m_callsMutex);
    m_calls.clear();
}

void TestSoundSystem::Advance(double seconds)
{
    m_seconds += seconds;
    // The target comes from the total time, so rounding does not build up. At a rate of 44100, ten
    // steps of 1 ms give 441 frames, where rounding each step alone would give 440.
    const auto target = static_cast<uint64_t>(std::llround(std::max(0.0, m_seconds) * kSoundOutputRate));
    if (target > m_framesMixed)
        AdvanceFrames(static_cast<uint32_t>(target - m_framesMixed));
    if (m_clock)
        m_clock->Advance(static_cast<uint64_t>(std::llround(seconds * 1e9)));
}

void TestSoundSystem::AdvanceFrames(uint32_t frames)
{
    // Frames are counted even with no output open, so an output opened later does not receive the
    // time already passed.
    m_framesMixed += frames;
    if (!m_output)
        return;
    while (frames > 0) {
        // Cut to one period at a time, the size of the scratch buffer: two and a half periods are
        // mixed in three passes.
        const uint32_t now = std::min(frames, kSoundOutputPeriod);
        m_output->Mixer().Mix(m_scratch.data(), now);
        if (m_captureOn)
            m_capture.insert(m_capture.end(), m_scratch.begin(), m_scratch.begin() + 2 * size_t { now });
        frames -= now;
    }
}

} // namespace Platform
