// Video frames at 1024 x 768 (Ogg Theora and IVF/VP8, 24 frames each, made
// by the test encoders), each beside a reference interleaved in the same run:
//   decode + upload  one frame through the decoder plus its upload into a
//                    memory image (plain, chroma key, alpha at right), beside
//                    the plain library decode of the same frame
//                    (theora_decode_packetin + YUVout; vpx_codec_decode +
//                    get_frame), no conversion
//   upload           the upload alone from the same planes, beside libyuv's
//                    I420ToARGB of those planes
// Decoders start again at the end of a clip, outside the timing.

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <libyuv/convert_argb.h>
#include <ogg/ogg.h>
#include <theora/theora.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include "BenchSupport.h"
#include "engine/video/VideoFixtures.h"
#include "engine/video/hxVideoDecoderOgg.h"
#include "engine/video/hxVideoDecoderWebm.h"
#include "engine/video/hxVideoUpload.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/system/Trace.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFrames = 24;

// Moving colour gradients with a few flat areas, so that both the key and
// the codecs have something to do.
void PaintScene(int frame, VideoFixture::Planes& planes)
{
    // The exclusive or with y / 8 gives bands of 8 rows, and the pattern moves 4 pixels to the
    // left with each frame. At frame 3, x 10, y 16 the value is 22 ^ 2 = 20.
    for (int y = 0; y < planes.height; ++y)
        for (int x = 0; x < planes.width; ++x)
            planes.y[static_cast<size_t>(y) * planes.width + x] =
                static_cast<uint8_t>(((x + 4 * frame) ^ (y / 8)) & 0xFF);
    for (int y = 0; y < planes.ChromaHeight(); ++y)
        for (int x = 0; x < planes.ChromaWidth(); ++x) {
            // The left third (170 of 512 chroma columns, so 340 pixels) has a constant greenish
            // chroma for the key to work on, while its brightness still varies. Elsewhere the
            // chroma wraps around in 8 bits: row 0 of frame 3 gives a v of 253.
            const bool green = x < planes.ChromaWidth() / 3;
            const size_t i = static_cast<size_t>(y) * planes.ChromaWidth() + x;
            planes.u[i] = green ? 49 : static_cast<uint8_t>(x + frame);
            planes.v[i] = green ? 28 : static_cast<uint8_t>(y - frame);
        }
}

struct Clips {
    std::string theora;
    std::string ivf;
    // Allocated before the constructor's body runs, so PaintScene() finds planes of the right size
    // to fill.
    VideoFixture::Planes planes = VideoFixture::MakePlanes(kWidth, kHeight);

    Clips()
    {
        // Drops all trace output from here on. The sink is global, so it also covers the decoders
        // created after the clips.
        Platform::SetTraceSink([](std::string_view) {});
        VideoFixture::Options options;
        options.width = kWidth;
        options.height = kHeight;
        options.frames = kFrames;
        options.highQuality = false;
        options.paint = PaintScene;
        theora = VideoFixture::EncodeTheora(options);
        ivf = VideoFixture::EncodeIvf(options);
        // One picture of the same scene for the upload cases, which involve no codec.
        PaintScene(3, planes);
    }
};

// Mode 0 is a null pointer, meaning a plain upload. The other two are statics, built once, so the
// pointers stay valid for the cases that keep them. The numbers must match the order of
// kModeNames.
hxVideoKeyParams* ModeParams(int mode)
{
    static hxVideoKeyParams key = [] {
        hxVideoKeyParams k;
        k.m_iKeyR = 0;
        k.m_iKeyG = 255;
        k.m_iKeyB = 0;
        k.m_fThreshold = 0.2f;
        return k;
    }();
    static hxVideoKeyParams alphaAtRight = [] {
        hxVideoKeyParams k;
        k.m_bAlphaAtRight = true;
        return k;
    }();
    return mode == 0 ? nullptr : mode == 1 ? &key : &alphaAtRight;
}

const char* const kModeNames[] = {"plain", "key", "alpha_right"};

// One of our decoders on a clip, with the image it uploads into.
template <class Decoder>
class OurClip {
public:
    // The stream takes its own copy of the clip. It is declared before the decoder, which reads
    // from it through a pointer, so the decoder is destroyed first.
    OurClip(const std::string& clip, hxVideoKeyParams* keyParams) : m_stream(clip), m_keyParams(keyParams)
    {
        m_decoder = std::make_unique<Decoder>(&m_stream);
    }
    void Next()
    {
        // A return of 0 frames marks the end of the clip. The restart is kept out of the timing,
        // but the first frame of the new round is decoded inside it, so that each call still times
        // one frame.
        if (m_decoder->DecodeFrames(1, &m_image, m_keyParams) == 0) {
            Bench::Untimed([&] {
                // The old decoder goes before its stream is moved. The stream's error state is
                // cleared before the seek, as a stream that has failed refuses to seek.
                m_decoder.reset();
                m_stream.clear();
                m_stream.seekg(0);
                m_decoder = std::make_unique<Decoder>(&m_stream);
            });
            m_decoder->DecodeFrames(1, &m_image, m_keyParams);
        }
        Bench::Keep(m_image.mPixels.get());
    }

private:
    std::istringstream m_stream;
    hxVideoKeyParams* m_keyParams;
    Glim::MemoryImage m_image{nullptr};
    std::unique_ptr<Decoder> m_decoder;
};

// The packets of the Theora stream, headers first.
std::vector<std::vector<unsigned char>> TheoraPackets(const std::string& clip)
{
    std::vector<std::vector<unsigned char>> packets;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // Room for the whole clip at once, so that the page loop below never has to supply more data.
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(clip.size()));
    std::memcpy(buffer, clip.data(), clip.size());
    ogg_sync_wrote(&sync, static_cast<long>(clip.size()));
    ogg_stream_state stream;
    bool started = false;
    ogg_page page;
    ogg_packet packet;
    while (ogg_sync_pageout(&sync, &page) > 0) {
        // The stream state needs the serial number of its first page, so it can only be set up
        // here. The code treats the clip as one logical stream.
        if (!started) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            started = true;
        }
        ogg_stream_pagein(&stream, &page);
        // A page may complete several packets or none. The bytes of each belong to libogg and are
        // valid only until its next calls, hence the copy.
        while (ogg_stream_packetout(&stream, &packet) == 1)
            packets.emplace_back(packet.packet, packet.packet + packet.bytes);
    }
    // Without a single page the stream state was never initialised and must not be cleared.
    if (started)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return packets;
}

// libtheora alone, frame after frame.
class TheoraLibrary {
public:
    explicit TheoraLibrary(const std::string& clip) : m_packets(TheoraPackets(clip))
    {
        theora_info_init(&m_info);
        theora_comment_init(&m_comment);
        ogg_packet packet{};
        // A Theora stream opens with three header packets, which have to be decoded in order
        // before a decoder can be set up. Only the first carries the beginning-of-stream mark. The
        // clip must therefore hold at least three packets.
        for (size_t i = 0; i < 3; ++i) {
            packet.packet = const_cast<unsigned char*>(m_packets[i].data());
            packet.bytes = static_cast<long>(m_packets[i].size());
            packet.b_o_s = i == 0;
            theora_decode_header(&m_info, &m_comment, &packet);
        }
        Start();
    }
    ~TheoraLibrary()
    {
        // The decoder state was set up from m_info, so it is released first.
        theora_clear(&m_decoder);
        theora_comment_clear(&m_comment);
        theora_info_clear(&m_info);
    }
    void Next()
    {
        // After the last packet the decoder is released and set up again, outside the timing. The
        // headers are not read a second time, because m_info still holds what they said.
        if (m_next == m_packets.size()) {
            Bench::Untimed([&] {
                theora_clear(&m_decoder);
                Start();
            });
        }
        ogg_packet packet{};
        packet.packet = const_cast<unsigned char*>(m_packets[m_next].data());
        packet.bytes = static_cast<long>(m_packets[m_next].size());
        packet.b_o_s = 0;
        ++m_next;
        theora_decode_packetin(&m_decoder, &packet);
        // Receives only pointers into the decoder's own planes, so the figure contains no colour
        // conversion.
        yuv_buffer yuv;
        theora_decode_YUVout(&m_decoder, &yuv);
        Bench::Keep(yuv.y);
    }

private:
    void Start()
    {
        theora_decode_init(&m_decoder, &m_info);
        int level = 0;
        // Applied after every init, because each restart begins with a fresh decoder state.
        theora_control(&m_decoder, 3, &level, sizeof level);
        // Packets 0 to 2 are the headers; the frames start at 3.
        m_next = 3;
    }

    std::vector<std::vector<unsigned char>> m_packets;
    theora_info m_info;
    theora_comment m_comment;
    theora_state m_decoder;
    size_t m_next = 3;
};

// libvpx alone, frame after frame.
class Vp8Library {
public:
    explicit Vp8Library(const std::string& clip) : m_clip(clip)
    {
        // An IVF file has a header of 32 bytes, then for each frame 12 bytes of header and its
        // data. The loop ends when no complete frame header is left, so an empty clip gives no
        // frames.
        for (size_t offset = 32; offset + 12 <= clip.size();) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(clip.data() + offset);
            // The frame's size is stored with the lowest byte first: 10 02 00 00 in hexadecimal
            // means 0x210, or 528 bytes. The top byte is widened to unsigned before the shift, so
            // that it cannot run into the sign bit of an int.
            const uint32_t size = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
            m_frames.emplace_back(offset + 12, size);
            offset += 12 + size;
        }
        vpx_codec_dec_init(&m_codec, vpx_codec_vp8_dx(), nullptr, 0);
    }
    ~Vp8Library() { vpx_codec_destroy(&m_codec); }
    void Next()
    {
        if (m_next == m_frames.size()) {
            Bench::Untimed([&] {
                // The old context is released before the same variable is initialised again;
                // otherwise its memory would be lost at every restart.
                vpx_codec_destroy(&m_codec);
                vpx_codec_dec_init(&m_codec, vpx_codec_vp8_dx(), nullptr, 0);
                m_next = 0;
            });
        }
        const auto [offset, size] = m_frames[m_next++];
        vpx_codec_decode(&m_codec, reinterpret_cast<const uint8_t*>(m_clip.data() + offset), size, nullptr, 0);
        vpx_codec_iter_t iterator = nullptr;
        // A null iterator starts at the first picture, and the loop runs until the decoder has no
        // more to give for this packet.
        while (const vpx_image_t* image = vpx_codec_get_frame(&m_codec, &iterator))
            Bench::Keep(image->planes[0]);
    }

private:
    // A reference, not a copy: m_frames holds offsets into this string, so the clip has to outlive
    // the object.
    const std::string& m_clip;
    std::vector<std::pair<size_t, uint32_t>> m_frames;
    vpx_codec_ctx_t m_codec;
    size_t m_next = 0;
};

// Copies no pixels, so the planes must outlive the frame. Their rows lie without padding, which is
// why each stride equals its plane's width.
hxYuvFrame FrameOf(const VideoFixture::Planes& planes)
{
    hxYuvFrame frame;
    frame.width = planes.width;
    frame.height = planes.height;
    frame.y = planes.y.data();
    frame.yStride = planes.width;
    frame.u = planes.u.data();
    frame.uStride = planes.ChromaWidth();
    frame.v = planes.v.data();
    frame.vStride = planes.ChromaWidth();
    return frame;
}

} // namespace

int main(int argc, char** argv)
{
    // Declared first and so destroyed last: the VP8 library object refers to its string, and the
    // frame below points into its planes.
    const Clips clips;
    // The two library decoders are shared by all three modes. Each keeps its place in the clip
    // from one case to the next and starts again on its own at the end.
    TheoraLibrary theoraLibrary(clips.theora);
    Vp8Library vp8Library(clips.ivf);
    const hxYuvFrame frame = FrameOf(clips.planes);
    std::vector<uint8_t> argb(static_cast<size_t>(kWidth) * kHeight * 4);
    // The cases keep plain pointers to these objects. Holding them through unique_ptr leaves the
    // objects where they are when a vector grows.
    std::vector<std::unique_ptr<OurClip<hxVideoDecoderOgg>>> theoraClips;
    std::vector<std::unique_ptr<OurClip<hxVideoDecoderWebm>>> vp8Clips;
    std::vector<std::unique_ptr<Glim::MemoryImage>> uploadImages;
    Bench::Pairs pairs;
    for (int mode = 0; mode < 3; ++mode) {
        hxVideoKeyParams* keyParams = ModeParams(mode);
        const std::string suffix = std::string(", ") + kModeNames[mode];
        theoraClips.push_back(std::make_unique<OurClip<hxVideoDecoderOgg>>(clips.theora, keyParams));
        pairs.Add("Theora decode + upload" + suffix, "libtheora decode", Bench::kNoGoal,
                  [clip = theoraClips.back().get()] { clip->Next(); }, [&] { theoraLibrary.Next(); });
        vp8Clips.push_back(std::make_unique<OurClip<hxVideoDecoderWebm>>(clips.ivf, keyParams));
        pairs.Add("VP8 decode + upload" + suffix, "libvpx decode", Bench::kNoGoal,
                  [clip = vp8Clips.back().get()] { clip->Next(); }, [&] { vp8Library.Next(); });
        uploadImages.push_back(std::make_unique<Glim::MemoryImage>(nullptr));
        // The parameters and the image pointer are captured by value, since those variables end
        // with each turn of the loop. Frame and argb are captured by reference and live until main
        // returns.
        pairs.Add("upload alone" + suffix, "libyuv I420ToARGB", Bench::kNoGoal,
                  [&frame, keyParams, image = uploadImages.back().get()] {
                      hxUploadVideoFrame(image, keyParams, frame);
                      Bench::Keep(image->mPixels.get());
                  },
                  [&] {
                      // Always converts the full frame without key or alpha, so it is the same
                      // yardstick for all three modes.
                      libyuv::I420ToARGB(frame.y, frame.yStride, frame.u, frame.uStride, frame.v, frame.vStride,
                                         argb.data(), kWidth * 4, kWidth, kHeight);
                      Bench::Keep(argb.data());
                  });
    }
    return pairs.Run(argc, argv);
}
