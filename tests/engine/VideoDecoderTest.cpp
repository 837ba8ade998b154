/*
 * Opens encoded clips from memory and checks what the video decoders report and which frame ends
 * up in the target image. OpenDecoder picks the decoder from the first bytes of the stream, and
 * the tests then drive it through DecodeFrames, which moves forward by a count and uploads the
 * last frame reached. The stream is passed by address, so each test keeps it alive beside its
 * decoder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "VideoTestSupport.h"
#include "engine/hxVideoController.h"
#include "engine/hxVideoDecoderOgg.h"
#include "engine/hxVideoDecoderWebm.h"
#include "graphics/MemoryImage.h"
#include "platform/Trace.h"

namespace {

using namespace VideoTest;
using VideoFixture::Options;

// Anything that does not begin with "OggS" goes to the WebM decoder, including a stream shorter
// than four bytes.
std::unique_ptr<hxVideoDecoder> OpenDecoder(std::istream& stream)
{
    char magic[4] = {};
    stream.read(magic, 4);
    const bool ogg = stream.gcount() == 4 && std::memcmp(magic, "OggS", 4) == 0;
    // A short read leaves the stream in a failed state in which seekg does nothing, so the state
    // is cleared first. The rewind lets the decoder read the magic bytes again.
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

// The parameter is the clip's format, so each test body runs once for Theora and once for VP8.
class DecoderFormats : public testing::TestWithParam<Format> {};

TEST_P(DecoderFormats, DecodesRunsAndUploadsTheLastFrame)
{
    std::istringstream stream(DefaultClip(GetParam()));
    auto decoder = OpenDecoder(stream);
    EXPECT_EQ(decoder->GetWidth(), 64);
    EXPECT_EQ(decoder->GetHeight(), 48);
    // The current frame is -1 until something is decoded, so the first decoded frame becomes frame
    // 0.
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

    // The count is relative to the current frame: 36 more after frame 0 lead to frame 36. Three
    // remain after that, 37 to 39, so asking for 5 returns 3.
    EXPECT_EQ(decoder->DecodeFrames(36, &image, nullptr), 36);
    EXPECT_EQ(ShownFrame(image), 36);
    // Near the end a run comes back short with the last frame in the image.
    EXPECT_EQ(decoder->DecodeFrames(5, &image, nullptr), 3);
    EXPECT_EQ(decoder->GetCurrentFrame(), 39);
    EXPECT_EQ(ShownFrame(image), 39);
    EXPECT_EQ(decoder->DecodeFrames(1, &image, nullptr), 0);

    // Count 0 uploads the current frame again.
    image.ClearPixels();
    // The pixels were cleared just before, so frame 39 can only be back because of this call. The
    // return value stays 0 because nothing new was decoded.
    EXPECT_EQ(decoder->DecodeFrames(0, &image, nullptr), 0);
    EXPECT_EQ(ShownFrame(image), 39);
    EXPECT_EQ(PixelAt(image, 0, 0) >> 24, 0xFFu);
}

INSTANTIATE_TEST_SUITE_P(Video, DecoderFormats, testing::Values(kTheora, kVp8), FormatName);

// The picture is a 48 by 32 window placed at (8, 4) inside a larger coded frame. Reading the
// planes from the frame's origin would bring the border into the image's top left corner.
TEST(TheoraDecoder, TakesThePlanesAtThePictureOffset)
{
    Options options;
    options.width = 48;
    options.height = 32;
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
        // The frame is grey, so one colour channel stands for its luma. The tolerance of 4 leaves
        // room for lossy coding and colour conversion.
        const int luma = static_cast<int>((PixelAt(image, x, y) >> 16) & 0xFF);
        EXPECT_NEAR(luma, VideoFixture::FrameLuma(2), 4);
    }
}

} // namespace
