/*
 * Checks what a drawing context does with each request before it reaches its destination:
 * translating, scaling, clipping, choosing which image method to call, and splitting text into
 * coloured pieces and lines. Two kinds of destination are used. A recording image keeps a log of
 * calls, so tests can see the exact rectangles and colours passed on; a real memory image lets
 * them compare finished pixels. Text tests add a fake font with characters of fixed width, which
 * makes positions and heights simple sums. State lives in the context's public fields, so the
 * order of setting a field and calling a method matters, above all for translation and clip.
 */
#include "graphics/Graphics.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "graphics/fonts/Font.h"
#include "graphics/Image.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/Transform.h"

namespace Glim {
namespace GraphicsCases {

// An image that records which slot the context called and with what.
struct SlotCall {
    // The recorder fills the first six fields, down to the draw mode, by position inside braces.
    // Reordering them, or putting a new one between them, would change what those lists mean. The
    // fields after them are set by name.
    std::string mSlot;
    Rect mDest;  // rectangle slots; x, y in mDest.mX/mY for positioned slots
    Rect mSrc;
    Rect mClip;
    Color mColor;
    int32_t mDrawMode = 0;
    double mX1 = 0, mY1 = 0, mX2 = 0, mY2 = 0;  // lines; float positions in mX1, mY1
    double mAngle = 0;
    float mCenterX = 0, mCenterY = 0;
    // Holds "fast" for the two stretched slots and "smooth" for the transformed one; the other
    // slots leave it false.
    bool mFlag = false;
};

// Draws nothing: each override appends one entry to mCalls, so the list's size is the number of
// calls and its order is the order of drawing. The source image's pointer is not kept, so a test
// can tell which part was drawn but not from which image.
class RecordingImage : public Image {
public:
    RecordingImage(int32_t width, int32_t height) {
        // There are no pixels behind these numbers, but the context takes its first clip from
        // them, so they decide what is cut off.
        mWidth = width;
        mHeight = height;
    }

    void FillRect(const Rect& rect, const Color& color, int32_t mode) override {
        mCalls.push_back({"FillRect", rect, {}, {}, color, mode});
    }
    void DrawRect(const Rect& rect, const Color& color, int32_t mode) override {
        mCalls.push_back({"DrawRect", rect, {}, {}, color, mode});
    }
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int32_t mode) override {
        SlotCall call{"DrawLine", {}, {}, {}, color, mode};
        call.mX1 = x1;
        call.mY1 = y1;
        call.mX2 = x2;
        call.mY2 = y2;
        mCalls.push_back(call);
    }
    void DrawImage(Image*, int32_t x, int32_t y, const Rect& src, const Color& color, int32_t mode) override {
        // An unscaled draw has no destination size of its own, so the source's size is used. Tests
        // can then compare one whole rectangle and see position and cut together.
        mCalls.push_back({"DrawImage", Rect(x, y, src.mWidth, src.mHeight), src, {}, color, mode});
    }
    void DrawImageMirrored(Image*, int32_t x, int32_t y, const Rect& src, const Color& color,
                           int32_t mode) override {
        mCalls.push_back({"DrawImageMirrored", Rect(x, y, src.mWidth, src.mHeight), src, {}, color, mode});
    }
    void DrawImageStretched(Image*, const Rect& dest, const Rect& src, const Rect& clip, const Color& color,
                            int32_t mode, bool fast) override {
        SlotCall call{"DrawImageStretched", dest, src, clip, color, mode};
        call.mFlag = fast;
        mCalls.push_back(call);
    }
    void DrawImageStretchedMirrored(Image*, const Rect& dest, const Rect& src, const Rect& clip,
                                    const Color& color, int32_t mode, bool fast) override {
        SlotCall call{"DrawImageStretchedMirrored", dest, src, clip, color, mode};
        call.mFlag = fast;
        mCalls.push_back(call);
    }
    void DrawImageAtFloat(Image*, float x, float y, const Rect& src, const Rect& clip, const Color& color,
                          int32_t mode) override {
        SlotCall call{"DrawImageAtFloat", {}, src, clip, color, mode};
        call.mX1 = x;
        call.mY1 = y;
        mCalls.push_back(call);
    }
    void DrawImageRotated(Image*, float x, float y, const Rect& src, const Rect& clip, const Color& color,
                          int32_t mode, double angle, float centerX, float centerY) override {
        SlotCall call{"DrawImageRotated", {}, src, clip, color, mode};
        call.mX1 = x;
        call.mY1 = y;
        call.mAngle = angle;
        call.mCenterX = centerX;
        call.mCenterY = centerY;
        mCalls.push_back(call);
    }
    void DrawImageTransformed(Image*, float x, float y, const Matrix3& matrix, const Rect& clip,
                              const Color& color, int32_t mode, const Rect& src, bool smooth) override {
        SlotCall call{"DrawImageTransformed", {}, src, clip, color, mode};
        call.mX1 = x;
        call.mY1 = y;
        call.mFlag = smooth;
        mCalls.push_back(call);
        // Just the latest matrix is kept, outside the list, so a test that reads it should make a
        // single transformed draw.
        mMatrix = matrix;
    }

    std::vector<SlotCall> mCalls;
    Matrix3 mMatrix;
};

// A picture whose every pixel names its own position: opaque, red = x, green = y.
std::unique_ptr<MemoryImage> CoordinateImage(int32_t width, int32_t height) {
    // The cast comes before the multiplication, so the product is computed as size_t and not in 32
    // bits.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // The pixel at (3, 2) becomes 0xFF030200. Both coordinates must stay below 256: a
            // larger x would run into the alpha byte and a larger y into red, and positions would
            // no longer be told apart.
            pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | (uint32_t(x) << 16) | (uint32_t(y) << 8);
        }
    }
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->CopyPixelsFrom(pixels.data(), width, height, true);
    return image;
}

std::unique_ptr<MemoryImage> FilledImage(int32_t width, int32_t height, uint32_t pixel) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, pixel);
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->CopyPixelsFrom(pixels.data(), width, height, true);
    return image;
}

// Rows lie one after another without padding, so (3, 2) in an image 8 wide is index 19. Nothing
// checks the range; callers keep x and y inside the image.
uint32_t PixelAt(MemoryImage& image, int32_t x, int32_t y) {
    return image.GetPixels()[static_cast<size_t>(y) * image.mWidth + x];
}

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// ---------------------------------------------------------------- state

TEST(GraphicsState, NewContextCoversItsDestinationWithDefaults) {
    RecordingImage image(40, 30);
    Graphics g(&image);
    EXPECT_EQ(g.mDestImage, &image);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 40, 30));
    EXPECT_EQ(g.mColor, Color(0, 0, 0, 255));
    EXPECT_EQ(g.mFont, nullptr);
    EXPECT_EQ(g.mDrawMode, 0);
    EXPECT_TRUE(g.mWriteColoredString);
    EXPECT_FALSE(g.mColorizeImages || g.mFastStretch || g.mLinearBlend || g.mIs3D);
    EXPECT_EQ(g.mScaleX, 1.0f);
    EXPECT_EQ(g.mScaleY, 1.0f);

    // A null destination is replaced by the shared empty image, so drawing code has an object to
    // call. Its size gives a clip of 0 x 0.
    Graphics detached(nullptr);
    EXPECT_EQ(detached.mDestImage, &Image::EmptyImage());
    EXPECT_EQ(detached.mClipRect, Rect(0, 0, 0, 0));
    // The colour is opaque, so the fill is not dropped for its alpha; it goes on to meet the empty
    // clip and destination.
    detached.mColor = Color(1, 2, 3, 255);
    detached.FillRect(0, 0, 10, 10);  // discarded, must not fail
}

TEST(GraphicsState, RestoreBringsBackEverySavedFieldAndNests) {
    RecordingImage image(40, 30);
    RecordingImage other(5, 5);
    Graphics g(&image);
    // This first save holds the untouched defaults. The fields are then changed and saved again,
    // so the two levels differ and each restore can be matched to its own level.
    g.SaveState();
    g.mDestImage = &other;
    g.mTransX = 3.5f;
    g.mScaleY = 2;
    g.mClipRect = Rect(1, 2, 3, 4);
    g.mColor = Color(9, 8, 7, 6);
    g.mDrawMode = 1;
    g.mColorizeImages = g.mFastStretch = g.mLinearBlend = g.mIs3D = true;
    g.mWriteColoredString = false;
    g.SaveState();
    // Changed above the second save, so the first restore must bring back (9, 8, 7, 6). Falling
    // straight to the bottom level would show (0, 0, 0, 255) instead.
    g.mColor = Color(1, 1, 1, 1);
    EXPECT_EQ(g.GetStateDepth(), 2u);

    g.RestoreState();
    EXPECT_EQ(g.mColor, Color(9, 8, 7, 6));
    EXPECT_EQ(g.mDestImage, &other);
    g.RestoreState();
    EXPECT_EQ(g.mDestImage, &image);
    EXPECT_EQ(g.mTransX, 0.0f);
    EXPECT_EQ(g.mScaleY, 1.0f);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 40, 30));
    EXPECT_EQ(g.mColor, Color(0, 0, 0, 255));
    EXPECT_EQ(g.mDrawMode, 0);
    EXPECT_FALSE(g.mColorizeImages || g.mFastStretch || g.mLinearBlend || g.mIs3D);
    EXPECT_TRUE(g.mWriteColoredString);

    g.mColor = Color(5, 5, 5, 5);
    g.RestoreState();  // nothing saved: nothing changes
    EXPECT_EQ(g.mColor, Color(5, 5, 5, 5));
}

TEST(GraphicsState, SaverRestoresOnScopeExit) {
    RecordingImage image(40, 30);
    Graphics g(&image);
    {
        GraphicsStateSaver outer(g);
        g.ClipRect(5, 5, 10, 10);
        {
            GraphicsStateSaver inner(g);
            g.mTransX = 7;
            // With the shift of 7 this asks for (7, 0, 1, 1), which lies above the outer clip's
            // first row, 5, so the clip becomes empty. ClipRect intersects and so cannot widen the
            // clip again; the saver's destructor has to bring it back.
            g.ClipRect(0, 0, 1, 1);
        }
        EXPECT_EQ(g.mTransX, 0.0f);
        EXPECT_EQ(g.mClipRect, Rect(5, 5, 10, 10));
    }
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 40, 30));
    EXPECT_EQ(g.GetStateDepth(), 0u);
}

TEST(GraphicsState, CopiesTakeTheStateButNotTheStack) {
    RecordingImage image(40, 30);
    Graphics g(&image);
    g.mColor = Color(10, 20, 30, 40);
    // Puts one entry on the original's stack. Without it a depth of 0 in the copies would prove
    // nothing.
    g.SaveState();
    g.mTransX = 4;
    // Elements of an initializer list are const, so the unique_ptrs can be used through a
    // reference but not moved out. The contexts they point to can still be changed, which the loop
    // body relies on.
    for (const std::unique_ptr<Graphics>& copy : {std::make_unique<Graphics>(g), g.Clone()}) {
        EXPECT_EQ(copy->mTransX, 4.0f);
        EXPECT_EQ(copy->mColor, Color(10, 20, 30, 40));
        EXPECT_EQ(copy->GetStateDepth(), 0u);
        // The copy has nothing saved, so this changes nothing and the translation stays 4. Had the
        // stack come along, it would return to 0, the value when the original was saved.
        copy->RestoreState();
        EXPECT_EQ(copy->mTransX, 4.0f);
        copy->mTransX = 9;
    }
    EXPECT_EQ(g.mTransX, 4.0f);
}

// ------------------------------------------------- positions and clipping

TEST(GraphicsClip, PositionPlusTranslationTruncatesTowardZero) {
    struct Case {
        int32_t position;
        float translation;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 10.7f, 10}, {0, -0.5f, 0}, {5, -5.5f, 0}, {5, -6.5f, -1}, {-3, 0.99f, -2}, {7, 0.0f, 7},
    };
    for (const Case& c : cases) {
        RecordingImage image(100, 100);
        Graphics g(&image);
        // The clip reaches below zero so that a fill landing at -1 or -2 arrives whole. The
        // default clip starts at 0 and would cut it, hiding the rounding under test.
        g.mClipRect = Rect(-50, -50, 200, 200);
        g.mTransX = c.translation;
        g.mTransY = c.translation;
        // The sum is truncated, not floored: 5 - 6.5 is -1.5 and gives -1 where floor gives -2,
        // and -3 + 0.99 is -2.01 and gives -2 where floor gives -3.
        g.FillRect(c.position, c.position, 3, 3);
        ASSERT_EQ(image.mCalls.size(), 1u);
        EXPECT_EQ(image.mCalls[0].mDest, Rect(c.expected, c.expected, 3, 3))
            << c.position << " + " << c.translation;
    }
}

TEST(GraphicsClip, ClipRectIntersectsTranslatedRectangles) {
    RecordingImage image(100, 100);
    Graphics g(&image);
    g.mTransX = 10.7f;
    g.mTransY = -0.5f;
    // The corner is truncated after the shift, 15.7 to 15 and 4.5 to 4, while the size stays as
    // given. It lies inside the starting clip, so nothing is cut.
    g.ClipRect(5, 5, 20, 20);
    EXPECT_EQ(g.mClipRect, Rect(15, 4, 20, 20));
    g.ClipRect(0, 0, 10, 100);  // to x = 20: an edge inside
    EXPECT_EQ(g.mClipRect, Rect(15, 4, 5, 20));
    g.ClipRect(10, 0, 10, 100);  // starts exactly at the right edge: width 0 is kept
    EXPECT_EQ(g.mClipRect, Rect(20, 4, 0, 20));
    // Unlike the touching rectangle before it, which keeps its position with width 0, one that
    // lies apart resets the clip to all zeros.
    g.ClipRect(50, 50, 10, 10);  // disjoint
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 0, 0));
}

TEST(GraphicsClip, FillSkipsTransparentColourButLineDoesNot) {
    RecordingImage image(100, 100);
    Graphics g(&image);
    // Red is full and alpha is 0, so alpha alone decides that the fill and the outline are
    // dropped.
    g.mColor = Color(255, 0, 0, 0);
    g.FillRect(0, 0, 10, 10);
    g.DrawRect(0, 0, 10, 10);
    EXPECT_TRUE(image.mCalls.empty());
    g.DrawLine(0, 0, 10, 10);
    ASSERT_EQ(image.mCalls.size(), 1u);
    EXPECT_EQ(image.mCalls[0].mSlot, "DrawLine");
}

TEST(GraphicsClip, FillRectIsCutByTheClip) {
    auto image = FilledImage(8, 6, kBlack);
    Graphics g(image.get());
    g.mColor = Color(255, 255, 255, 255);
    g.ClipRect(2, 1, 4, 3);
    g.mTransX = -1.5f;  // after the clip: only the fill moves
    // After the shift the fill spans columns -1 to 98 and rows 0 to 99, more than the image, so
    // the white area is decided by the clip alone: columns 2 to 5 and rows 1 to 3.
    g.FillRect(0, 0, 100, 100);
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
            EXPECT_EQ(PixelAt(*image, x, y), inside ? kWhite : kBlack) << x << "," << y;
        }
    }
}

TEST(GraphicsClip, OutlineCoversOneMoreThanItsSizeAndIsClippedPerSide) {
    // 3 x 2 at (1, 1) covers columns 1-4 and rows 1-3.
    auto outline = [](int32_t x, int32_t y) {
        const bool onRow = (y == 1 || y == 3) && x >= 1 && x <= 4;
        const bool onColumn = (x == 1 || x == 4) && y >= 1 && y <= 3;
        return onRow || onColumn;
    };
    // The two rounds take different paths to the same picture. Unclipped, the outline fits and is
    // drawn by the image's own method; with column 4 cut off it is built from separate fills. Both
    // are compared with the same expected shape.
    for (const bool clipRightSide : {false, true}) {
        auto image = FilledImage(7, 6, kBlack);
        Graphics g(image.get());
        g.mColor = Color(255, 255, 255, 255);
        if (clipRightSide) {
            g.ClipRect(0, 0, 4, 6);
        }
        g.DrawRect(1, 1, 3, 2);
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 7; ++x) {
                const bool expected = outline(x, y) && !(clipRightSide && x >= 4);
                EXPECT_EQ(PixelAt(*image, x, y), expected ? kWhite : kBlack)
                    << x << "," << y << (clipRightSide ? " clipped" : "");
            }
        }
    }
}

TEST(GraphicsClip, OutlineGoesToTheImageOnlyWhenItFitsTheClip) {
    RecordingImage image(100, 100);
    Graphics g(&image);
    g.mColor = Color(1, 2, 3, 255);
    g.mTransX = 0.6f;
    g.ClipRect(0, 0, 50, 50);  // clip (0, 0, 50, 50)
    // A width of 39 covers 40 columns, because the outline is one more than its size in both
    // directions. The shift of 0.6 is truncated away for the clip and for the outline alike.
    g.DrawRect(10, 10, 39, 5);  // covers 10..49: fits
    ASSERT_EQ(image.mCalls.size(), 1u);
    EXPECT_EQ(image.mCalls[0].mSlot, "DrawRect");
    EXPECT_EQ(image.mCalls[0].mDest, Rect(10, 10, 39, 5));

    image.mCalls.clear();
    g.DrawRect(10, 10, 40, 5);  // covers 10..50: one column too many
    ASSERT_EQ(image.mCalls.size(), 4u);
    for (const SlotCall& call : image.mCalls) {
        EXPECT_EQ(call.mSlot, "FillRect");
    }
    // Top and bottom take the full width, and the sides run from row 11 to 14, between them. No
    // corner is filled twice, which would show with a translucent colour. The top would be 41
    // columns wide, 10 to 50, and the clip leaves 40.
    EXPECT_EQ(image.mCalls[0].mDest, Rect(10, 10, 40, 1));
    EXPECT_EQ(image.mCalls[1].mDest, Rect(10, 15, 40, 1));
    EXPECT_EQ(image.mCalls[2].mDest, Rect(10, 11, 1, 4));
    EXPECT_EQ(image.mCalls[3].mDest, Rect(50, 11, 0, 4));  // the right side lies on the clip's edge
}

TEST(GraphicsClip, ClipLineCutsAtTheFarEdgesMinusOne) {
    struct Case {
        double x1, y1, x2, y2;
        bool kept;
        // The expected ends are read when the line is kept; for a rejected line they are just
        // zeros.
        double ex1, ey1, ex2, ey2;
    };
    // Clip (10, 10, 20, 20): x and y from 10 to 29 inclusive.
    const Case cases[] = {
        {12, 12, 20, 20, true, 12, 12, 20, 20},   // inside: unchanged
        {0, 0, 5, 40, false, 0, 0, 0, 0},         // wholly left
        {30, 12, 40, 12, false, 0, 0, 0, 0},      // wholly right
        {12, 30, 20, 45, false, 0, 0, 0, 0},      // wholly below
        {0, 20, 20, 20, true, 10, 20, 20, 20},    // enters from the left
        {20, 20, 40, 20, true, 20, 20, 29, 20},   // leaves on the right at 29
        {40, 20, 20, 20, true, 20, 20, 29, 20},   // the same, given backwards
        {20, 0, 20, 50, true, 20, 10, 20, 29},    // vertical through both
        {0, 0, 40, 40, true, 10, 10, 29, 29},     // diagonal corner to corner
        {0, 10, 20, 30, true, 10, 20, 19, 29},    // slope 1 cut on the left and the bottom
    };
    RecordingImage image(100, 100);
    Graphics g(&image);
    g.mClipRect = Rect(10, 10, 20, 20);
    for (const Case& c : cases) {
        // ClipLine takes the ends by reference and writes the cut ones back, so it works on copies
        // and the case stays intact for the message. The order can change as well: a line given
        // from x 40 to x 20 comes back running from 20 to 29.
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        ASSERT_EQ(g.ClipLine(x1, y1, x2, y2), c.kept) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        if (c.kept) {
            EXPECT_DOUBLE_EQ(x1, c.ex1);
            EXPECT_DOUBLE_EQ(y1, c.ey1);
            EXPECT_DOUBLE_EQ(x2, c.ex2);
            EXPECT_DOUBLE_EQ(y2, c.ey2);
        }
    }
}

TEST(GraphicsClip, DrawLineTranslatesThenClips) {
    RecordingImage image(100, 100);
    Graphics g(&image);
    g.mTransX = 0.5f;
    g.mTransY = 2;
    g.mColor = Color(1, 2, 3, 4);
    g.mDrawMode = 1;
    g.ClipRect(0, 0, 20, 100);  // x from 0.5 -> clip (0, 2, 20, 98)
    g.DrawLine(5, 0, 30, 0);
    ASSERT_EQ(image.mCalls.size(), 1u);
    const SlotCall& call = image.mCalls[0];
    // Lines keep their fractions, unlike rectangles: 5 + 0.5 stays 5.5. The far end, 30.5, is cut
    // at 19, the last column inside a clip that ends at 20.
    EXPECT_DOUBLE_EQ(call.mX1, 5.5);
    EXPECT_DOUBLE_EQ(call.mX2, 19);
    EXPECT_DOUBLE_EQ(call.mY1, 2);
    EXPECT_EQ(call.mColor, Color(1, 2, 3, 4));
    EXPECT_EQ(call.mDrawMode, 1);
    // Starts at 50.5, right of the clip, so the whole line is dropped and the count stays at 1.
    g.DrawLine(50, 0, 60, 10);
    EXPECT_EQ(image.mCalls.size(), 1u);
}

// --------------------------------------------------------------- images

TEST(GraphicsImage, ClippingShiftsTheSourceRectangle) {
    auto source = CoordinateImage(10, 10);
    struct Case {
        int32_t x, y;
        Rect region;  // empty: the whole image through DrawImage
        Rect expectedDest;
        Rect expectedSrc;
    };
    // What is cut off at the left or top is added to the source's start. Region (2, 1, 6, 5) at x
    // = -3 loses three columns: the source starts at 2 + 3 = 5 and three columns remain. A cut at
    // the right or bottom only shortens it, so in the second case the start stays (0, 0).
    const Case cases[] = {
        {-3, -4, Rect(), Rect(0, 0, 7, 6), Rect(3, 4, 7, 6)},
        {95, 97, Rect(), Rect(95, 97, 5, 3), Rect(0, 0, 5, 3)},
        {-3, 2, Rect(2, 1, 6, 5), Rect(0, 2, 3, 5), Rect(5, 1, 3, 5)},
    };
    for (const Case& c : cases) {
        RecordingImage image(100, 100);
        Graphics g(&image);
        if (c.region.mWidth == 0) {
            g.DrawImage(source.get(), c.x, c.y);
        } else {
            g.DrawImageRegion(source.get(), c.x, c.y, c.region);
        }
        ASSERT_EQ(image.mCalls.size(), 1u);
        EXPECT_EQ(image.mCalls[0].mDest, c.expectedDest);
        EXPECT_EQ(image.mCalls[0].mSrc, c.expectedSrc);
    }
}

TEST(GraphicsImage, NothingReachesTheImageForEmptyOrOutOfRangeSources) {
    auto source = CoordinateImage(10, 10);
    RecordingImage image(100, 100);
    Graphics g(&image);
    g.DrawImage(source.get(), 100, 0);                          // right of the clip
    g.DrawImage(source.get(), -10, 0);                          // ends exactly at the clip's left
    // A region that reaches outside the image is dropped whole. It is not trimmed to fit, as a
    // destination outside the clip would be.
    g.DrawImageRegion(source.get(), 0, 0, Rect(0, 0, 11, 10));  // one pixel wider than the image
    g.DrawImageRegion(source.get(), 0, 0, Rect(5, 9, 5, 2));    // past the bottom
    g.DrawImageRegion(source.get(), 0, 0, Rect(-1, 0, 5, 5));   // before the left
    g.DrawImageMirror(source.get(), 0, 0, Rect(0, 0, 11, 10));
    g.DrawImage(nullptr, 0, 0);
    // A scale sends the draw down the stretching path, and the range rule has to hold there too.
    g.mScaleX = 2;
    g.DrawImageRegion(source.get(), 0, 0, Rect(0, 0, 11, 10));
    EXPECT_TRUE(image.mCalls.empty());
}

TEST(GraphicsImage, CopiesPixelsIntoAMemoryImage) {
    auto source = CoordinateImage(10, 10);
    auto dest = FilledImage(12, 8, kBlack);
    Graphics g(dest.get());
    g.mTransX = -2.9f;  // truncates to -2
    g.mTransY = 0.9f;   // truncates to 0
    g.DrawImage(source.get(), -1, 3);  // top-left lands at (-3, 3)
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 12; ++x) {
            const int32_t sx = x + 3;
            const int32_t sy = y - 3;
            // Two bounds need no test: sx is at least 3 and sy at most 4, because the picture
            // starts left of the image and is taller than the rows left for it. The pixel at (0,
            // 3) shows source (3, 0), which is 0xFF030000.
            const bool covered = sx < 10 && sy >= 0;
            const uint32_t expected = covered ? (kBlack | uint32_t(sx) << 16 | uint32_t(sy) << 8) : kBlack;
            EXPECT_EQ(PixelAt(*dest, x, y), expected) << x << "," << y;
        }
    }
}

TEST(GraphicsImage, ImageColourIsWhiteUnlessColourized) {
    auto source = CoordinateImage(4, 4);
    RecordingImage image(100, 100);
    Graphics g(&image);
    g.mColor = Color(10, 20, 30, 40);
    g.mDrawMode = 1;
    // The colour is already set here but colourizing is off, so white is passed on. The second
    // draw differs only in the switch.
    g.DrawImage(source.get(), 0, 0);
    g.mColorizeImages = true;
    g.DrawImage(source.get(), 0, 0);
    ASSERT_EQ(image.mCalls.size(), 2u);
    EXPECT_EQ(image.mCalls[0].mColor, Color::White());
    EXPECT_EQ(image.mCalls[1].mColor, Color(10, 20, 30, 40));
    EXPECT_EQ(image.mCalls[1].mDrawMode, 1);
}

TEST(GraphicsImage, ScaleStretchesAboutTheScaleOrigin) {
    struct Case {
        float scale;
        float origin;
        float translation;
        int32_t x;
        Rect expected;
    };
    // The position is truncated after translation, measured from the origin, scaled and floored,
    // and the origin is added back; the size is scaled and rounded up. With scale 2 and origin 10,
    // x = 3 gives (3 - 10) * 2 + 10 = -4. Translation comes first: 3 + 1.7 is cut to 4 and then
    // doubled to 8.
    const Case cases[] = {
        {2.0f, 0, 0, 3, Rect(6, 6, 20, 20)},
        {1.5f, 0, 0, 3, Rect(4, 4, 15, 15)},     // floor(4.5); ceil(15)
        {1.25f, 0, 0, 0, Rect(0, 0, 13, 13)},    // ceil(12.5)
        {2.0f, 10, 0, 3, Rect(-4, -4, 20, 20)},  // floor(-14) + 10
        {0.5f, 0, 0, -3, Rect(-2, -2, 5, 5)},    // floor(-1.5)
        {2.0f, 0, 1.7f, 3, Rect(8, 8, 20, 20)},  // translated to 4 first
    };
    auto source = CoordinateImage(10, 10);
    for (const Case& c : cases) {
        RecordingImage image(100, 100);
        Graphics g(&image);
        g.mScaleX = g.mScaleY = c.scale;
        g.mScaleOrigX = g.mScaleOrigY = c.origin;
        g.mTransX = g.mTransY = c.translation;
        g.mFastStretch = true;
        g.DrawImage(source.get(), c.x, c.x);
        ASSERT_EQ(image.mCalls.size(), 1u);
        const SlotCall& call = image.mCalls[0];
        EXPECT_EQ(call.mSlot, "DrawImageStretched");
        EXPECT_EQ(call.mDest, c.expected) << "scale " << c.scale << " origin " << c.origin;
        // The source stays whole even where the destination starts at -4. A stretched draw hands
        // the clip on as an argument and leaves the cutting to the image.
        EXPECT_EQ(call.mSrc, Rect(0, 0, 10, 10));
        EXPECT_EQ(call.mClip, Rect(0, 0, 100, 100));
        EXPECT_TRUE(call.mFlag);
    }
}

TEST(GraphicsImage, MirrorTakesTheClippedPartFromTheOtherSide) {
    struct Case {
        int32_t x;
        Rect region;
        Rect expectedDest;
        Rect expectedSrc;
    };
    // In a mirrored draw the leftmost destination column shows the source's rightmost one. At x =
    // -3 the three hidden columns are source columns 7 to 9, so 0 to 6 remain. In the last case
    // three of six columns fit, and the source starts at 2 + 3 = 5.
    const Case cases[] = {
        {10, Rect(0, 0, 10, 10), Rect(10, 10, 10, 10), Rect(0, 0, 10, 10)},
        {-3, Rect(0, 0, 10, 10), Rect(0, 10, 7, 10), Rect(0, 0, 7, 10)},     // left cut: source's right goes
        {95, Rect(0, 0, 10, 10), Rect(95, 10, 5, 10), Rect(5, 0, 5, 10)},    // right cut: source's left goes
        {97, Rect(2, 1, 6, 8), Rect(97, 10, 3, 8), Rect(5, 1, 3, 8)},
    };
    auto source = CoordinateImage(10, 10);
    for (const Case& c : cases) {
        RecordingImage image(100, 100);
        Graphics g(&image);
        g.DrawImageMirror(source.get(), c.x, 10, c.region);
        ASSERT_EQ(image.mCalls.size(), 1u);
        EXPECT_EQ(image.mCalls[0].mSlot, "DrawImageMirrored");
        EXPECT_EQ(image.mCalls[0].mDest, c.expectedDest) << c.x;
        EXPECT_EQ(image.mCalls[0].mSrc, c.expectedSrc) << c.x;
    }
}

TEST(GraphicsImage, FloatAndStretchedDrawsPassTheClipAndIgnoreTheScale) {
    auto source = CoordinateImage(10, 8);
    RecordingImage image(100, 100);
    Graphics g(&image);
    g.mTransX = 1.5f;
    g.mTransY = 2.25f;
    // A scale of 3 that must have no effect: the sizes below arrive as given, 30 x 20.
    g.mScaleX = g.mScaleY = 3;
    g.ClipRect(0, 0, 50, 50);
    g.DrawImageStretched(source.get(), 4, 4, 30, 20);
    g.DrawImageStretchMirror(Rect(4, 4, 30, 20), Rect(1, 1, 5, 5), source.get(), true);
    g.DrawImageAtFloat(source.get(), 0.25f, 0.5f, Rect(0, 0, 10, 8));
    // A null source rectangle stands for the whole image, 10 x 8. The centre is passed on as 5 and
    // not moved by the translation, while the position becomes 1 + 1.5 = 2.5.
    g.DrawImageRotated(source.get(), 1, 2, 5, 4, nullptr, 0.5);
    ASSERT_EQ(image.mCalls.size(), 4u);
    EXPECT_EQ(image.mCalls[0].mDest, Rect(5, 6, 30, 20));
    EXPECT_EQ(image.mCalls[0].mSrc, Rect(0, 0, 10, 8));
    EXPECT_EQ(image.mCalls[1].mSlot, "DrawImageStretchedMirrored");
    EXPECT_EQ(image.mCalls[1].mSrc, Rect(1, 1, 5, 5));
    EXPECT_FLOAT_EQ(image.mCalls[2].mX1, 1.75f);
    EXPECT_FLOAT_EQ(image.mCalls[2].mY1, 2.75f);
    EXPECT_EQ(image.mCalls[3].mSrc, Rect(0, 0, 10, 8));
    EXPECT_FLOAT_EQ(image.mCalls[3].mX1, 2.5f);
    EXPECT_DOUBLE_EQ(image.mCalls[3].mAngle, 0.5);
    EXPECT_FLOAT_EQ(image.mCalls[3].mCenterX, 5);
    for (const SlotCall& call : image.mCalls) {
        EXPECT_EQ(call.mClip, Rect(1, 2, 50, 50)) << call.mSlot;
    }
}

TEST(GraphicsImage, TransformPicksTheCheapestDrawAndCentresTheImage) {
    auto source = CoordinateImage(10, 6);
    const Rect whole(0, 0, 10, 6);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*build)(Transform&);
        const char* slot;
    };
    // The order of steps decides the slot. A move before a rotation can be expressed by shifting
    // the rotation's centre, but a move before a scale is scaled with it, and that case goes to
    // the matrix draw.
    const Case cases[] = {
        {"translation", [](Transform& t) { t.Translate(3, 4); }, "DrawImage"},
        {"quarter pixel", [](Transform& t) { t.Translate(3.25f, 4); }, "DrawImageAtFloat"},
        {"rotation", [](Transform& t) { t.Translate(2, 0); t.RotateDeg(90); }, "DrawImageRotated"},
        {"mirror", [](Transform& t) { t.Scale(-1, 1); }, "DrawImageMirrored"},
        {"mirror and stretch", [](Transform& t) { t.Scale(-1, 2); }, "DrawImageStretchedMirrored"},
        {"stretch", [](Transform& t) { t.Scale(2, 3); }, "DrawImageStretched"},
        {"matrix", [](Transform& t) { t.Translate(1, 0); t.Scale(2, 2); }, "DrawImageTransformed"},
    };
    for (const Case& c : cases) {
        RecordingImage image(200, 200);
        Graphics g(&image);
        g.mTransX = 10;
        Transform transform;
        c.build(transform);
        g.DrawImageTransform(source.get(), transform, 50, 40, whole);
        ASSERT_EQ(image.mCalls.size(), 1u) << c.name;
        const SlotCall& call = image.mCalls[0];
        EXPECT_EQ(call.mSlot, c.slot) << c.name;
        // Made a string so that == compares the text and not two pointers. The names tie each case
        // to its branch below, and the last branch takes whatever is left, so a new case needs a
        // branch of its own.
        const std::string name = c.name;
        if (name == "translation") {
            // On whole pixels: copied one to one, the top-left corner where
            // the centre's offset puts it.
            EXPECT_EQ(call.mDest, Rect(10 + 3 + 50 - 5, 4 + 40 - 3, 10, 6));
            EXPECT_EQ(call.mSrc, whole);
        } else if (name == "quarter pixel") {
            // Between pixels: sampled at the corner itself.
            EXPECT_FLOAT_EQ(call.mX1, 10 + 3.25f + 50 - 5);
            EXPECT_FLOAT_EQ(call.mY1, 4 + 40 - 3);
        } else if (name == "rotation") {
            // The image was moved by 2 before turning, so the centre of rotation lies 2 nearer its
            // left edge: 5 - 2 = 3. The position is then set back by that same 3, which with the
            // half pixel gives 57.5.
            EXPECT_FLOAT_EQ(call.mCenterX, 5 - 2);
            EXPECT_FLOAT_EQ(call.mCenterY, 3);
            EXPECT_FLOAT_EQ(call.mX1, 10 + 50 - 3 + 0.5f);
            EXPECT_NEAR(call.mAngle, 3.14159265 / 2, 1e-6);
        } else if (name == "mirror") {
            EXPECT_EQ(call.mDest, Rect(10 + 45, 37, 10, 6));
        } else if (name == "mirror and stretch") {
            // Twice the height, centred on (50, 40).
            EXPECT_EQ(call.mDest, Rect(10 + 45, 34, 10, 12));
            EXPECT_EQ(call.mSrc, whole);
        } else if (name == "stretch") {
            // The stretched size is 20 x 18, and half of it is taken from the centre (60, 40),
            // giving (50, 31).
            EXPECT_EQ(call.mDest, Rect(10 + 40, 31, 20, 18));
        } else {
            // The matrix draw receives the centre itself, 10 + 50, and not a corner.
            EXPECT_FLOAT_EQ(call.mX1, 60);
            EXPECT_FLOAT_EQ(image.mMatrix.m[0][0], 2);
            EXPECT_FLOAT_EQ(image.mMatrix.m[0][2], 2);  // the translation, scaled after it
        }
    }
}

TEST(GraphicsImage, NinePartBoxTilesEdgesAndCentreAndCutsTheLastTile) {
    // 95 x 40 from 30 x 30: corners 10 x 10, eight top tiles (the last cut to
    // 5 columns by the right corner's clip), two rows of centre tiles.
    auto source = CoordinateImage(30, 30);
    auto dest = FilledImage(120, 50, kBlack);
    Graphics g(dest.get());
    g.mTransX = 10;
    g.mTransY = 0.5f;
    g.DrawImageBox(Rect(0, 5, 95, 40), source.get());
    // Maps a column of the box to the source column it should show. The middle holds 75 columns,
    // seven whole tiles and five columns of an eighth: column 84 shows 10 + 74 % 10 = 14, and
    // column 85 starts the right corner at 20.
    auto sourceColumn = [](int32_t x) { return x < 10 ? x : x >= 85 ? 20 + (x - 85) : 10 + (x - 10) % 10; };
    auto sourceRow = [](int32_t y) { return y < 10 ? y : y >= 30 ? 20 + (y - 30) : 10 + (y - 10) % 10; };
    for (int32_t y = 0; y < 50; ++y) {
        for (int32_t x = 0; x < 120; ++x) {
            const int32_t bx = x - 10;
            const int32_t by = y - 5;
            uint32_t expected = kBlack;
            if (bx >= 0 && bx < 95 && by >= 0 && by < 40) {
                expected = kBlack | uint32_t(sourceColumn(bx)) << 16 | uint32_t(sourceRow(by)) << 8;
            }
            ASSERT_EQ(PixelAt(*dest, x, y), expected) << x << "," << y;
        }
    }
    // The clip narrowed to cut the last tile has to be back as it was when the box is done.
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 120, 50));
}

TEST(GraphicsImage, NinePartBoxDrawsOnlyVisibleTilesOfAHugeBox) {
    auto source = CoordinateImage(3, 3);  // 1 x 1 corners and tiles
    RecordingImage image(20, 20);
    Graphics g(&image);
    // The far edges lie at 1,000,000,000, which still fits in 32 bits. Visiting the tiles one by
    // one from the corner would take two billion steps for a single row, so the first visible tile
    // has to be calculated.
    g.DrawImageBox(Rect(-1000000000, -1000000000, 2000000000, 2000000000), source.get());
    // Every pixel of the 20 x 20 destination is one centre tile; nothing else
    // reaches the image.
    EXPECT_EQ(image.mCalls.size(), 20u * 20u);
}

// ----------------------------------------------------------------- text

// Every character is 10 pixels wide; records each DrawString.
class FakeFont : public Font {
public:
    FakeFont() {
        // These give the sums used below: the first baseline is 12 - 2 = 10 under the top, the
        // descent is 16 - 12 = 4 and the line spacing 16 + 4 = 20.
        mAscent = 12;
        mAscentPadding = 2;
        mHeight = 16;
        mLineSpacingOffset = 4;  // line spacing 20, descent 4
    }
    // Counts each byte, so a colour code that slipped through to the font would show as 10 extra
    // pixels for each of its characters.
    int32_t StringWidth(std::string_view text) const override { return static_cast<int32_t>(text.size()) * 10; }
    void DrawString(Graphics& g, int32_t x, int32_t y, float angle, std::string_view text, const Color& color,
                    const Rect& clip) override {
        // Checked on each draw, so the text tests also confirm that the font receives the
        // context's current clip.
        EXPECT_EQ(clip, g.mClipRect);
        mDrawn.push_back({std::string(text), x, y, angle, color});
    }
    std::unique_ptr<Font> Duplicate() const override { return std::make_unique<FakeFont>(*this); }

    struct Drawn {
        std::string mText;
        int32_t mX, mY;
        float mAngle;
        Color mColor;
    };
    std::vector<Drawn> mDrawn;
};

class GraphicsText : public ::testing::Test {
protected:
    GraphicsText() : mGraphics(&mImage) {
        mGraphics.mFont = &mFont;
        // An alpha of 200 differs from the usual 255, so tests can see that a colour code replaces
        // red, green and blue and leaves alpha alone.
        mGraphics.mColor = Color(10, 20, 30, 200);
    }

    std::vector<std::string> DrawnTexts() const {
        std::vector<std::string> texts;
        for (const FakeFont::Drawn& d : mFont.mDrawn) {
            texts.push_back(d.mText);
        }
        return texts;
    }

    // The order of these members matters. They are built from top to bottom, and the context reads
    // the image's size while it is built; it is also destroyed first, before the image and font it
    // points to.
    RecordingImage mImage{200, 200};
    FakeFont mFont;
    Graphics mGraphics;
};

TEST_F(GraphicsText, DrawTextHandsTheUntranslatedPositionToTheFont) {
    mGraphics.mTransX = 5.5f;
    mGraphics.DrawText("hi", 3, 4, 30.0f);
    ASSERT_EQ(mFont.mDrawn.size(), 1u);
    // 3 and not 8: the font gets the context along with the position, so the shift is left to it.
    // Adding it here as well would risk moving the text twice.
    EXPECT_EQ(mFont.mDrawn[0].mX, 3);
    EXPECT_EQ(mFont.mDrawn[0].mY, 4);
    EXPECT_EQ(mFont.mDrawn[0].mAngle, 30.0f);
    EXPECT_EQ(mFont.mDrawn[0].mColor, Color(10, 20, 30, 200));
}

TEST_F(GraphicsText, ColourCodeAndOldColourSwitchColourForTheRestOfTheRun) {
    // The last four arguments ask for left alignment, real drawing, a start at character 0 and no
    // limit on length. The codes take no room: "red" is 30 wide, so " rest" starts at 7 + 30 = 37,
    // and its five characters bring the total to 80.
    const int32_t width = mGraphics.DrawColoredText("^FF0000^red^oldclr^ rest", 7, 9, 0, 0, -1, true, 0, -1);
    EXPECT_EQ(width, 80);
    ASSERT_EQ(mFont.mDrawn.size(), 2u);
    EXPECT_EQ(mFont.mDrawn[0].mText, "red");
    EXPECT_EQ(mFont.mDrawn[0].mX, 7);
    EXPECT_EQ(mFont.mDrawn[0].mColor, Color(255, 0, 0, 200));
    EXPECT_EQ(mFont.mDrawn[1].mText, " rest");
    EXPECT_EQ(mFont.mDrawn[1].mX, 37);
    EXPECT_EQ(mFont.mDrawn[1].mColor, Color(10, 20, 30, 200));
    EXPECT_EQ(mGraphics.mColor, Color(10, 20, 30, 200));
}

TEST_F(GraphicsText, ColourCodeVariants) {
    struct Case {
        const char* text;
        std::vector<std::string> drawn;
        int32_t width;
        Color finalColor;
    };
    // A code is a caret, six characters and a closing caret. They are read in pairs as red, green
    // and blue: "fFzZ01" gives 255, 0 and 1. Text before a broken code is still drawn and counted.
    const Case cases[] = {
        {"a^^b", {"a^b"}, 30, Color(10, 20, 30, 200)},                       // one caret, counted once
        {"x^fFzZ01^y", {"x", "y"}, 20, Color(255, 0, 1, 200)},               // lower case; non-hex is 0
        {"x^ozzzzz^y", {"x", "y"}, 20, Color(0, 0, 0, 200)},                 // 'o' but not "oldclr": black
        {"ab^1234", {"ab"}, 20, Color(10, 20, 30, 200)},                     // broken code ends the run
        {"ab^", {"ab"}, 20, Color(10, 20, 30, 200)},                         // caret in the last position
        {"^00FF00^g^0000FF^", {"g"}, 10, Color(0, 0, 255, 200)},             // changes stay in the context
    };
    for (const Case& c : cases) {
        mFont.mDrawn.clear();
        // Codes leave their colour in the context, so without this reset a case would start with
        // the colour the one before it ended on.
        mGraphics.mColor = Color(10, 20, 30, 200);
        EXPECT_EQ(mGraphics.DrawColoredText(c.text, 0, 0, 0, 0, -1, true, 0, -1), c.width) << c.text;
        EXPECT_EQ(DrawnTexts(), c.drawn) << c.text;
        EXPECT_EQ(mGraphics.mColor, c.finalColor) << c.text;
    }
}

TEST_F(GraphicsText, CodesAreOrdinaryTextWhenSwitchedOffAndMeasuringLeavesColourAlone) {
    mGraphics.mWriteColoredString = false;
    // With codes switched off all nine characters count, 90 pixels. Below, with codes on, just the
    // "x" does.
    EXPECT_EQ(mGraphics.DrawColoredText("^FF0000^x", 0, 0, 0, 0, -1, true, 0, -1), 90);
    EXPECT_EQ(DrawnTexts(), std::vector<std::string>{"^FF0000^x"});

    mGraphics.mWriteColoredString = true;
    mFont.mDrawn.clear();
    EXPECT_EQ(mGraphics.DrawColoredText("^FF0000^x", 0, 0, 0, 0, -1, false, 0, -1), 10);
    EXPECT_TRUE(mFont.mDrawn.empty());
    EXPECT_EQ(mGraphics.mColor, Color(10, 20, 30, 200));
}

TEST_F(GraphicsText, OldColourArgumentAndRunLimits) {
    // The last argument replaces the colour that "oldclr" returns to. Its top byte is 0, yet the
    // alpha stays 200, so only red, green and blue are taken from it.
    mGraphics.DrawColoredText("ab^oldclr^cd", 0, 0, 0, 0, -1, true, 0, -1, 0x00336699);
    EXPECT_EQ(mGraphics.mColor, Color(0x33, 0x66, 0x99, 200));

    struct Case {
        int32_t offset, length;
        const char* drawn;
    };
    // The second number is a length, not an end: {2, 3} draws "cde". A length of -1 runs to the
    // end, and one that is too long is cut, so {5, 10} draws the two characters left. A length of
    // 0 makes no call to the font at all.
    const Case cases[] = {{2, 3, "cde"}, {2, -1, "cdefg"}, {5, 10, "fg"}, {0, 0, ""}};
    for (const Case& c : cases) {
        mFont.mDrawn.clear();
        const int32_t width = mGraphics.DrawColoredText("abcdefg", 0, 0, 0, 0, -1, true, c.offset, c.length);
        EXPECT_EQ(width, static_cast<int32_t>(std::string(c.drawn).size()) * 10);
        EXPECT_EQ(DrawnTexts(), std::string(c.drawn).empty() ? std::vector<std::string>{}
                                                              : std::vector<std::string>{c.drawn});
    }
}

TEST_F(GraphicsText, JustificationPlacesTheRunInTheArea) {
    struct Case {
        int32_t justification;
        int32_t x;
    };
    // "abcd" is 40 wide in an area of 101 starting at 5.
    const Case cases[] = {{0, 5 + 30}, {1, 5 + 101 - 40 - 6}, {-1, 5}, {2, 5}};
    for (const Case& c : cases) {
        mFont.mDrawn.clear();
        EXPECT_EQ(mGraphics.DrawColoredText("ab^FF0000^cd", 5, 0, 0, 101, c.justification, true, 0, -1), 40);
        ASSERT_EQ(mFont.mDrawn.size(), 2u);
        EXPECT_EQ(mFont.mDrawn[0].mX, c.x) << c.justification;
        // The run is placed as one piece, by its full width without the code, so the second part
        // follows 20 pixels after the first under each alignment.
        EXPECT_EQ(mFont.mDrawn[1].mX, c.x + 20);
    }
}

// Lines drawn by a wrapped text: text and baseline.
struct Line {
    std::string mText;
    int32_t mY;
    // Lets whole vectors of lines be compared in one expectation.
    bool operator==(const Line&) const = default;
};

// The test library finds this through the namespace of Line and prints failed lines as "ab"@10
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << '"' << line.mText << "\"@" << line.mY;
}

TEST_F(GraphicsText, WrappedTextBreaksAtBlanksLineFeedsAndInsideLongWords) {
    struct Case {
        const char* text;
        int32_t width;
        std::vector<Line> lines;
        int32_t height;
    };
    // Baselines at 10, 30, 50, ... (ascent 12 - padding 2, spacing 20).
    const Case cases[] = {
        {"aaa bbb ccc", 75, {{"aaa bbb", 10}, {"ccc", 30}}, 34},
        {"ab   cd", 25, {{"ab", 10}, {"cd", 30}}, 34},                    // blanks after a break are skipped
        {"ab\n  cd", 100, {{"ab", 10}, {"  cd", 30}}, 34},                // but not after a line feed
        {"ab\n", 100, {{"ab", 10}}, 34},                                  // a final line feed adds a line
        {"abcdefg", 25, {{"ab", 10}, {"cd", 30}, {"ef", 50}, {"g", 70}}, 74},
        {"abc", 5, {{"a", 10}, {"b", 30}, {"c", 50}}, 54},                // at least one character a line
        {"", 100, {}, -6},
    };
    for (const Case& c : cases) {
        mFont.mDrawn.clear();
        // The first -1 takes the line spacing from the font and the second aligns left. The
        // rectangle's height is 0 and still all lines are drawn: it does not limit the text.
        const int32_t height = mGraphics.DrawWrappedText(Rect(0, 0, c.width, 0), c.text, -1, -1);
        std::vector<Line> lines;
        for (const FakeFont::Drawn& d : mFont.mDrawn) {
            lines.push_back({d.mText, d.mY});
        }
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(height, c.height) << c.text;
        // Measuring must agree with drawing, since callers may size an area before they fill it.
        EXPECT_EQ(Graphics::GetWrappedTextHeight(mGraphics, c.width, c.text, -1), c.height) << c.text;
    }
}

TEST_F(GraphicsText, WrappedTextSkipsBrokenLinesBelowTheClipAndRestoresColour) {
    // Lines at baselines 10, 30, 50, 70; the clip ends at 10, so a line
    // broken at a blank is drawn only while its baseline is below 10 + 20.
    // The last line has no visibility test.
    mGraphics.ClipRect(0, 0, 200, 10);
    const int32_t height = mGraphics.DrawWrappedText(Rect(0, 0, 25, 0), "^FF0000^aa bb cc dd", -1, -1);
    // 74, the full height of four lines: lines that are skipped still move the baseline down and
    // count.
    EXPECT_EQ(height, 4 + 90 - 20);
    ASSERT_EQ(mFont.mDrawn.size(), 2u);
    EXPECT_EQ(mFont.mDrawn[0].mText, "aa");
    EXPECT_EQ(mFont.mDrawn[0].mColor, Color(255, 0, 0, 200));
    EXPECT_EQ(mFont.mDrawn[1].mText, "dd");
    EXPECT_EQ(mFont.mDrawn[1].mY, 70);
    EXPECT_EQ(mFont.mDrawn[1].mColor, Color(255, 0, 0, 200));  // the colour runs on across lines
    // Unlike a single coloured run, which leaves its last colour in the context, wrapped text puts
    // the starting colour back.
    EXPECT_EQ(mGraphics.mColor, Color(10, 20, 30, 200));
}

TEST_F(GraphicsText, WrappedTextAlignsEachLineAndOldColourIsTheStartingColour) {
    mGraphics.mColor = Color(10, 20, 30, 255);
    // The spacing of 10 replaces the font's 20, so the baselines are 110 and 120. The 1 aligns
    // each line by its own width: "ab" starts at 2 and "c" at 12.
    mGraphics.DrawWrappedText(Rect(3, 100, 25, 0), "^FF0000^ab ^oldclr^c", 10, 1);
    ASSERT_EQ(mFont.mDrawn.size(), 2u);
    EXPECT_EQ(mFont.mDrawn[0].mText, "ab");
    EXPECT_EQ(mFont.mDrawn[0].mX, 3 + 25 - 20 - 6);
    EXPECT_EQ(mFont.mDrawn[0].mY, 110);
    EXPECT_EQ(mFont.mDrawn[0].mColor, Color(255, 0, 0, 255));
    EXPECT_EQ(mFont.mDrawn[1].mText, "c");
    EXPECT_EQ(mFont.mDrawn[1].mX, 3 + 25 - 10 - 6);
    EXPECT_EQ(mFont.mDrawn[1].mY, 120);
    // The second line begins while red is still in force, yet "oldclr" brings back the colour from
    // before the whole text, not the one the line started with.
    EXPECT_EQ(mFont.mDrawn[1].mColor, Color(10, 20, 30, 255));
}

TEST(GraphicsTextMeasure, HeightOfEmptyTextIsOneLineShortOfItsMetrics) {
    FakeFont font;
    // Measuring needs a font but no destination, so a context without an image will do.
    Graphics g(nullptr);
    g.mFont = &font;
    // ascent - padding + descent - line spacing
    EXPECT_EQ(Graphics::GetWrappedTextHeight(g, 100, "", -1), 12 - 2 + 4 - 20);
    EXPECT_EQ(Graphics::GetWrappedTextHeight(g, 100, "", 30), 12 - 2 + 4 - 30);
    // "a b c" is 50 wide and fits on one line, so the spacing of 30 drops out and the ascent and
    // descent remain, 14 in all.
    EXPECT_EQ(Graphics::GetWrappedTextHeight(g, 100, "a b c", 30), 12 - 2 + 4);
}

}  // namespace
}  // namespace Glim
