/*
 * Turns painted pictures into complete video files held in strings. Both encoders work the same
 * way: an Options value gives size, frame count and painter, the painter fills one Planes buffer
 * per frame, and the encoder's packets are appended to the output as they appear. That buffer is
 * reused from frame to frame, so a painter has to write whatever should change. EncodeTheora wraps
 * its packets in Ogg pages, header packets first, while EncodeIvf collects its frames and puts the
 * file header in front at the end. The small header writers also serve tests that build damaged
 * files.
 */
#pragma once

// Small videos made by the tests themselves: Ogg Theora through libtheora's
// encoder and libogg, VP8 in IVF through libvpx's encoder. By default each
// frame is flat grey whose brightness tells the frame's number, so a decoded
// pixel shows which frame is in an image. Header-only so that the
// benchmarks and the fuzz seed tool can share it.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

namespace VideoFixture {

// Luma of frame i and the way back: `step` apart from 16 (with the default
// step frames 0..43 fit).
inline uint8_t FrameLuma(int frame, int step = 5)
{
    // With step 5, frame 43 gives 231, still below the studio white of 235. From frame 48 on the
    // sum no longer fits a byte and wraps around.
    return static_cast<uint8_t>(16 + step * frame);
}
inline int FrameOfLuma(int luma, int step = 5)
{
    // Adding half a step rounds to the nearest frame, so small coding errors do no harm: frame 3
    // has luma 31, and 29 to 33 all read back as 3.
    return (luma - 16 + step / 2) / step;
}

// One picture to paint: width x height luma, chroma planes of
// ((width + 1) / 2) x ((height + 1) / 2).
struct Planes {
    // Rows are packed without padding, so a luma sample is at y * width + x, and a chroma sample
    // likewise with ChromaWidth.
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y;
    std::vector<uint8_t> u;
    std::vector<uint8_t> v;
    // Rounded up so that an odd last column has chroma too: width 33 gives 17.
    int ChromaWidth() const { return (width + 1) / 2; }
    int ChromaHeight() const { return (height + 1) / 2; }
};

using Painter = std::function<void(int frame, Planes& planes)>;

inline void PaintGrey(int frame, Planes& planes)
{
    std::fill(planes.y.begin(), planes.y.end(), FrameLuma(frame));
    std::fill(planes.u.begin(), planes.u.end(), uint8_t{128});
    std::fill(planes.v.begin(), planes.v.end(), uint8_t{128});
}

struct Options {
    int width = 64;
    int height = 48;
    int frames = 40;
    // Theora: the picture's place inside the coded frame (even values).
    int pictureX = 0;
    int pictureY = 0;
    // Only EncodeTheora reads this pair; EncodeIvf writes ivfRate into its header instead.
    unsigned fpsNumerator = 30;
    unsigned fpsDenominator = 1;
    th_pixel_fmt pixelFormat = TH_PF_420;
    // IVF: the header's rate field (read back through the rate table).
    int32_t ivfRate = 30;
    // Higher is better; Theora 0..63, VP8 as the inverse of the quantiser.
    bool highQuality = true;
    Painter paint = PaintGrey;
    // Theora: changes header packet `index` (0..2) before it is framed.
    std::function<void(int index, ogg_packet& packet, std::vector<unsigned char>& bytes)> editHeader;
};

inline Planes MakePlanes(int width, int height)
{
    Planes planes;
    planes.width = width;
    planes.height = height;
    planes.y.assign(static_cast<size_t>(width) * height, 0);
    // 128 is neutral chroma, so a painter that writes luma alone produces grey.
    planes.u.assign(static_cast<size_t>(planes.ChromaWidth()) * planes.ChromaHeight(), 128);
    planes.v.assign(planes.u.size(), 128);
    return planes;
}

namespace Detail {

inline void AppendPage(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

inline void PutLe16(std::string& out, uint32_t value)
{
    // Low byte first: 0x1234 is written as 34 12. Higher bits are dropped.
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void PutLe32(std::string& out, uint32_t value)
{
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}

} // namespace Detail

// An Ogg file with one Theora stream.
inline std::string EncodeTheora(const Options& options)
{
    // Theora codes whole 16 x 16 blocks, so offset plus size is rounded up to a multiple of 16: 8
    // + 48 = 56 becomes 64, and 48 stays 48.
    const int codedWidth = (options.pictureX + options.width + 15) & ~15;
    const int codedHeight = (options.pictureY + options.height + 15) & ~15;
    th_info info;
    th_info_init(&info);
    info.frame_width = static_cast<ogg_uint32_t>(codedWidth);
    info.frame_height = static_cast<ogg_uint32_t>(codedHeight);
    info.pic_width = static_cast<ogg_uint32_t>(options.width);
    info.pic_height = static_cast<ogg_uint32_t>(options.height);
    info.pic_x = static_cast<ogg_uint32_t>(options.pictureX);
    info.pic_y = static_cast<ogg_uint32_t>(options.pictureY);
    info.fps_numerator = options.fpsNumerator;
    info.fps_denominator = options.fpsDenominator;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = options.pixelFormat;
    info.target_bitrate = 0;
    info.quality = options.highQuality ? 63 : 32;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    // The encoder keeps its own copy of the settings, so they can be released before the null
    // check and both paths are covered.
    th_info_clear(&info);
    if (encoder == nullptr)
        return std::string();

    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x1234);
    std::string out;
    ogg_page page;
    ogg_packet packet;
    th_comment comment;
    th_comment_init(&comment);
    bool first = true;
    int headerIndex = 0;
    std::vector<unsigned char> edited;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        if (options.editHeader) {
            // The packet's memory belongs to the encoder, so the edit works on a copy. Pointer and
            // length are taken again after the callback, as it may resize the vector; what it
            // writes to those two packet fields itself is overwritten.
            edited.assign(packet.packet, packet.packet + packet.bytes);
            options.editHeader(headerIndex, packet, edited);
            packet.packet = edited.data();
            packet.bytes = static_cast<long>(edited.size());
        }
        ++headerIndex;
        ogg_stream_packetin(&stream, &packet);
        // The first header alone on the beginning-of-stream page.
        if (first) {
            while (ogg_stream_flush(&stream, &page) != 0)
                Detail::AppendPage(out, page);
            first = false;
        }
    }
    // Pushes out the remaining headers, so that the first video packet starts on a page of its
    // own.
    while (ogg_stream_flush(&stream, &page) != 0)
        Detail::AppendPage(out, page);
    th_comment_clear(&comment);

    // Chroma planes follow the pixel format.
    const int chromaShiftX = options.pixelFormat == TH_PF_444 ? 0 : 1;
    const int chromaShiftY = options.pixelFormat == TH_PF_420 ? 1 : 0;
    const int chromaWidth = codedWidth >> chromaShiftX;
    const int chromaHeight = codedHeight >> chromaShiftY;
    std::vector<uint8_t> luma(static_cast<size_t>(codedWidth) * codedHeight);
    std::vector<uint8_t> cb(static_cast<size_t>(chromaWidth) * chromaHeight);
    std::vector<uint8_t> cr(cb.size());
    Planes picture = MakePlanes(options.width, options.height);
    for (int frame = 0; frame < options.frames; ++frame) {
        options.paint(frame, picture);
        // Outside the picture: white, so a misplaced picture shows.
        std::fill(luma.begin(), luma.end(), uint8_t{235});
        std::fill(cb.begin(), cb.end(), uint8_t{128});
        std::fill(cr.begin(), cr.end(), uint8_t{128});
        for (int row = 0; row < options.height; ++row)
            std::memcpy(&luma[static_cast<size_t>(options.pictureY + row) * codedWidth + options.pictureX],
                        &picture.y[static_cast<size_t>(row) * options.width], static_cast<size_t>(options.width));
        for (int row = 0; row < codedHeight >> chromaShiftY; ++row)
            for (int column = 0; column < chromaWidth; ++column) {
                // Position of this chroma sample in luma pixels, relative to the picture. With
                // pictureX 8 and halved columns, column 4 is picture column 0, and columns 0 to 3
                // come out negative and stay neutral.
                const int px = (column << chromaShiftX) - options.pictureX;
                const int py = (row << chromaShiftY) - options.pictureY;
                if (px < 0 || py < 0 || px >= options.width || py >= options.height)
                    continue;
                // The painted planes are half size in both directions whatever the output format,
                // so 4:2:2 and 4:4:4 repeat samples.
                const size_t from = static_cast<size_t>(py / 2) * picture.ChromaWidth() + px / 2;
                cb[static_cast<size_t>(row) * chromaWidth + column] = picture.u[from];
                cr[static_cast<size_t>(row) * chromaWidth + column] = picture.v[from];
            }
        th_ycbcr_buffer buffer;
        buffer[0] = {codedWidth, codedHeight, codedWidth, luma.data()};
        buffer[1] = {chromaWidth, chromaHeight, chromaWidth, cb.data()};
        buffer[2] = {chromaWidth, chromaHeight, chromaWidth, cr.data()};
        th_encode_ycbcr_in(encoder, buffer);
        // Tells the encoder which frame is the last, so that its packet carries the end-of-stream
        // mark.
        const int last = frame + 1 == options.frames ? 1 : 0;
        while (th_encode_packetout(encoder, last, &packet) > 0) {
            ogg_stream_packetin(&stream, &packet);
            // Only full pages leave here; the flush after the loop writes the remainder.
            while (ogg_stream_pageout(&stream, &page) != 0)
                Detail::AppendPage(out, page);
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        Detail::AppendPage(out, page);
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    return out;
}

// The 32-byte IVF file header.
inline std::string IvfHeader(int width, int height, int32_t rate, uint32_t frames, uint16_t version = 0)
{
    std::string out = "DKIF";
    Detail::PutLe16(out, version);
    // The header's own length, which the fields written here add up to.
    Detail::PutLe16(out, 32);
    out += "VP80";
    Detail::PutLe16(out, static_cast<uint32_t>(width));
    Detail::PutLe16(out, static_cast<uint32_t>(height));
    Detail::PutLe32(out, static_cast<uint32_t>(rate));
    Detail::PutLe32(out, 1);
    Detail::PutLe32(out, frames);
    Detail::PutLe32(out, 0);
    return out;
}

// A 12-byte IVF frame header.
inline std::string IvfFrameHeader(uint32_t size, uint64_t timestamp)
{
    std::string out;
    Detail::PutLe32(out, size);
    // Low half first, so the two together form one little-endian 64-bit value.
    Detail::PutLe32(out, static_cast<uint32_t>(timestamp));
    Detail::PutLe32(out, static_cast<uint32_t>(timestamp >> 32));
    return out;
}

// An IVF file of VP8 frames, every frame shown.
inline std::string EncodeIvf(const Options& options)
{
    vpx_codec_enc_cfg_t config;
    if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK)
        return std::string();
    config.g_w = static_cast<unsigned>(options.width);
    config.g_h = static_cast<unsigned>(options.height);
    config.g_timebase.num = 1;
    config.g_timebase.den = 30;
    config.g_threads = 1;
    // Without lookahead the encoder does not hold frames back, so packets come out in the order
    // the frames went in.
    config.g_lag_in_frames = 0;
    config.rc_end_usage = VPX_Q;
    // For VP8 a lower quantiser means better quality, so high quality narrows the range to 0..4.
    config.rc_min_quantizer = options.highQuality ? 0 : 20;
    config.rc_max_quantizer = options.highQuality ? 4 : 40;
    config.rc_target_bitrate = 4000;
    config.kf_max_dist = 60;
    vpx_codec_ctx_t codec;
    if (vpx_codec_enc_init(&codec, vpx_codec_vp8_cx(), &config, 0) != VPX_CODEC_OK)
        return std::string();
    vpx_codec_control(&codec, VP8E_SET_CQ_LEVEL, options.highQuality ? 2 : 30);

    std::string frames;
    uint32_t count = 0;
    // Runs after each encode call, because the packet memory is only valid until the codec is
    // called again; the bytes are copied out at once. Packets that are not frames are passed over
    // and not counted.
    auto drain = [&]() {
        vpx_codec_iter_t iterator = nullptr;
        while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&codec, &iterator)) {
            if (packet->kind != VPX_CODEC_CX_FRAME_PKT)
                continue;
            frames += IvfFrameHeader(static_cast<uint32_t>(packet->data.frame.sz),
                                     static_cast<uint64_t>(packet->data.frame.pts));
            frames.append(static_cast<const char*>(packet->data.frame.buf), packet->data.frame.sz);
            ++count;
        }
    };
    vpx_image_t image;
    vpx_img_alloc(&image, VPX_IMG_FMT_I420, static_cast<unsigned>(options.width),
                  static_cast<unsigned>(options.height), 1);
    Planes picture = MakePlanes(options.width, options.height);
    for (int frame = 0; frame < options.frames; ++frame) {
        options.paint(frame, picture);
        // Goes row by row, since the stride libvpx chose may be wider than the packed rows of
        // Planes.
        auto copy = [](const std::vector<uint8_t>& from, int width, int height, uint8_t* to, int stride) {
            for (int row = 0; row < height; ++row)
                std::memcpy(to + static_cast<ptrdiff_t>(row) * stride, &from[static_cast<size_t>(row) * width],
                            static_cast<size_t>(width));
        };
        copy(picture.y, picture.width, picture.height, image.planes[VPX_PLANE_Y], image.stride[VPX_PLANE_Y]);
        copy(picture.u, picture.ChromaWidth(), picture.ChromaHeight(), image.planes[VPX_PLANE_U],
             image.stride[VPX_PLANE_U]);
        copy(picture.v, picture.ChromaWidth(), picture.ChromaHeight(), image.planes[VPX_PLANE_V],
             image.stride[VPX_PLANE_V]);
        vpx_codec_encode(&codec, &image, frame, 1, 0, VPX_DL_GOOD_QUALITY);
        drain();
    }
    // A null image tells the encoder that no more input follows, and the drain after it collects
    // anything still pending.
    vpx_codec_encode(&codec, nullptr, options.frames, 1, 0, VPX_DL_GOOD_QUALITY);
    drain();
    vpx_img_free(&image);
    vpx_codec_destroy(&codec);
    // The header is built last because the number of frames written is known only now. With no
    // frames the file is just its 32 bytes.
    return IvfHeader(options.width, options.height, options.ivfRate, count) + frames;
}

} // namespace VideoFixture
