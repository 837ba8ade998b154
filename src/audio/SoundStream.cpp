// Stream sounds: the command list (loop begin, PCM blocks, loop end) and the
// renderer that keeps about half a second of the time line ahead of a voice's
// play cursor in its one-second ring. Looping is done here, not by the
// buffer, so loops are seamless across block ends.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/DSoundDevice.h"
#include "audio/OggMemoryFile.h"
#include "audio/SoundEngine.h"
#include "audio/SoundEngineLocal.h"
#include "audio/WaveChunks.h"
#include "audio/WaveHeader.h"

namespace Glim::SoundEngine {

namespace {

constexpr int32_t kLoopRepeats = 32000;
constexpr double kFirstFillShare = 0.4;
constexpr double kEndTolerance = 0.1;
constexpr double kRestartInStepTolerance = 0.2;

void AppendCommand(SoundInstance& sound, std::unique_ptr<SoundCommand> command)
{
    sound.m_Commands.Append(command.release());
}

double Rate(const SoundInstance& sound)
{
    return sound.m_iFrequency != 0 ? sound.m_iFrequency : sound.m_iSampleRate;
}

// Stops the sound and its voice's buffer: the end of its data.
void StopWithVoice(SoundInstance& sound)
{
    StopSound(sound);
    if (sound.m_iVoice >= 0)
        DSoundDevice::StopVoice(VoiceAt(sound.m_iVoice));
}

void WriteBlock(SoundInstance& sound, SoundCommand& block, int64_t start, int64_t count)
{
    if (count <= 0)
        return;
    SoundVoice* voice = VoiceAt(sound.m_iVoice);
    if (block.data != nullptr) {
        DSoundDevice::WriteVoiceData(voice, block.data + start, static_cast<uint32_t>(count));
        return;
    }
    if (!block.decoder)
        return;   // a block whose stream did not open writes nothing
    // At most one ring's worth per write; kept between writes.
    std::vector<uint8_t>& buffer = Tables().decodeScratch;
    buffer.resize(static_cast<size_t>(count));
    // The decoder must stand on the render position to the frame: after a
    // pass or a play of a sound shorter than any tolerance it stands at the
    // end of its stream, and a sound resumed later is not heard early.
    const int frameBytes = block.decoder->FrameBytes();
    if (frameBytes > 0 && block.decoder->PcmTell() != start / frameBytes)
        block.decoder->PcmSeek(start / frameBytes);
    const size_t got = OggMemoryFile::Read(buffer.size(), buffer.data(), block.decoder.get());
    std::memset(buffer.data() + got, 0, buffer.size() - got);
    DSoundDevice::WriteVoiceData(voice, buffer.data(), static_cast<uint32_t>(count));
}

int64_t FramesToBytes(double seconds, double rate, int32_t bytesPerFrame)
{
    return static_cast<int64_t>(std::floor(seconds * rate + 0.5)) * bytesPerFrame;
}

} // namespace

void BeginLoop(SoundId id)
{
    std::lock_guard lock(GetEngineLock());
    SoundInstance* sound = FindSoundLocked(id);
    if (sound == nullptr)
        return;
    auto command = std::make_unique<SoundCommand>();
    command->type = SoundCommand::kLoopBegin;
    command->repeatCount = kLoopRepeats;
    AppendCommand(*sound, std::move(command));
}

void EndLoop(SoundId id)
{
    std::lock_guard lock(GetEngineLock());
    SoundInstance* sound = FindSoundLocked(id);
    if (sound == nullptr)
        return;
    auto command = std::make_unique<SoundCommand>();
    command->type = SoundCommand::kLoopEnd;
    AppendCommand(*sound, std::move(command));
}

void AttachWaveData(SoundId id, uint8_t* bytes, size_t size)
{
    std::lock_guard lock(GetEngineLock());
    SoundInstance* sound = FindSoundLocked(id);
    if (sound == nullptr || bytes == nullptr || size < kWaveHeaderSize)
        return;
    const auto chunk = FindWaveDataChunk({ bytes, size });
    const auto dataSize = chunk ? static_cast<uint32_t>(chunk->pcmBytes) : uint32_t { 0 };
    for (int i = 0; i < 4; ++i)
        bytes[40 + i] = static_cast<uint8_t>(dataSize >> (8 * i));
    const WaveHeader header = WaveHeader::FromBytes({ bytes, size });
    if (header.sampleRate == 0 || static_cast<int32_t>(header.sampleRate) != sound->m_iSampleRate ||
        static_cast<int32_t>(header.byteRate / header.sampleRate) != sound->m_iBytesPerFrame)
        return;
    if (dataSize == 0 || sound->m_iBytesPerFrame <= 0)
        return;
    auto command = std::make_unique<SoundCommand>();
    command->type = SoundCommand::kPcmBlock;
    command->data = bytes + chunk->pcmOffset;
    command->lengthBytes = dataSize;
    command->lengthFrames = static_cast<double>(dataSize / static_cast<uint32_t>(sound->m_iBytesPerFrame));
    AppendCommand(*sound, std::move(command));
}

void AttachOggData(SoundId id, const uint8_t* bytes, size_t size)
{
    std::lock_guard lock(GetEngineLock());
    SoundInstance* sound = FindSoundLocked(id);
    if (sound == nullptr)
        return;
    auto command = std::make_unique<SoundCommand>();
    command->type = SoundCommand::kPcmBlock;
    if (bytes != nullptr && size >= kWaveHeaderSize) {
        const WaveHeader header = WaveHeader::FromBytes({ bytes, size });
        command->decoder = OggMemoryFile::Open(bytes + kWaveHeaderSize, size - kWaveHeaderSize);
        command->lengthBytes = header.dataSize;
        // A size that is no whole number of frames keeps its fraction: the
        // block lasts exactly as long as its bytes.
        if (sound->m_iBytesPerFrame > 0)
            command->lengthFrames = static_cast<double>(header.dataSize) / sound->m_iBytesPerFrame;
    }
    AppendCommand(*sound, std::move(command));
}

bool RenderCommands(SoundInstance* sound, SoundPtrList::Node* node, double& skip, double& span, int32_t repeat, int32_t depth)
{
    if (sound == nullptr || sound->m_iVoice < 0 || node == nullptr || repeat <= 0)
        return false;
    const double rate = Rate(*sound);
    const int32_t bytesPerFrame = sound->m_iBytesPerFrame;
    SoundPtrList::Node* const first = node;
    // What is left to skip and fill when the pass began: a pass that used
    // none of it holds no sound, and repeating it would only spin.
    double passStart = skip + span;

    for (SoundPtrList::Node* at = first;;) {
        while (at != nullptr && at->removed)
            at = at->next;
        if (at == nullptr)
            break;
        auto* command = static_cast<SoundCommand*>(at->value);
        if (command->type == SoundCommand::kLoopBegin) {
            if (RenderCommands(sound, at->next, skip, span, command->repeatCount, depth + 1))
                return true;
            if (sound->m_iVoice < 0)
                return false;
            // Past this loop's own end, over the loops nested in it.
            SoundPtrList::Node* end = at->next;
            for (int open = 0; end != nullptr; end = end->next) {
                if (end->removed)
                    continue;
                const int32_t type = static_cast<SoundCommand*>(end->value)->type;
                if (type == SoundCommand::kLoopBegin)
                    ++open;
                else if (type == SoundCommand::kLoopEnd && open-- == 0)
                    break;
            }
            if (end == nullptr)
                return false;
            at = end->next;
            continue;
        }
        if (command->type == SoundCommand::kLoopEnd) {
            if (--repeat <= 0 || skip + span == passStart)
                return false;
            passStart = skip + span;
            at = first;
            continue;
        }
        if (command->type == SoundCommand::kPcmBlock) {
            const double duration = command->lengthFrames / rate;
            const double left = duration - skip;
            if (left <= 0.0) {
                skip -= duration;
            } else {
                const int64_t start = FramesToBytes(skip, rate, bytesPerFrame);
                const bool fits = span > left;
                int64_t count = FramesToBytes(fits ? left : span, rate, bytesPerFrame);
                // Whole frames only: a partial one would shift every later
                // sample of the ring into the wrong channel.
                const int64_t frames = (int64_t { command->lengthBytes } - start) / bytesPerFrame;
                count = std::min<int64_t>(count, frames * bytesPerFrame);
                WriteBlock(*sound, *command, start, count);
                if (!fits)
                    return true;
                skip = 0.0;
                span -= left;
            }
        }
        at = at->next;
    }

    if (depth > 0)
        return false;
    // 8-bit samples are unsigned: their silence is 0x80 in every channel.
    const int32_t channels = (sound->m_uFlags & kSoundStereo) ? 2 : 1;
    const uint8_t fill = bytesPerFrame == channels ? 0x80 : 0;
    const int64_t silence = FramesToBytes(span, rate, bytesPerFrame);
    if (silence > 0)
        DSoundDevice::WriteVoiceSilence(VoiceAt(sound->m_iVoice), fill, static_cast<uint32_t>(silence));
    const double ringSeconds = kRingBytes / (bytesPerFrame * rate);
    if (skip > ringSeconds + kEndTolerance)
        StopWithVoice(*sound);
    return false;
}

void FillVoice(SoundInstance* sound, bool restart)
{
    if (sound == nullptr)
        return;
    SoundPtrList::Node* first = sound->m_Commands.First();
    while (first != nullptr && first->removed)
        first = first->next;
    if (first == nullptr) {
        StopWithVoice(*sound);
        return;
    }
    if ((sound->m_uFlags & kSoundPlaying) == 0 || sound->m_iVoice < 0)
        return;

    const double rate = Rate(*sound);
    const int32_t bytesPerFrame = sound->m_iBytesPerFrame;
    if (rate <= 0.0 || bytesPerFrame <= 0)
        return;
    const double clock = GetClock(sound->m_byPauseGroup);
    if (restart && (sound->m_uFlags & kSoundRestartInStep) && std::fabs(sound->m_dStartTime - clock) < kRestartInStepTolerance)
        sound->m_dStartTime = clock;

    SoundVoice* voice = VoiceAt(sound->m_iVoice);
    const double ringSeconds = kRingBytes / (bytesPerFrame * rate);
    const double elapsed = clock - sound->m_dStartTime + sound->m_dOffset;
    double want = 0.0;
    if (elapsed > sound->m_dRenderedUntil || restart) {
        DSoundDevice::SetPlayCursor(voice, 0);
        voice->m_iWriteCursor = 0;
        sound->m_dRenderedUntil = elapsed;
        want = kFirstFillShare * ringSeconds;
    } else {
        int32_t ahead = voice->m_iWriteCursor - static_cast<int32_t>(DSoundDevice::GetPlayCursor(voice));
        if (ahead < 0)
            ahead += kRingBytes;
        want = std::max(0, kRefillTarget - ahead) / (bytesPerFrame * rate);
    }
    if (want == 0.0)
        return;
    const double locked = DSoundDevice::LockVoice(voice, want);
    if (locked == 0.0)
        return;
    double span = locked - 1.0 / rate;
    // The renderer consumes its copies; the time line moves by the whole span.
    double skip = sound->m_dRenderedUntil;
    double left = span;
    RenderCommands(sound, first, skip, left, 1, 0);
    if (sound->m_iVoice >= 0)
        DSoundDevice::UnlockVoice(voice);
    sound->m_dRenderedUntil += span;
}

} // namespace Glim::SoundEngine
