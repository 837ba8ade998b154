/*
 * Drives hxVideoController through GetFrame with generated clips whose grey level encodes the
 * frame number, so a test can compare the return code, the reported frame and the picture actually
 * shown. The fixture opens a controller over the bytes of a clip and keeps one image across
 * requests, which is why a refused request still shows the older picture. The cases cover
 * stepping, jumping, going back, finding the end and losing the stream. In these tests 1 means the
 * frame was reached, 0 that more requests are needed, and -1 that it cannot be had.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "engine/video/VideoTestSupport.h"
#include "engine/hxEngine.h"
#include "engine/video/hxVideoController.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/system/Trace.h"

namespace VideoControllerCases {

using namespace VideoTest;
using VideoFixture::Options;

class VideoController : public testing::TestWithParam<Format> {
protected:
    void TearDown() override { hxShutdownEngine(); }

    std::unique_ptr<hxVideoController> Open(const std::string& bytes)
    {
        // With false the controller works from its own copy of the bytes; DecodesFromItsMemoryCopy
        // depends on that.
        return std::make_unique<hxVideoController>(StreamOf(bytes), "clip", false);
    }

    struct Result {
        int rc;
        int out;
        int shown;
    };
    Result Request(hxVideoController& video, int n, hxVideoKeyParams* keyParams = nullptr)
    {
        // -2 is neither a frame number nor the -1 of a refusal, so an output left unwritten shows
        // up.
        int out = -2;
        const int rc = video.GetFrame(n, &m_image, keyParams, &out);
        return {rc, out, ShownFrame(m_image, m_step)};
    }
    // Walks to frame n in requests of one frame each.
    void StepTo(hxVideoController& video, int n)
    {
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        for (int frame = 0; frame <= n; ++frame)
            ASSERT_EQ(Request(video, frame).rc, 1);
    }

    Glim::MemoryImage m_image{nullptr};
    // Must equal the luma step the clip was painted with, or ShownFrame names the wrong frame.
    int m_step = 5;
    Platform::ScopedTraceCapture m_quiet;
};

// Result is a protected member of the fixture, so this free function takes it as auto.
void ExpectResult(const char* what, const auto& result, int rc, int out, int shown)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(result.rc, rc);
    EXPECT_EQ(result.out, out);
    EXPECT_EQ(result.shown, shown);
}

TEST_P(VideoController, FirstRequestRebuildsOnceAndShowsFrameZero)
{
    Platform::ScopedTraceCapture trace;
    auto video = Open(DefaultClip(GetParam()));
    EXPECT_EQ(video->GetWidth(), 64);
    EXPECT_EQ(video->GetHeight(), 48);
    EXPECT_EQ(video->GetDataSize(), static_cast<int64_t>(DefaultClip(GetParam()).size()));
    EXPECT_EQ(video->GetEndFrame(), -1);
    ExpectResult("frame 0", Request(*video, 0), 1, 0, 0);
    EXPECT_NE(trace.Text().find("recreate [clip]: cur frame = -1, req frame = 0\n"), std::string::npos);
}

TEST_P(VideoController, JumpsAheadTenFramesPerRequest)
{
    Platform::ScopedTraceCapture trace;
    auto video = Open(DefaultClip(GetParam()));
    Request(*video, 0);
    // One request moves at most ten frames, so 25 is reached as 0, 10, 20, 25, with rc 0 until the
    // goal is shown.
    ExpectResult("first", Request(*video, 25), 0, 10, 10);
    EXPECT_NE(trace.Text().find("[clip] ogg skip = 25, goal_frame = 25, cur_frame = 0\n"), std::string::npos);
    ExpectResult("second", Request(*video, 25), 0, 20, 20);
    ExpectResult("third", Request(*video, 25), 1, 25, 25);
}

TEST_P(VideoController, EditorModeJumpsInOneRequest)
{
    hxInitEngine(nullptr, true);
    auto video = Open(DefaultClip(GetParam()));
    Request(*video, 0);
    ExpectResult("one step", Request(*video, 25), 1, 25, 25);
}

TEST_P(VideoController, GoingBackRebuildsAndDecodesFromTheStart)
{
    // 60 frames: brightness 3 apart.
    Options options;
    // Step 3 keeps frame 59 at 16 + 3 * 59 = 193; step 5 would give 311, which does not fit a
    // byte.
    options.frames = 60;
    m_step = 3;
    options.paint = [](int frame, VideoFixture::Planes& planes) {
        VideoFixture::PaintGrey(0, planes);
        std::fill(planes.y.begin(), planes.y.end(), VideoFixture::FrameLuma(frame, 3));
    };
    auto video = Open(GetParam().encode(options));
    hxInitEngine(nullptr, true);
    ExpectResult("forward", Request(*video, 50), 1, 50, 50);
    // Opened after the forward request, so the log must begin with the rebuild line; rfind from
    // position 0 is a starts-with test.
    Platform::ScopedTraceCapture trace;
    ExpectResult("back", Request(*video, 3), 1, 3, 3);
    EXPECT_EQ(trace.Text().rfind("recreate [clip]: cur frame = 50, req frame = 3\n", 0), 0u);
    EXPECT_EQ(video->GetDecoder()->GetCurrentFrame(), 3);
}

TEST_P(VideoController, FindsTheEndOneFrameAtATime)
{
    auto video = Open(DefaultClip(GetParam()));
    StepTo(*video, 39);
    // The failed step reports the last real frame, 39, and fixes the end at 40. From then on
    // requests at or past the end give -1 and leave the image alone.
    ExpectResult("frame 40", Request(*video, 40), -1, 39, 39);
    EXPECT_EQ(video->GetEndFrame(), 40);
    ExpectResult("frame 40 again", Request(*video, 40), -1, -1, 39);
    ExpectResult("frame 100", Request(*video, 100), -1, -1, 39);
    ExpectResult("frame 39", Request(*video, 39), 1, 39, 39);
}

TEST_P(VideoController, FindsTheEndInAJump)
{
    auto video = Open(DefaultClip(GetParam()));
    StepTo(*video, 35);
    // Four frames are left of the ten asked for: the end is 40, not 45 + 4.
    ExpectResult("frame 45", Request(*video, 45), -1, 39, 39);
    // Stepping stopped at 35 and four more frames decode, 36 to 39, so the end is 35 + 4 + 1 = 40.
    EXPECT_EQ(video->GetEndFrame(), 40);
    ExpectResult("frame 40", Request(*video, 40), -1, -1, 39);
}

TEST_P(VideoController, UploadsTheSameFrameAgain)
{
    auto video = Open(DefaultClip(GetParam()));
    StepTo(*video, 5);
    // With the pixels cleared, a shown frame 5 can only come from a new upload.
    m_image.ClearPixels();
    ExpectResult("plain", Request(*video, 5), 1, 5, 5);
    EXPECT_FALSE(m_image.mHasTransparency);
    hxVideoKeyParams keyParams;
    ExpectResult("keyed", Request(*video, 5, &keyParams), 1, 5, 5);
    EXPECT_TRUE(m_image.mHasTransparency);
    EXPECT_EQ(video->GetDecoder()->GetCurrentFrame(), 5);
}

TEST_P(VideoController, DecodesFromItsMemoryCopy)
{
    // Declared before the controller and so destroyed after it, because the stream goes on reading
    // this string.
    std::string bytes = DefaultClip(GetParam());
    auto video = std::make_unique<hxVideoController>(std::make_unique<SharedBytesStream>(bytes), "clip", false);
    StepTo(*video, 5);
    // The file changes under the controller: the copy taken at the start
    // still serves the rebuild.
    bytes.assign(bytes.size(), 'x');
    ExpectResult("back to 2", Request(*video, 2), 1, 2, 2);
}

TEST_P(VideoController, EndsTheVideoWhenTheStreamFailsOnReopen)
{
    std::string bytes = DefaultClip(GetParam());
    // The store's own memory: read in place, no copy.
    auto video = std::make_unique<hxVideoController>(std::make_unique<SharedBytesStream>(bytes), "clip", true);
    StepTo(*video, 5);
    bytes.assign(bytes.size(), 'x');
    ExpectResult("back to 2", Request(*video, 2), -1, -1, 5);
    EXPECT_EQ(video->GetDecoder(), nullptr);
    // An end of 0 puts every frame number past the end, so later requests are refused without a
    // decoder while the image keeps frame 5.
    EXPECT_EQ(video->GetEndFrame(), 0);
    ExpectResult("again", Request(*video, 2), -1, -1, 5);
    ExpectResult("ahead", Request(*video, 9), -1, -1, 5);
}

INSTANTIATE_TEST_SUITE_P(Video, VideoController, testing::Values(kTheora, kVp8), FormatName);

TEST(VideoControllerEmpty, EndsAtFrameZero)
{
    int out = -2;
    Glim::MemoryImage image(nullptr);
    Options options;
    options.frames = 0;
    hxVideoController video(StreamOf(VideoFixture::EncodeIvf(options)), "clip", false);
    EXPECT_EQ(video.GetFrame(0, &image, nullptr, &out), -1);
    EXPECT_EQ(out, -1);
    EXPECT_EQ(video.GetEndFrame(), 0);
    EXPECT_EQ(image.mWidth, 0);
}

TEST(VideoControllerOpening, PassesTheDecodersMessageOn)
{
    struct Case {
        const char* name;
        std::unique_ptr<std::istream> stream;
        const char* message;
    };
    // Not const, because each stream is moved out into its controller.
    Case cases[] = {
        {"no stream", nullptr, "No input data stream attached to video controller."},
        {"neither Ogg nor IVF", StreamOf("GIF89a and so on, long enough for a header"), "NOT WEBM FILE"},
        {"Ogg without headers", StreamOf("OggS"), "No Theora stream found in Ogg file"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            hxVideoController video(std::move(c.stream), "clip", false);
            ADD_FAILURE() << "opened";
        } catch (const hxVideoError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

} // namespace
