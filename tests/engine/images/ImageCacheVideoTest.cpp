// Video textures of the image cache: opening through the file store, the
// frame rules and the incomplete-request count, on a fake controller.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/images/ImageCacheTestSupport.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace ImageCacheTest {
namespace ImageCacheVideoCases {

// Puts real files in a temporary folder behind the file store, so that a video's name is resolved
// and its bytes are read through the store, while the decoding stays with FakeVideo.
class ImageCacheVideo : public CacheFixture {
protected:
    void SetUp() override
    {
        CacheFixture::SetUp();
        m_folder.Write("Video/Intro.ogg", "ogg bytes");
        m_folder.Write("Video/Logo.ivf", "ivf bytes");
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
    }
    void TearDown() override
    {
        // The base class destroys the cache, and with it the videos, before the store they were
        // opened from is shut down.
        CacheFixture::TearDown();
        Glim::GroupFileStore::Shutdown();
    }

    // The video made last among those still alive, as a FakeVideo takes itself off the list when
    // destroyed. Frames() uses the result unchecked, so a video must have been opened first.
    FakeVideo* Video() { return FakeVideo::made.empty() ? nullptr : FakeVideo::made.back(); }
    std::vector<int> Frames()
    {
        std::vector<int> frames;
        for (const FakeVideo::Call& call : Video()->calls)
            frames.push_back(call.frame);
        return frames;
    }
    // One pixel speaks for the whole picture, because each upload fills it with a single colour:
    // 0xFF000000 plus the frame number.
    uint32_t Pixel(Glim::DDImage* image) { return image->GetPixels()[0]; }

    TestSupport::TempFolder m_folder;
};

TEST_F(ImageCacheVideo, OpensThroughTheStoreAndStartsOpaqueWhite)
{
    // The factory copies these settings when it makes a video, so they must be set before the
    // lookup that opens it.
    FakeVideo::next.width = 24;
    FakeVideo::next.height = 10;
    Glim::DDImage* image = m_cache->GetImage("VIDEO\\intro.OGG");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(FakeVideo::lastBytes, "ogg bytes");
    EXPECT_EQ(FakeVideo::lastName, "VIDEO\\intro.OGG");
    EXPECT_FALSE(FakeVideo::lastInMemory);
    EXPECT_EQ(image->mWidth, 24);
    EXPECT_EQ(image->mHeight, 10);
    EXPECT_EQ(Pixel(image), 0xFFFFFFFFu);
    EXPECT_FALSE(image->mHasTransparency);
    // A lookup that names no frame opens the video without decoding, which is why the image is
    // still white.
    EXPECT_TRUE(Video()->calls.empty());

    Glim::HitMask* mask = m_cache->GetHitMask("video\\intro.ogg");
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->mWidth, 24);
    EXPECT_EQ(mask->mHeight, 10);
    EXPECT_EQ(m_cache->GetVideo("video\\INTRO.ogg"), Video());
    // The full name is found in any letter case, but a video is not found without its extension.
    EXPECT_EQ(m_cache->GetVideo("video\\intro"), nullptr);
    // 1920 bytes of pixels, 30 of mask and the 1000 the fake reports as its own data.
    EXPECT_EQ(m_cache->GetMemoryBytes(), 24 * 10 * 8 + 24 * 10 / 8 + 1000);
}

// The store holds Logo.ivf but no Logo.ogg. The entry is kept under the name asked for, not under
// that of the file it came from.
TEST_F(ImageCacheVideo, OggNameFallsBackToTheIvfCopy)
{
    ASSERT_NE(m_cache->GetImage("video\\logo.ogg"), nullptr);
    EXPECT_EQ(FakeVideo::lastBytes, "ivf bytes");
    EXPECT_TRUE(m_cache->IsCached("video\\logo.ogg"));
}

// However opening fails, the result is a null image and no entry. That is also why one name can
// serve several cases: each lookup starts anew.
TEST_F(ImageCacheVideo, UnplayableVideosCountAsMissing)
{
    struct Case {
        const char* label;
        const char* name;
        FakeVideo::Settings settings;
    };
    FakeVideo::Settings throwing;
    throwing.throwOnCreate = true;
    FakeVideo::Settings empty;
    empty.width = 0;
    empty.height = 0;
    FakeVideo::Settings huge;
    huge.width = 100000;
    huge.height = 2;
    const Case cases[] = {
        { "not in the store", "video\\absent.ogg", {} },
        { "the decoder throws", "video\\intro.ogg", throwing },
        { "no frame size", "video\\intro.ogg", empty },
        { "a size no image may have", "video\\intro.ogg", huge },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeVideo::next = c.settings;
        EXPECT_EQ(m_cache->GetImage(c.name, 0), nullptr);
        EXPECT_FALSE(m_cache->IsCached(c.name));
        // In the last two cases a video is made and then rejected; an empty list shows that it was
        // destroyed as well.
        EXPECT_TRUE(FakeVideo::made.empty());
    }
    hxSetVideoFactory(nullptr);
    // Back to playable settings, so that the missing factory is the only thing left to fail.
    FakeVideo::next = {};
    EXPECT_EQ(m_cache->GetImage("video\\intro.ogg"), nullptr);
}

// The file has 400 frames but its end is known to be 300, so 500 becomes 299, the last frame
// before the end, while 295 passes unchanged. The recorded calls hold the frame requested, not the
// one reached.
TEST_F(ImageCacheVideo, FrameIsClampedBelowAKnownEnd)
{
    FakeVideo::next.frameCount = 400;
    FakeVideo::next.endFrame = 300;
    ASSERT_NE(m_cache->GetImage("video\\intro.ogg", 295), nullptr);
    m_cache->GetImage("video\\intro.ogg", 500);
    EXPECT_EQ(Frames(), (std::vector<int> { 295, 299 }));
}

// A request reaches the controller only if the frame or the key differs from what the image
// already shows. Dropping the key counts as a change too, or a plain request would be given the
// keyed picture.
TEST_F(ImageCacheVideo, SameFrameAndKeyDecodeNothingAndANewKeyUploadsAgain)
{
    Glim::DDImage* image = m_cache->GetImage("video\\intro.ogg", 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixel(image), 0xFF000000u);
    m_cache->GetImage("video\\intro.ogg", 0);
    m_cache->GetImage("video\\intro.ogg");   // no frame asked for
    EXPECT_EQ(Video()->calls.size(), 1u);

    hxVideoKeyParams key;
    m_cache->GetImage("video\\intro.ogg", 0, &key);   // keyed upload of an unkeyed frame
    m_cache->GetImage("video\\intro.ogg", 0, &key);
    hxVideoKeyParams same = key;
    same.m_bAlphaAtRight = true;   // not compared
    m_cache->GetImage("video\\intro.ogg", 0, &same);
    EXPECT_EQ(Video()->calls.size(), 2u);

    hxVideoKeyParams green = key;
    green.m_iKeyG = 255;
    m_cache->GetImage("video\\intro.ogg", 0, &green);
    m_cache->GetImage("video\\intro.ogg", 0, &green);
    EXPECT_EQ(Video()->calls.size(), 3u);
    m_cache->GetImage("video\\intro.ogg", 0);   // keyed image, plain request
    EXPECT_EQ(Video()->calls.size(), 4u);
    EXPECT_FALSE(Video()->calls.back().keyed);

    // The pointer from the first lookup shows the new frame: uploads go into the same image, so
    // callers may keep it for as long as the entry lives.
    m_cache->GetImage("video\\intro.ogg", 1);
    EXPECT_EQ(Pixel(image), 0xFF000001u);
    EXPECT_EQ(Frames(), (std::vector<int> { 0, 0, 0, 0, 1 }));
    EXPECT_EQ(m_cache->GetIncompleteRequestCount(), 0);
}

// A request counts as incomplete when the controller stops short of the frame because of its
// limit, or has no frame at all to show. Running into the end with a last frame in hand does not
// count.
TEST_F(ImageCacheVideo, IncompleteRequestsAreCounted)
{
    // 40 frames; a request decodes at most 10.
    ASSERT_NE(m_cache->GetImage("video\\intro.ogg", 25), nullptr);   // to 9
    EXPECT_EQ(m_cache->GetIncompleteRequestCount(), 1);
    m_cache->GetImage("video\\intro.ogg", 25);   // to 19
    m_cache->GetImage("video\\intro.ogg", 25);   // 25
    EXPECT_EQ(m_cache->GetIncompleteRequestCount(), 2);
    m_cache->GetImage("video\\intro.ogg", 25);   // nothing to do
    EXPECT_EQ(Frames(), (std::vector<int> { 25, 25, 25 }));

    for (int frame = 26; frame <= 40; ++frame)
        m_cache->GetImage("video\\intro.ogg", frame);   // 40 runs past the end: last frame 39
    EXPECT_EQ(Video()->GetEndFrame(), 40);
    EXPECT_EQ(m_cache->GetIncompleteRequestCount(), 2);
    // The end became known through the request for 40, so 45 is now clamped without a call and 40
    // stays the last one recorded.
    m_cache->GetImage("video\\intro.ogg", 45);   // clamped to 39, already there
    EXPECT_EQ(Frames().back(), 40);
    EXPECT_EQ(m_cache->GetIncompleteRequestCount(), 2);

    // A video that ends before its first frame: nothing decoded, out -1.
    FakeVideo::next.frameCount = 0;
    // The fake returns -1 here just as it did at frame 40, but with -1 instead of 39 as the frame
    // reached, and this time the count goes up.
    ASSERT_NE(m_cache->GetImage("video\\logo.ivf", 3), nullptr);
    EXPECT_EQ(m_cache->GetIncompleteRequestCount(), 3);
}

// The key alone, with no frame asked for, sets the flag before anything is decoded. The first real
// frame still needs its one call, and the repeat needs none.
TEST_F(ImageCacheVideo, KeyGivenAtCreationMarksTheImageTransparent)
{
    hxVideoKeyParams key;
    Glim::DDImage* image = m_cache->GetImage("video\\intro.ogg", -1, &key);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->mHasTransparency);
    m_cache->GetImage("video\\intro.ogg", 0, &key);
    m_cache->GetImage("video\\intro.ogg", 0, &key);
    EXPECT_EQ(Video()->calls.size(), 1u);
}

} // namespace
} // namespace ImageCacheTest
