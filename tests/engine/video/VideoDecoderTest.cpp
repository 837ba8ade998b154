/*
 * Tests the Theora and VP8 decoders directly, without the controller, on clips encoded in memory
 * or on bytes damaged on purpose. OpenDecoder picks the class from the first four bytes, and the
 * tests then ask DecodeFrames for a run of frames and read the resulting image back. A run returns
 * how many frames it decoded, which may be fewer than asked, and a count of 0 uploads the current
 * picture again. DecoderFormats runs its cases for both formats; the plain tests deal with what
 * belongs to one codec, such as damaged IVF frames or Theora picture offsets.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/video/VideoTestSupport.h"
#include "engine/video/hxVideoController.h"
#include "engine/video/hxVideoDecoderOgg.h"
#include "engine/video/hxVideoDecoderWebm.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/system/Trace.h"

namespace VideoDecoderCases {

using namespace VideoTest;
using VideoFixture::Options;

// The decoder gets a plain pointer to the stream, so the caller must keep the stream alive for as
// long as the decoder is used.
std::unique_ptr<hxVideoDecoder> OpenDecoder(std::istream& stream)
{
    char magic[4] = {};
    stream.read(magic, 4);
    // The count is checked first, so input shorter than four bytes, an empty file included, goes
    // to the VP8 decoder and gets its message.
    const bool ogg = stream.gcount() == 4 && std::memcmp(magic, "OggS", 4) == 0;
    // A short read leaves the stream in a failed state in which seekg does nothing, so the state
    // is cleared before rewinding.
    stream.clear();
    stream.seekg(0);
    if (ogg)
        return std::make_unique<hxVideoDecoderOgg>(&stream);
    return std::make_unique<hxVideoDecoderWebm>(&stream);
}

// The message the decoder's constructor throws, or "" when it opens.
std::string OpeningError(const std::string& bytes)
{
    std::istringstream stream(bytes);
    try {
        OpenDecoder(stream);
    } catch (const hxVideoError& error) {
        return error.what();
    }
    return std::string();
}

class DecoderFormats : public testing::TestWithParam<Format> {
    Platform::ScopedTraceCapture m_quiet;
};

TEST_P(DecoderFormats, DecodesRunsAndUploadsTheLastFrame)
{
    std::istringstream stream(DefaultClip(GetParam()));
    auto decoder = OpenDecoder(stream);
    EXPECT_EQ(decoder->GetWidth(), 64);
    EXPECT_EQ(decoder->GetHeight(), 48);
    EXPECT_EQ(decoder->GetCurrentFrame(), -1);
    EXPECT_FALSE(decoder->HasFrames());

    Glim::MemoryImage image(nullptr);
    // Nothing decoded yet: a re-upload leaves the image alone.
    EXPECT_EQ(decoder->DecodeFrames(0, &image, nullptr), 0);
    EXPECT_EQ(image.mWidth, 0);

    EXPECT_EQ(decoder->DecodeFrames(1, &image, nullptr), 1);
    EXPECT_EQ(decoder->GetCurrentFrame(), 0);
    EXPECT_TRUE(decoder->HasFrames());
    EXPECT_EQ(image.mWidth, 64);
    EXPECT_EQ(ShownFrame(image), 0);

    // 36 frames after frame 0 end at frame 36. Only 37, 38 and 39 remain of the 40, so the next
    // request for 5 returns 3.
    EXPECT_EQ(decoder->DecodeFrames(36, &image, nullptr), 36);
    EXPECT_EQ(ShownFrame(image), 36);
    // Near the end a run comes back short with the last frame in the image.
    EXPECT_EQ(decoder->DecodeFrames(5, &image, nullptr), 3);
    EXPECT_EQ(decoder->GetCurrentFrame(), 39);
    EXPECT_EQ(ShownFrame(image), 39);
    EXPECT_EQ(decoder->DecodeFrames(1, &image, nullptr), 0);

    // Count 0 uploads the current frame again.
    image.ClearPixels();
    // The return value is 0 here as it is at the end of the file, so only the cleared and refilled
    // image proves the upload.
    EXPECT_EQ(decoder->DecodeFrames(0, &image, nullptr), 0);
    EXPECT_EQ(ShownFrame(image), 39);
    EXPECT_EQ(PixelAt(image, 0, 0) >> 24, 0xFFu);
}


TEST(Vp8Decoder, ReadsTheFrameRateThroughItsTable)
{
    struct Case {
        int32_t rate;
        double fps;
    };
    // The rate field is not the frame rate itself: 60 reads as 30 and 30 as 15, while 29 stays 29.
    // Zero, negative and large values such as 1000 fall back to 30.
    const Case cases[] = {{60, 30}, {30, 15}, {29, 29}, {1000, 30}, {5000, 30}, {0, 30}, {-5, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate);
        // A bare header with no frames is enough, since the rate is known once the decoder is
        // constructed.
        std::istringstream stream(VideoFixture::IvfHeader(64, 48, c.rate, 0));
        hxVideoDecoderWebm decoder(&stream);
        EXPECT_EQ(decoder.GetFramesPerSecond(), c.fps);
    }
}

TEST(TheoraDecoder, ReadsTheFrameRateAsAFraction)
{
    Options options;
    options.frames = 1;
    options.fpsNumerator = 25;
    options.fpsDenominator = 2;
    std::istringstream stream(VideoFixture::EncodeTheora(options));
    hxVideoDecoderOgg decoder(&stream);
    // 25 / 2 is exact in a double, so plain equality is enough.
    EXPECT_EQ(decoder.GetFramesPerSecond(), 12.5);
}

// An Ogg file whose only stream is not Theora.
std::string OggWithoutTheora()
{
    ogg_stream_state stream;
    ogg_stream_init(&stream, 7);
    std::string bytes;
    unsigned char header[30] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    ogg_packet packet{};
    packet.packet = header;
    packet.bytes = sizeof header;
    packet.b_o_s = 1;
    // libogg copies the packet's bytes here, which is why the same ogg_packet can be filled again
    // for the second packet.
    ogg_stream_packetin(&stream, &packet);
    unsigned char data[200] = {};
    packet.packet = data;
    packet.bytes = sizeof data;
    packet.b_o_s = 0;
    packet.packetno = 1;
    ogg_stream_packetin(&stream, &packet);
    ogg_page page;
    // Flush rather than pageout, because 230 bytes are too few to fill a page and the rest would
    // stay inside the stream state.
    while (ogg_stream_flush(&stream, &page) != 0)
        VideoFixture::Detail::AppendPage(bytes, page);
    ogg_stream_clear(&stream);
    return bytes;
}

// Takes a plain function pointer, so only lambdas without captures can be passed. The change runs
// after the two-frame default is set and may replace it, as the 4098-wide case does to encode a
// single frame.
std::string TheoraWith(void (*change)(Options&))
{
    Options options;
    options.frames = 2;
    change(options);
    return VideoFixture::EncodeTheora(options);
}

TEST(VideoDecoders, RefuseBadFilesWithTheirMessages)
{
    const std::string ivf = DefaultClip(kVp8);
    const std::string theora = DefaultClip(kTheora);
    std::string version1 = ivf;
    // Byte 4 is the low byte of the little-endian version field, right after the four-letter
    // signature.
    version1[4] = 1;
    std::string wide = VideoFixture::IvfHeader(5000, 48, 30, 0);
    std::string empty = VideoFixture::IvfHeader(0, 48, 30, 0);
    // One past the limit of 4096, to pin the boundary itself.
    const std::string tall = VideoFixture::IvfHeader(64, 4097, 30, 0);
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // An empty message means that the file has to open: Theora accepts the odd height 47 but not
    // the odd width 63. The too-wide Theora case uses 4098 because it is even, so the odd-size
    // rule cannot be what refuses it. A header cut to 31 bytes is one byte short of the full 32.
    const Case cases[] = {
        {"no signature", "RIFF" + ivf.substr(4), "NOT WEBM FILE"},
        {"IVF version 1", version1, "Error: Unrecognized IVF version!"},
        {"IVF header cut short", ivf.substr(0, 31), "NOT WEBM FILE"},
        {"empty file", "", "NOT WEBM FILE"},
        {"IVF wider than 4096", wide, "Unsupported video size."},
        {"IVF without width", empty, "Unsupported video size."},
        {"IVF taller than 4096", tall, "Unsupported video size."},
        {"Ogg without Theora", OggWithoutTheora(), "No Theora stream found in Ogg file"},
        {"Ogg cut inside the headers", theora.substr(0, 200), "End of file reached while searching for Theora headers."},
        {"Theora comment header broken",
         TheoraWith([](Options& o) {
             o.editHeader = [](int index, ogg_packet&, std::vector<unsigned char>& bytes) {
                 // Packet 1 is the comment header. Its byte 0 is the packet type and byte 1 the
                 // first letter of "theora", so this spoils the signature and leaves the type
                 // intact.
                 if (index == 1)
                     bytes[1] = 'X';
             };
         }),
         "Error parsing Theora stream headers; corrupt stream?"},
        {"Theora 63 wide", TheoraWith([](Options& o) { o.width = 63; }),
         "The decoder doesn't support odd picture size or offset."},
        {"Theora odd picture offset", TheoraWith([](Options& o) { o.pictureY = 3; }),
         "The decoder doesn't support odd picture size or offset."},
        {"Theora 47 high", TheoraWith([](Options& o) { o.height = 47; }), ""},
        {"Theora wider than 4096", TheoraWith([](Options& o) { o.width = 4098; o.height = 16; o.frames = 1; }),
         "Unsupported video size."},
        {"Theora 4:2:2", TheoraWith([](Options& o) { o.pixelFormat = TH_PF_422; }), "Unsupported Theora pixel format."},
    };
    Platform::ScopedTraceCapture trace;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpeningError(c.bytes), c.message);
    }
    // The VP8 decoder's refusals are beeps for the player: trace lines here.
    EXPECT_NE(trace.Text().find("hxVideoDecoderWebm: NOT WEBM FILE\n"), std::string::npos);
}

// Decodes as many frames as the file gives, up to 100.
int FramesIn(const std::string& bytes)
{
    std::istringstream stream(bytes);
    hxVideoDecoderWebm decoder(&stream);
    Glim::MemoryImage image(nullptr);
    // 100 is above the 40 frames of the default clip, so the result is limited by the file and not
    // by the request.
    return decoder.DecodeFrames(100, &image, nullptr);
}

// Frames 0 to 9 are good in most of the cases, so a result of 10 means the run stopped exactly at
// the bad frame, without throwing and without losing what came before.
TEST(Vp8Decoder, EndsTheRunAtFramesItCannotTrust)
{
    const std::string ivf = DefaultClip(kVp8);
    const std::string header = ivf.substr(0, 32);
    // Where the data of frame 10 begins and its size.
    size_t offset = 32;
    // Steps over a 12-byte frame header plus its data. The size is little-endian and its low three
    // bytes are enough for these small frames: 2C 01 00 is 300, so the offset grows by 312. The
    // uint8_t casts stop bytes above 0x7F from turning negative.
    for (int frame = 0; frame < 10; ++frame)
        offset += 12 + (uint8_t(ivf[offset]) | uint8_t(ivf[offset + 1]) << 8 | uint8_t(ivf[offset + 2]) << 16);
    const std::string tenFrames = ivf.substr(0, offset);
    // Key frames 4112 pixels across behind a header that says 64 x 48.
    Options wide;
    wide.width = 4112;
    wide.height = 16;
    wide.frames = 2;
    std::string wideKeyFrame = VideoFixture::EncodeIvf(wide);
    // With the small header in front the file opens normally, so the refusal has to come from the
    // size inside the key frame, and not one frame is decoded.
    wideKeyFrame.replace(0, 32, header);
    struct Case {
        const char* name;
        std::string bytes;
        int frames;
    };
    // The size above 16 MB is the limit plus one byte. Behind the empty frame the good frames
    // follow again, yet the run still stops at 10: a bad frame ends it and is not skipped.
    const Case cases[] = {
        {"whole file", ivf, 40},
        {"frame header cut short", tenFrames + ivf.substr(offset, 5), 10},
        {"frame data cut short", ivf.substr(0, offset + 12 + 3), 10},
        {"size of 0xFFFFFFFF", tenFrames + VideoFixture::IvfFrameHeader(0xFFFFFFFFu, 10) + std::string(64, 'x'), 10},
        {"size above 16 MB", tenFrames + VideoFixture::IvfFrameHeader(16u * 1024 * 1024 + 1, 10) + "xyz", 10},
        {"empty frame", tenFrames + VideoFixture::IvfFrameHeader(0, 10) + ivf.substr(offset), 10},
        {"key frame wider than 4096", wideKeyFrame, 0},
        {"frame the decoder refuses", tenFrames + VideoFixture::IvfFrameHeader(2, 10) + "\xff\xff", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FramesIn(c.bytes), c.frames);
    }
}

TEST(Vp8Decoder, KeepsItsLastPictureAcrossARefusedFrame)
{
    const std::string ivf = DefaultClip(kVp8);
    size_t offset = 32;
    for (int frame = 0; frame < 10; ++frame)
        offset += 12 + (uint8_t(ivf[offset]) | uint8_t(ivf[offset + 1]) << 8 | uint8_t(ivf[offset + 2]) << 16);
    // A keyframe start code with nonsense behind it: the decoder starts on
    // it and gives up.
    std::string broken = ivf.substr(0, offset) + VideoFixture::IvfFrameHeader(40, 10) + std::string("\x10\x02\x00\x9d\x01\x2a", 6) +
                         std::string(34, '\x55');
    // The frame header promises 40 bytes, made up of the 6 of the start and 34 of filler. The
    // start is built with an explicit length because it contains a zero byte, at which a plain C
    // string would end.
    std::istringstream stream(broken);
    hxVideoDecoderWebm decoder(&stream);
    Glim::MemoryImage image(nullptr);
    EXPECT_EQ(decoder.DecodeFrames(10, &image, nullptr), 10);
    EXPECT_EQ(decoder.DecodeFrames(1, &image, nullptr), 0);
    // Clearing first shows that frame 9 comes out of the decoder again and is not just left over
    // in the image.
    image.ClearPixels();
    decoder.DecodeFrames(0, &image, nullptr);
    EXPECT_EQ(ShownFrame(image), 9);
}

// The IVF header and the VP8 key frames each carry a size, and here they may disagree. GetWidth
// reports the header's value, while the image must take the size of the decoded picture, whether
// the header claims more or less.
TEST(Vp8Decoder, ConvertsWithThePicturesOwnSize)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int headerWidth;
        int headerHeight;
    };
    const Case cases[] = {
        {"63 wide", 63, 48, 63, 48},
        {"header claims more", 32, 24, 64, 48},
        {"header claims less", 64, 48, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options options;
        options.width = c.width;
        options.height = c.height;
        options.frames = 3;
        std::string bytes = VideoFixture::EncodeIvf(options);
        // Swaps the 32-byte file header only; the frames behind it keep the size they were encoded
        // with.
        bytes.replace(0, 32, VideoFixture::IvfHeader(c.headerWidth, c.headerHeight, 30, 3));
        std::istringstream stream(bytes);
        hxVideoDecoderWebm decoder(&stream);
        EXPECT_EQ(decoder.GetWidth(), c.headerWidth);
        Glim::MemoryImage image(nullptr);
        ASSERT_EQ(decoder.DecodeFrames(3, &image, nullptr), 3);
        EXPECT_EQ(image.mWidth, c.width);
        EXPECT_EQ(image.mHeight, c.height);
        EXPECT_EQ(ShownFrame(image), 2);
        // The last full pair of columns is converted.
        EXPECT_NEAR(LumaOf(PixelAt(image, (c.width & ~1) - 1, c.height - 1)), VideoFixture::FrameLuma(2), 4);
    }
}

// Left half the key green, right half grey; the right half of the luma also
// serves as the alpha of the alpha-at-right mode.
void PaintGreenAndGrey(int, VideoFixture::Planes& planes)
{
    for (int y = 0; y < planes.height; ++y)
        for (int x = 0; x < planes.width; ++x)
            planes.y[static_cast<size_t>(y * planes.width + x)] = x < planes.width / 2 ? 200 : 180;
    // Chroma has half the columns, so its split must fall at half of its own width: at 64 wide,
    // luma changes at column 32 and chroma at column 16, which is the same place.
    for (int y = 0; y < planes.ChromaHeight(); ++y)
        for (int x = 0; x < planes.ChromaWidth(); ++x) {
            const bool green = x < planes.ChromaWidth() / 2;
            planes.u[static_cast<size_t>(y * planes.ChromaWidth() + x)] = green ? 49 : 128;
            planes.v[static_cast<size_t>(y * planes.ChromaWidth() + x)] = green ? 28 : 128;
        }
}

// Uploads one painted frame in each mode and samples alpha near both edges. The samples stay four
// columns from the edges, away from the colour change in the middle, where lossy coding would blur
// the result.
TEST_P(DecoderFormats, UploadsInTheModeTheKeyParametersChoose)
{
    Options options;
    options.frames = 1;
    options.paint = PaintGreenAndGrey;
    const std::string clip = GetParam().encode(options);
    hxVideoKeyParams green;
    green.m_iKeyR = 0;
    green.m_iKeyG = 255;
    green.m_iKeyB = 0;
    green.m_iKeyA = 255;
    green.m_fThreshold = 0.2f;
    hxVideoKeyParams alphaAtRight = green;
    alphaAtRight.m_bAlphaAtRight = true;
    struct Case {
        const char* name;
        hxVideoKeyParams* keyParams;
        int width;
        bool transparencyFlag;
        uint32_t leftAlpha;   // near the left edge
        uint32_t rightAlpha;  // near the right edge
    };
    const Case cases[] = {
        {"plain", nullptr, 64, false, 255, 255},
        {"chroma key", &green, 64, true, 0, 255},
        // Colour from the left half, alpha from the right half's luma 180:
        // (180 - 16) * 255 / 220.
        {"alpha at right", &alphaAtRight, 32, true, 190, 190},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream stream(clip);
        auto decoder = OpenDecoder(stream);
        Glim::MemoryImage image(nullptr);
        ASSERT_EQ(decoder->DecodeFrames(1, &image, c.keyParams), 1);
        // Stops here on a wrong width, since the right-hand sample below is placed by it.
        ASSERT_EQ(image.mWidth, c.width);
        EXPECT_EQ(image.mHeight, 48);
        EXPECT_EQ(image.mHasTransparency, c.transparencyFlag);
        // In the alpha-at-right mode column 4 takes its alpha from column 36 of the frame, which
        // lies in the grey half, so both samples expect 190.
        EXPECT_NEAR(static_cast<int>(PixelAt(image, 4, 24) >> 24), static_cast<int>(c.leftAlpha), 6);
        EXPECT_NEAR(static_cast<int>(PixelAt(image, c.width - 4, 24) >> 24), static_cast<int>(c.rightAlpha), 6);
    }
}

// Three bands of studio-range grey: black, mid-grey and white.
void PaintGreyBands(int, VideoFixture::Planes& planes)
{
    // Column x falls in band x * 3 / width: at 96 wide, columns 0 to 31 are black, 32 to 63 grey
    // and 64 to 95 white.
    const uint8_t bands[3] = {16, 126, 235};
    for (int y = 0; y < planes.height; ++y)
        for (int x = 0; x < planes.width; ++x)
            planes.y[static_cast<size_t>(y * planes.width + x)] = bands[x * 3 / planes.width];
    std::fill(planes.u.begin(), planes.u.end(), uint8_t{128});
    std::fill(planes.v.begin(), planes.v.end(), uint8_t{128});
}

// Both encoders write studio range by default: black, grey and white come
// out as 0, 128 (110 x 255 / 219) and 255 in every channel.
TEST_P(DecoderFormats, StudioRangeGreyShowsBlackGreyAndWhite)
{
    Options options;
    options.width = 96;
    options.height = 32;
    options.frames = 1;
    options.paint = PaintGreyBands;
    std::istringstream stream(GetParam().encode(options));
    auto decoder = OpenDecoder(stream);
    Glim::MemoryImage image(nullptr);
    ASSERT_EQ(decoder->DecodeFrames(1, &image, nullptr), 1);
    const int expected[3] = {0, 128, 255};
    for (int band = 0; band < 3; ++band) {
        SCOPED_TRACE(band);
        // Columns 16, 48 and 80 are the middles of the three bands, far from the edges where
        // neighbouring greys mix.
        const uint32_t pixel = PixelAt(image, 32 * band + 16, 16);
        EXPECT_EQ(pixel >> 24, 255u);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF), expected[band], 2) << "shift " << shift;
    }
}

INSTANTIATE_TEST_SUITE_P(Video, DecoderFormats, testing::Values(kTheora, kVp8), FormatName);

TEST(TheoraDecoder, TakesThePlanesAtThePictureOffset)
{
    Options options;
    options.width = 48;
    options.height = 32;
    // The picture sits inside a larger coded frame: 8 + 48 rounds up to 64 columns and 4 + 32 to
    // 48 rows. The fixture paints everything around it white, luma 235, while frame 2 has luma 26,
    // so a decoder that ignored the offset would show white at the top left corner.
    options.pictureX = 8;
    options.pictureY = 4;
    options.frames = 3;
    const std::string clip = VideoFixture::EncodeTheora(options);
    std::istringstream stream(clip);
    hxVideoDecoderOgg decoder(&stream);
    EXPECT_EQ(decoder.GetWidth(), 48);
    EXPECT_EQ(decoder.GetHeight(), 32);
    EXPECT_EQ(decoder.GetOffsetX(), 8);
    Glim::MemoryImage image(nullptr);
    ASSERT_EQ(decoder.DecodeFrames(3, &image, nullptr), 3);
    ASSERT_EQ(image.mWidth, 48);
    ASSERT_EQ(image.mHeight, 32);
    // Every corner of the picture shows the frame, none the white border.
    for (auto [x, y] : {std::pair{1, 1}, {46, 1}, {1, 30}, {46, 30}}) {
        SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
        EXPECT_NEAR(LumaOf(PixelAt(image, x, y)), VideoFixture::FrameLuma(2), 4);
    }
}

} // namespace

namespace VideoDecoderCases {

// One flat colour; from column `alphaFrom` on, luma 235 (the opaque alpha
// picture of the alpha-at-right mode).
VideoFixture::Painter FlatColour(int alphaFrom)
{
    // alphaFrom is captured by value because the painter is called after this function has
    // returned.
    return [alphaFrom](int, VideoFixture::Planes& planes) {
        for (int y = 0; y < planes.height; ++y)
            for (int x = 0; x < planes.width; ++x)
                planes.y[static_cast<size_t>(y * planes.width + x)] = x < alphaFrom ? 126 : 235;
        std::fill(planes.u.begin(), planes.u.end(), uint8_t{90});
        std::fill(planes.v.begin(), planes.v.end(), uint8_t{170});
    };
}

// An odd-width picture: its last column is written like the rest, in every
// upload mode (VP8 codes odd widths; Theora's alpha-at-right frames give
// odd image widths too).
TEST(VideoDecoders, OddWidthsFillTheLastColumn)
{
    Platform::ScopedTraceCapture quiet;
    hxVideoKeyParams green;
    green.m_iKeyR = 0;
    green.m_iKeyG = 255;
    green.m_iKeyB = 0;
    green.m_iKeyA = 255;
    green.m_fThreshold = 0.2f;
    hxVideoKeyParams alphaAtRight = green;
    alphaAtRight.m_bAlphaAtRight = true;
    struct Case {
        const char* name;
        const Format* format;
        int frameWidth;
        hxVideoKeyParams* keyParams;
    };
    const Case cases[] = {
        {"VP8 plain", &kVp8, 33, nullptr},
        {"VP8 chroma key", &kVp8, 33, &green},
        {"VP8 alpha at right", &kVp8, 66, &alphaAtRight},
        {"Theora alpha at right", &kTheora, 66, &alphaAtRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool alphaRight = c.keyParams != nullptr && c.keyParams->m_bAlphaAtRight;
        // In the alpha-at-right mode the image is half the frame, so 66 coded columns give the odd
        // width 33. It is also where FlatColour starts its luma of 235; in the other modes it
        // equals the frame width, and the whole picture gets luma 126.
        const int width = alphaRight ? c.frameWidth / 2 : c.frameWidth;
        Options options;
        options.width = c.frameWidth;
        options.height = 16;
        options.frames = 1;
        options.paint = FlatColour(width);
        std::istringstream stream(c.format->encode(options));
        auto decoder = OpenDecoder(stream);
        auto image = Glim::MemoryImage::Create(width, 16);
        // The image already has its final size and a known filling, so a last column that is never
        // written keeps alpha 0x12 and fails the check for 255.
        std::fill(image->GetPixels(), image->GetPixels() + image->PixelCount(), 0x12345678u);
        ASSERT_EQ(decoder->DecodeFrames(1, image.get(), c.keyParams), 1);
        ASSERT_EQ(image->mWidth, width);
        for (int y : {0, 8, 15}) {
            SCOPED_TRACE(y);
            const uint32_t last = PixelAt(*image, width - 1, y);
            // Two columns further in. The colour is flat, so both pixels must agree within coding
            // noise, and no exact RGB value needs to be known.
            const uint32_t inside = PixelAt(*image, width - 3, y);
            EXPECT_NEAR(static_cast<int>(last >> 24), 255, 6);
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(static_cast<int>((last >> shift) & 0xFF), static_cast<int>((inside >> shift) & 0xFF), 4);
        }
    }
}

} // namespace
