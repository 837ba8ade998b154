#pragma once

// An Ogg Vorbis decoder over bytes in memory. The bytes stay owned by the
// caller and must outlive the decoder. One decoder belongs to one thread at a
// time (the engine lock guards the decoders of stream sounds).

#include <cstddef>
#include <cstdint>
#include <memory>

#include <vorbis/vorbisfile.h>

namespace Glim {

class OggMemoryFile {
public:
    ~OggMemoryFile();
    OggMemoryFile(const OggMemoryFile&) = delete;
    OggMemoryFile& operator=(const OggMemoryFile&) = delete;

    // A decoder over `size` bytes, or null when they do not begin a Vorbis
    // stream.
    static std::unique_ptr<OggMemoryFile> Open(const uint8_t* bytes, size_t size);

    // Decodes up to `count` bytes of 16-bit signed little-endian interleaved
    // PCM into `output`; stops early at the end of the stream or at a decoding
    // error. Returns the bytes decoded; 0 for a null decoder.
    static size_t Read(size_t count, void* output, OggMemoryFile* decoder);

    // The vorbisfile callbacks over the memory source.
    static size_t ReadCallback(void* buffer, size_t size, size_t count, void* source);
    static int SeekCallback(void* source, ogg_int64_t offset, int whence);
    static long TellCallback(void* source);

    // Decoder position and repositioning in sample frames of the stream
    // (ov_pcm_tell, ov_pcm_seek), exact to the frame.
    int64_t PcmTell();
    bool PcmSeek(int64_t frame);
    // Bytes of one decoded frame (2 per channel); 0 when unknown.
    int FrameBytes();

    OggVorbis_File& State() { return m_state; }

private:
    OggMemoryFile(const uint8_t* bytes, size_t size) : m_data(bytes), m_size(size) {}

    OggVorbis_File m_state {};
    bool m_open = false;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_position = 0;
};

} // namespace Glim
