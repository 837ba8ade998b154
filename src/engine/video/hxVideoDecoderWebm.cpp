/*
 * Plays VP8 frames out of an IVF stream and turns the last picture of each run into a memory
 * image. The constructor checks the file header, opens the codec and measures the stream;
 * DecodeFrames then walks forward through the frame records and feeds each to the codec.
 * KeepLastPicture has to run before Upload, which reads m_Picture and not the codec. The stream's
 * own position is the record of which frame comes next, so nothing else may move it between calls.
 */
#include "engine/video/hxVideoDecoderWebm.h"

#include <cstring>
#include <string>

#include <vpx/vp8dx.h>

#include "engine/video/hxVideoUpload.h"
#include "platform/system/Trace.h"

namespace {

constexpr size_t kFileHeaderBytes = 32;
constexpr size_t kFrameHeaderBytes = 12;

// Built from single bytes, so the host's byte order and the buffer's alignment play no part: 0x40
// 0x01 gives 0x140, or 320.
uint32_t ReadLe16(const uint8_t* bytes)
{
    return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8);
}

// Each byte is widened to unsigned before its shift; a top byte of 0x80 or more would otherwise
// overflow a signed int.
uint32_t ReadLe32(const uint8_t* bytes)
{
    return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
}

// The opening failures are beeps for the player: here a trace line.
[[noreturn]] void Fail(const char* message)
{
    Platform::WriteDebugOutput(std::string("hxVideoDecoderWebm: ") + message + "\n");
    throw hxVideoError(message);
}

} // namespace

int hxVideoDecoderWebm::CorrectFrameRate(int32_t rate)
{
    if (rate <= 0 || rate >= 1000)
        return 30;
    // The smallest even rate, 2, still gives 1, so the result is at least 1 and can be divided by.
    return rate % 2 == 0 ? rate / 2 : rate;
}

hxVideoDecoderWebm::hxVideoDecoderWebm(std::istream* input) : m_pInput(input)
{
    uint8_t header[kFileHeaderBytes];
    if (m_pInput == nullptr || !ReadFully(header, sizeof header) || std::memcmp(header, "DKIF", 4) != 0)
        Fail("NOT WEBM FILE");
    if (vpx_codec_dec_init(&m_Codec, vpx_codec_vp8_dx(), nullptr, 0) != VPX_CODEC_OK)
        Fail("FAIL TO INITIALIZE WEBM CODEC");
    // The codec is open from here on, and a constructor that throws does not run the destructor,
    // so the handler destroys the codec itself.
    try {
        if (ReadLe16(header + 4) != 0)
            Fail("Error: Unrecognized IVF version!");
        m_iWidth = static_cast<int>(ReadLe16(header + 12));
        m_iHeight = static_cast<int>(ReadLe16(header + 14));
        if (m_iWidth < 1 || m_iWidth > kMaxVideoSide || m_iHeight < 1 || m_iHeight > kMaxVideoSide)
            Fail("Unsupported video size.");
    } catch (...) {
        vpx_codec_destroy(&m_Codec);
        throw;
    }
    m_iFps = CorrectFrameRate(static_cast<int32_t>(ReadLe32(header + 16)));

    // The size bounds every frame's declared length.
    const std::streampos here = m_pInput->tellg();
    if (here != std::streampos(-1) && m_pInput->seekg(0, std::ios::end)) {
        const std::streampos end = m_pInput->tellg();
        if (end != std::streampos(-1))
            m_iStreamSize = static_cast<int64_t>(end);
    }
    // Probing for the end may leave error bits set, and seekg does nothing on a failed stream, so
    // they are cleared before going back to the first frame.
    m_pInput->clear();
    m_pInput->seekg(here);
}

hxVideoDecoderWebm::~hxVideoDecoderWebm()
{
    vpx_codec_destroy(&m_Codec);
}

bool hxVideoDecoderWebm::ReadFully(void* buffer, size_t count)
{
    m_pInput->read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
    return static_cast<size_t>(m_pInput->gcount()) == count;
}

// Every frame of the run goes through the codec, as later VP8 frames build on earlier ones, but
// just the last is converted. A result below `count` means the run ended early.
int hxVideoDecoderWebm::DecodeFrames(int count, Glim::MemoryImage* image, hxVideoKeyParams* keyParams)
{
    // Shows the kept picture again without touching the stream, for instance into another image or
    // with other key parameters.
    if (count <= 0) {
        Upload(image, keyParams);
        return 0;
    }
    int decoded = 0;
    while (decoded < count) {
        uint8_t frameHeader[kFrameHeaderBytes];
        if (!ReadFully(frameHeader, sizeof frameHeader))
            break;
        const uint32_t size = ReadLe32(frameHeader);
        // An empty frame is refused like a frame the decoder rejects; a frame
        // claiming more than the file holds is where the data ends.
        if (size == 0 || size > kMaxFrameBytes)
            break;
        // The position is already past the frame header: in a stream of 1000 bytes, at 900, a size
        // of 101 ends the run. Testing before the resize keeps a false length from allocating
        // memory.
        if (m_iStreamSize >= 0) {
            const std::streampos position = m_pInput->tellg();
            if (position == std::streampos(-1) || int64_t{size} > m_iStreamSize - static_cast<int64_t>(position))
                break;
        }
        m_FrameData.resize(size);
        if (!ReadFully(m_FrameData.data(), size))
            break;
        // A key frame sets the decoder's buffers to its own size, whatever
        // the file header said: one beyond the largest accepted size is
        // refused before the decoder allocates for it.
        vpx_codec_stream_info_t info{};
        info.sz = sizeof info;
        if (vpx_codec_peek_stream_info(vpx_codec_vp8_dx(), m_FrameData.data(), size, &info) == VPX_CODEC_OK &&
            info.is_kf != 0 &&
            (info.w < 1 || info.w > kMaxVideoSide || info.h < 1 || info.h > kMaxVideoSide))
            break;
        if (vpx_codec_decode(&m_Codec, m_FrameData.data(), size, nullptr, 0) != VPX_CODEC_OK)
            break;
        ++decoded;
    }
    if (decoded > 0) {
        KeepLastPicture();
        Upload(image, keyParams);
    }
    // The index starts at -1, so a first run of 3 frames leaves it at 2, the last frame decoded.
    m_iCurFrame += decoded;
    return decoded;
}

void hxVideoDecoderWebm::KeepLastPicture()
{
    vpx_codec_iter_t iterator = nullptr;
    const vpx_image_t* last = nullptr;
    // Drains the codec's output and keeps the newest picture. If none is usable, the returns below
    // leave m_Picture as it was, and Upload repeats the older one.
    while (const vpx_image_t* picture = vpx_codec_get_frame(&m_Codec, &iterator))
        last = picture;
    // The picture's own size and strides count, not the file header's; only
    // 8-bit 4:2:0 is converted.
    if (last == nullptr || last->fmt != VPX_IMG_FMT_I420)
        return;
    const int width = static_cast<int>(last->d_w);
    const int height = static_cast<int>(last->d_h);
    if (width < 1 || width > kMaxVideoSide || height < 1 || height > kMaxVideoSide)
        return;
    const size_t lumaBytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Odd sides round up: a 5 by 3 picture has 3 by 2 chroma samples, 15 + 2 * 6 = 27 bytes in
    // all.
    const size_t chromaWidth = static_cast<size_t>(width + 1) / 2;
    const size_t chromaHeight = static_cast<size_t>(height + 1) / 2;
    m_Picture.width = width;
    m_Picture.height = height;
    m_Picture.fullRange = last->range == VPX_CR_FULL_RANGE;
    m_Picture.planes.resize(lumaBytes + 2 * chromaWidth * chromaHeight);
    uint8_t* out = m_Picture.planes.data();
    auto copyPlane = [&out](const uint8_t* source, int stride, size_t rowBytes, size_t rows) {
        for (size_t row = 0; row < rows; ++row) {
            // Rows are copied one by one because the stride may include padding; the offset is
            // signed so that a negative stride works too.
            std::memcpy(out, source + static_cast<ptrdiff_t>(row) * stride, rowBytes);
            out += rowBytes;
        }
    };
    copyPlane(last->planes[VPX_PLANE_Y], last->stride[VPX_PLANE_Y], static_cast<size_t>(width),
              static_cast<size_t>(height));
    copyPlane(last->planes[VPX_PLANE_U], last->stride[VPX_PLANE_U], chromaWidth, chromaHeight);
    copyPlane(last->planes[VPX_PLANE_V], last->stride[VPX_PLANE_V], chromaWidth, chromaHeight);
}

void hxVideoDecoderWebm::Upload(Glim::MemoryImage* image, const hxVideoKeyParams* keyParams)
{
    if (m_Picture.planes.empty())
        return;
    const int chromaWidth = (m_Picture.width + 1) / 2;
    const size_t lumaBytes = static_cast<size_t>(m_Picture.width) * static_cast<size_t>(m_Picture.height);
    const size_t chromaBytes = static_cast<size_t>(chromaWidth) * static_cast<size_t>((m_Picture.height + 1) / 2);
    hxYuvFrame frame;
    frame.width = m_Picture.width;
    frame.height = m_Picture.height;
    frame.y = m_Picture.planes.data();
    frame.yStride = m_Picture.width;
    // The plane offsets repeat the layout KeepLastPicture wrote, so the rounding in both places
    // must stay the same.
    frame.u = frame.y + lumaBytes;
    frame.uStride = chromaWidth;
    frame.v = frame.u + chromaBytes;
    frame.vStride = chromaWidth;
    frame.range = m_Picture.fullRange ? Glim::YuvRange::Full : Glim::YuvRange::Studio;
    hxUploadVideoFrame(image, keyParams, frame);
}
