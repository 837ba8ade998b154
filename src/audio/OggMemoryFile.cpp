/*
 * Lets vorbisfile decode from a block of memory as if it were a file. Open hands it the callbacks
 * below, which work on the object passed as their source; reading and seeking then make vorbisfile
 * call back for compressed bytes. The callbacks share one byte position, kept between 0 and the
 * size, while PCM positions are vorbisfile's own.
 */
#include "audio/OggMemoryFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Glim {

OggMemoryFile::~OggMemoryFile()
{
    // Set only after a successful open, so a state vorbisfile has already cleared is not cleared
    // again.
    if (m_open)
        ov_clear(&m_state);
}

std::unique_ptr<OggMemoryFile> OggMemoryFile::Open(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr)
        size = 0;
    std::unique_ptr<OggMemoryFile> file(new OggMemoryFile(bytes, size));
    // With no close callback, ov_clear leaves the caller's bytes alone.
    const ov_callbacks callbacks { &ReadCallback, &SeekCallback, nullptr, &TellCallback };
    // On failure vorbisfile clears its own state.
    if (ov_open_callbacks(file.get(), &file->m_state, nullptr, 0, callbacks) < 0)
        return nullptr;
    file->m_open = true;
    return file;
}

size_t OggMemoryFile::Read(size_t count, void* output, OggMemoryFile* decoder)
{
    if (decoder == nullptr || output == nullptr)
        return 0;
    auto* out = static_cast<char*>(output);
    size_t done = 0;
    while (done < count) {
        const size_t want = count - done;
        // ov_read takes its length as an int, so large requests are split; it may also return less
        // than asked, hence the loop.
        const int chunk = want > 0x40000000 ? 0x40000000 : static_cast<int>(want);
        int section = 0;
        const long got = ov_read(&decoder->m_state, out + done, chunk, 0, 2, 1, &section);
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

size_t OggMemoryFile::ReadCallback(void* buffer, size_t size, size_t count, void* source)
{
    auto* file = static_cast<OggMemoryFile*>(source);
    if (file == nullptr || size == 0)
        return 0;
    // Saturates where the product would overflow; the result is then cut to what is left.
    const size_t wanted = count > SIZE_MAX / size ? SIZE_MAX : size * count;
    const size_t left = file->m_size - file->m_position;
    const size_t n = wanted < left ? wanted : left;
    if (n > 0)
        std::memcpy(buffer, file->m_data + file->m_position, n);
    file->m_position += n;
    return n;
}

int OggMemoryFile::SeekCallback(void* source, ogg_int64_t offset, int whence)
{
    auto* file = static_cast<OggMemoryFile*>(source);
    if (file == nullptr)
        return -1;
    const auto size = static_cast<ogg_int64_t>(file->m_size);
    ogg_int64_t target = 0;
    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        // The position is at most the size, so the sum cannot overflow unless
        // the offset is near the limit; such an offset lands past the end.
        target = offset > INT64_MAX - static_cast<ogg_int64_t>(file->m_position)
            ? size
            : static_cast<ogg_int64_t>(file->m_position) + offset;
        break;
    case SEEK_END:
        // The offset is not added: the end is as far as a memory file goes.
        target = size;
        break;
    default:
        return 0;
    }
    if (target < 0)
        return -1;
    // Clamping here keeps the subtraction in ReadCallback from wrapping: with 100 bytes, a seek to
    // 150 lands on 100 and the next read returns 0.
    file->m_position = static_cast<size_t>(target >= size ? size : target);
    return 0;
}

long OggMemoryFile::TellCallback(void* source)
{
    auto* file = static_cast<OggMemoryFile*>(source);
    return file == nullptr ? 0 : static_cast<long>(file->m_position);
}

int64_t OggMemoryFile::PcmTell()
{
    return ov_pcm_tell(&m_state);
}

bool OggMemoryFile::PcmSeek(int64_t frame)
{
    return ov_pcm_seek(&m_state, frame) == 0;
}

int OggMemoryFile::FrameBytes()
{
    // -1 asks for the current logical bitstream.
    const vorbis_info* info = ov_info(&m_state, -1);
    return info != nullptr && info->channels > 0 ? 2 * info->channels : 0;
}

} // namespace Glim
