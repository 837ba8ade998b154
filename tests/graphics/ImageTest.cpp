// The image base class: empty slots, copies, cell animation records.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "ImageTestSupport.h"
#include "graphics/Image.h"
#include "graphics/codecs/OpenImageFile.h"
#include "graphics/memory/SharedImageHandle.h"
#include "graphics/Transform.h"
#include "support/TempFolder.h"

namespace ImageCases {

using Glim::Color;
using Glim::Image;
using Glim::ImageAnimInfo;
using Glim::Rect;

// Records the fills the base class makes of its outline and span slots.
class FillRecorder : public Image {
public:
    // Only the rect is kept, so expectations cover the geometry and order of the fills but not
    // their colour or last argument.
    void FillRect(const Rect& rect, const Color&, int32_t) override { mFills.push_back(rect); }
    std::vector<Rect> mFills;
};

TEST(ImageBase, TheStaticEmptyImageSwallowsEveryDraw) {
    Image& empty = Image::EmptyImage();
    auto source = GraphicsTest::MakeFilled(2, 2, 0xFFFFFFFF);
    const Rect r(0, 0, 2, 2);
    const Color c = Color::White();
    const Glim::Point points[3] = {{0, 0}, {1, 0}, {0, 1}};
    const Glim::Span span{0, 0, 2};
    const uint8_t coverage[2] = {255, 255};
    const Glim::TriVertexTriangle triangle = {};
    // This is the one draw here that reports a result; the empty image must answer false even for
    // a valid triangle.
    EXPECT_FALSE(empty.TryFillPolygon(points, 3, &r, c, 0, 0, 0, 0));
    empty.FillRect(r, c, 0);
    empty.DrawRect(r, c, 0);
    empty.ClearRect(r);
    empty.DrawLine(0, 0, 1, 1, c, 0);
    empty.DrawLineAntialiased(0, 0, 1, 1, c, 0);
    empty.FillSpans(&span, 1, c, 0);
    empty.FillSpansWithCoverage(&span, 1, c, 0, coverage, 0, 0, 2, 0);
    empty.DrawImage(source.get(), 0, 0, r, c, 0);
    empty.DrawImageAtFloat(source.get(), 0, 0, r, r, c, 0);
    empty.DrawImageRotated(source.get(), 0, 0, r, r, c, 0, 1, 0, 0);
    empty.DrawImageStretched(source.get(), r, r, r, c, 0, false);
    empty.DrawImageTransformed(source.get(), 0, 0, Glim::Matrix3(), r, c, 0, r, false);
    empty.DrawTexturedTriangles(source.get(), &triangle, 1, r, c, 0, 0, 0, false);
    empty.DrawImageMirrored(source.get(), 0, 0, r, c, 0);
    empty.DrawImageStretchedMirrored(source.get(), r, r, r, c, 0, false);
    // EmptyImage hands out a reference to a shared object, so a draw that changed its size would
    // be seen by later users too.
    EXPECT_EQ(empty.mWidth, 0);
    EXPECT_EQ(empty.mHeight, 0);
    // The draws above that take a source must not mark it as drawn either.
    EXPECT_FALSE(source->mDrawn);
}

TEST(ImageBase, OutlinesAndSpansBecomeFills) {
    FillRecorder image;
    image.DrawRect(Rect(1, 2, 4, 3), Color(), 0);
    // The order is top, bottom, left, right. The outline spans width + 1 by height + 1 pixels: the
    // top is 5 wide for width 4, and the bottom lies at y = 2 + 3 = 5. The sides start one row
    // down with height 3 - 1 = 2, so no corner pixel is filled twice.
    EXPECT_EQ(image.mFills, (std::vector<Rect>{Rect(1, 2, 5, 1), Rect(1, 5, 5, 1), Rect(1, 3, 1, 2), Rect(5, 3, 1, 2)}));

    // Width and height 0: the single pixel twice, two fills of height -1.
    image.mFills.clear();
    image.DrawRect(Rect(7, 8, 0, 0), Color(), 0);
    EXPECT_EQ(image.mFills, (std::vector<Rect>{Rect(7, 8, 1, 1), Rect(7, 8, 1, 1), Rect(7, 9, 1, -1), Rect(7, 9, 1, -1)}));

    image.mFills.clear();
    // A span lists y, then x, then width, so {4, 1, 3} becomes Rect(1, 4, 3, 1). The second span
    // shows that the base class neither clips a negative x nor drops a width of 0; a FillRect
    // override has to cope with both.
    const Glim::Span spans[2] = {{4, 1, 3}, {5, -2, 0}};
    image.FillSpans(spans, 2, Color(), 0);
    EXPECT_EQ(image.mFills, (std::vector<Rect>{Rect(1, 4, 3, 1), Rect(-2, 5, 0, 1)}));
}

TEST(ImageBase, ACopyHasNoPathAndIsNotDrawnButOwnsItsAnimation) {
    Image original;
    original.mFilePath = "IMAGES\\STRIP.PNG";
    original.mDrawn = true;
    original.mWidth = 40;
    original.mHeight = 10;
    original.mNumCols = 4;
    original.mAnimInfo = std::make_unique<ImageAnimInfo>();
    original.mAnimInfo->mFrameMap = {0, 1};
    Image copy(original);
    EXPECT_TRUE(copy.mFilePath.empty());
    EXPECT_FALSE(copy.mDrawn);
    EXPECT_EQ(copy.mWidth, 40);
    EXPECT_EQ(copy.mNumCols, 4);
    ASSERT_NE(copy.mAnimInfo, nullptr);
    // Each image owns its record through a unique_ptr, so the copy needs a separate record with
    // equal contents.
    EXPECT_NE(copy.mAnimInfo.get(), original.mAnimInfo.get());
    EXPECT_EQ(copy.mAnimInfo->mFrameMap, original.mAnimInfo->mFrameMap);

    Image other;
    other.mNumRows = 3;
    other.mAnimInfo = std::make_unique<ImageAnimInfo>();
    // The cell counts travel with the record: mNumCols falls from 4 to 1 because other still has
    // its default, and the old frame map is replaced rather than merged.
    copy.CopyAnimInfo(other);
    EXPECT_EQ(copy.mNumRows, 3);
    EXPECT_EQ(copy.mNumCols, 1);
    EXPECT_TRUE(copy.mAnimInfo->mFrameMap.empty());
}

TEST(ImageAnimation, SetUpBuildsMapsDelaysAndTotals) {
    // The fields up to delays are inputs; map, count, total and delaysAfter are what SetUp must
    // leave behind.
    struct Case {
        const char* name;
        int32_t type;
        int32_t frameDelay;
        int32_t frames;
        int32_t begin;
        int32_t end;
        std::vector<int32_t> delays;
        std::vector<int32_t> map;
        int32_t count;
        int32_t total;
        std::vector<int32_t> delaysAfter;
    };
    // Ping-pong plays forward and back without repeating either end cell, so 4 cells give 2 * 4 -
    // 2 = 6 steps and 6 * 7 = 42 in total. Begin and end delays replace the first and last
    // entries: 10 + 5 + 20 = 35. In the last case the delay list follows the 4 steps, not the 3
    // cells, so the end delay falls on the final return step: 2 + 2 + 2 + 9 = 15.
    const Case cases[] = {
        {"ping-pong of 4", ImageAnimInfo::kPingPong, 7, 4, 0, 0, {}, {0, 1, 2, 3, 2, 1}, 6, 42, {}},
        {"ping-pong of 1 keeps no map", ImageAnimInfo::kPingPong, 7, 1, 0, 0, {}, {}, 1, 7, {}},
        {"begin and end delays", ImageAnimInfo::kLoop, 5, 3, 10, 20, {}, {}, 3, 35, {10, 5, 20}},
        {"delays of 0 or less take the frame delay", ImageAnimInfo::kOnce, 4, 3, 0, 0, {0, -3, 9}, {}, 3, 17,
         {4, 4, 9}},
        {"counts and delays below 1 are raised", ImageAnimInfo::kLoop, 0, -5, 0, 0, {}, {}, 1, 1, {}},
        {"ping-pong with an end delay", ImageAnimInfo::kPingPong, 2, 3, 0, 9, {}, {0, 1, 2, 1}, 4, 15, {2, 2, 2, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageAnimInfo info;
        // Type and delays must be in place before SetUp, which derives the map, the step count and
        // the total from them.
        info.mAnimType = c.type;
        info.mFrameDelay = c.frameDelay;
        info.mPerFrameDelay = c.delays;
        info.SetUp(c.frames, c.begin, c.end);
        EXPECT_EQ(info.mFrameMap, c.map);
        EXPECT_EQ(info.mNumFrames, c.count);
        EXPECT_EQ(info.mTotalAnimTime, c.total);
        EXPECT_EQ(info.mPerFrameDelay, c.delaysAfter);
    }
}

TEST(NativeDisplayFormat, MasksGiveShiftsAndWidths) {
    Glim::NativeDisplay display;
    EXPECT_EQ(display.m_iBitsPerPixel, 0);
    // A shift is the number of zero bits below the mask and a width is the number of set bits:
    // 0x7C00 covers bits 10 to 14, giving shift 10 and width 5.
    display.SetPixelFormat(16, 0x7C00, 0x03E0, 0x001F);
    EXPECT_EQ(display.m_iRedShift, 10);
    EXPECT_EQ(display.m_iRedWidth, 5);
    EXPECT_EQ(display.m_iGreenShift, 5);
    EXPECT_EQ(display.m_iGreenWidth, 5);
    EXPECT_EQ(display.m_iBlueShift, 0);
    EXPECT_EQ(display.m_iBlueWidth, 5);
}

}  // namespace

namespace ImageCases {

// Counts its own destruction.
class TrackedImage : public Glim::Image {
public:
    // The counter is borrowed and written in the destructor, so it must outlive the image.
    explicit TrackedImage(int* deleted) : mDeleted(deleted) {}
    ~TrackedImage() override { ++*mDeleted; }
    int* mDeleted;
};

TEST(SharedImageHandles, ReleasingTheLastUserAsksForAPurge) {
    GraphicsTest::FakeHost host;
    GraphicsTest::ScopedHost scoped(&host);
    Glim::SharedImage record;
    record.mImage = std::make_unique<Image>();
    {
        Glim::SharedImageHandle first;
        first.mSharedImage = &record;
        // The record is attached by hand, bypassing Assign, so the count for first must be set by
        // hand to balance its later release.
        record.mRefCount = 1;
        Glim::SharedImageHandle second;
        second.Assign(first);
        EXPECT_EQ(record.mRefCount, 2);
        EXPECT_EQ(second.GetImage(), record.mImage.get());
        // The count drops to 1, so no purge is requested yet, and the released handle no longer
        // reaches the image.
        second.Release();
        EXPECT_EQ(host.mPurgeRequests, 0);
        EXPECT_EQ(second.GetImage(), nullptr);
    }
    // Leaving the block destroyed both handles. Only first still held the record, so the count
    // ends at 0 with a single purge request; the already released second did not count again.
    EXPECT_EQ(record.mRefCount, 0);
    EXPECT_EQ(host.mPurgeRequests, 1);
}

TEST(SharedImageHandles, OwnImagesAreDeletedOnlyWhenAskedAndNeverShared) {
    int deleted = 0;
    // This image lives on the stack, so a handle that deleted it would be an error; the handle
    // starts with mDeleteImage off.
    TrackedImage kept(&deleted);
    Glim::SharedImage record;
    record.mRefCount = 1;
    Glim::SharedImageHandle handle;
    handle.mSharedImage = &record;
    handle.AssignImage(&kept);
    EXPECT_EQ(handle.GetImage(), &kept);  // the own image wins
    handle.Release();
    EXPECT_EQ(deleted, 0);

    // The flag is set before the assignment and survives it, which makes the handle the owner of
    // the heap image below.
    handle.mDeleteImage = true;
    handle.AssignImage(new TrackedImage(&deleted));
    Glim::SharedImageHandle other;
    // Passing the pointer on would leave two handles referring to one image that the first may
    // delete.
    other.Assign(handle);
    EXPECT_EQ(other.GetImage(), nullptr);  // an own image is not passed on
    handle.Release();
    EXPECT_EQ(deleted, 1);
    // Release does not reset the flag, so it must be cleared before assigning an image that the
    // handle should not delete.
    EXPECT_TRUE(handle.mDeleteImage);
}

TEST(ImageFiles, OpenByRelativeNameOrByFullPathBelowTheProgramFolder) {
    TestSupport::TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "images");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // store starts. Its contents don't matter, because the test only opens files and decodes
    // nothing.
    std::ofstream(folder.Path() / "images" / "Pic.png") << "not really a picture";
    Glim::GroupFileStore::Init(folder.String());
    // The request differs in case from the name on disk and uses a backslash, yet it must still
    // find the file.
    EXPECT_NE(Glim::OpenImageFile("IMAGES\\PIC.PNG"), nullptr);
    // The name is appended directly, so the base folder has to end with a separator.
    EXPECT_NE(Glim::OpenImageFile(Glim::GroupFileStore::GetBaseFolder() + "images\\pic.png"), nullptr);
    EXPECT_EQ(Glim::OpenImageFile("IMAGES\\MISSING.PNG"), nullptr);
    // The store is reached through static calls, so it is shut down here to keep this temporary
    // folder from carrying over into other tests.
    Glim::GroupFileStore::Shutdown();
}

}  // namespace
