/*
 * Checks text measuring and drawing from the font base class up to pixels in a memory image. A
 * stub font covers the derived metrics, the SysFont cases go from sizes and widths through static
 * pixel arithmetic to text drawn with Graphics, and the last cases drive the platform raster
 * directly. The drawing cases that inspect pixels start from an image with a known background,
 * attach a Graphics to it, point mFont at a font that outlives the drawing, and then look at which
 * pixels changed. Each case builds its own fonts and images, so no state passes between them. The
 * expected values rely on the DejaVu families being installed, and checks that depend on glyph
 * shapes compare sizes with each other instead of fixing exact widths.
 */
#include "graphics/fonts/SysFont.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/Graphics.h"
#include "graphics/memory/MemoryImage.h"
#include "platform/fonts/FontRaster.h"

namespace Glim {
namespace SysFontCases {

// ------------------------------------------------------------ font base

class CountingFont : public Font {
public:
    // Three different values make each derived metric recognisable: the descent is 14 - 10 = 4 and
    // the line spacing is 14 + 3 = 17.
    CountingFont() {
        mAscent = 10;
        mHeight = 14;
        mLineSpacingOffset = 3;
    }
    // The extra 1 per call makes widths non-additive: one character is 8 wide but two are 15. A
    // kerned width computed as the pair minus the first character would be 15 - 8 = 7, so the
    // expected 8 shows that the base ignores the previous character.
    int32_t StringWidth(std::string_view text) const override { return 7 * static_cast<int32_t>(text.size()) + 1; }
    std::unique_ptr<Font> Duplicate() const override { return std::make_unique<CountingFont>(*this); }
};

TEST(FontBase, DerivedMetricsAndCharacterWidthsComeFromTheBasicOnes) {
    CountingFont font;
    EXPECT_EQ(font.GetDescent(), 4);
    EXPECT_EQ(font.GetLineSpacing(), 17);
    EXPECT_EQ(font.CharWidth('A'), 8);
    EXPECT_EQ(font.CharWidthKern('A', 'V'), 8);
    Graphics g(nullptr);
    font.DrawString(g, 0, 0, 0, "x", Color(), Rect());  // the base draws nothing
    EXPECT_EQ(font.Duplicate()->GetLineSpacing(), 17);
}

// ---------------------------------------------------------- system font

constexpr const char* kFace = "DejaVu Sans";

TEST(SysFont, CharacterHeightFollowsPointsAndResolution) {
    struct Case {
        int32_t points, dpi, expected;
    };
    const Case cases[] = {
        {10, 96, 13}, {8, 96, 11}, {12, 96, 16}, {10, 120, 17}, {-10, 96, -13}, {0, 96, 0}, {9, 96, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SysFont::CharacterHeight(c.points, c.dpi), c.expected) << c.points << "pt at " << c.dpi;
    }
    // Without a Graphics the height matches the 96 dpi row of the table. Calling Create on a font
    // that is already built must lead to the same state as the constructor.
    SysFont font(nullptr, kFace, 10, 0);
    EXPECT_EQ(font.GetCharacterHeight(), 13);
    font.Create(nullptr, kFace, 10, 0, false, false, false, false);
    EXPECT_EQ(font.GetCharacterHeight(), 13);
}

TEST(SysFont, MetricsAreConsistent) {
    SysFont small(nullptr, kFace, 10, 0);
    SysFont large(nullptr, kFace, 20, 0);
    for (const SysFont* font : {&small, &large}) {
        EXPECT_GT(font->GetAscent(), 0);
        // Strictly greater, so the descent is at least one pixel.
        EXPECT_GT(font->GetHeight(), font->GetAscent());
        EXPECT_EQ(font->GetDescent(), font->GetHeight() - font->GetAscent());
        EXPECT_EQ(font->GetLineSpacing(), font->GetHeight());
        EXPECT_EQ(font->GetAscentPadding(), 0);
        EXPECT_EQ(font->GetLineSpacingOffset(), 0);
    }
    EXPECT_GT(large.GetHeight(), small.GetHeight());
    EXPECT_GT(large.StringWidth("Wide"), small.StringWidth("Wide"));
}

// Widths are plain sums of character advances without kerning. "AV" is the telling pair, since a
// kerning layout would usually pull these two letters together.
TEST(SysFont, WidthsArePositiveAdditiveAndOfTheWidestLine) {
    SysFont font(nullptr, kFace, 12, 0);
    EXPECT_GT(font.StringWidth("A"), 0);
    EXPECT_EQ(font.CharWidth('A'), font.StringWidth("A"));
    EXPECT_EQ(font.CharWidthKern('A', 'V'), font.CharWidth('A'));
    EXPECT_EQ(font.StringWidth("AV"), font.StringWidth("A") + font.StringWidth("V"));
    EXPECT_EQ(font.StringWidth("Hello, world"), font.StringWidth("Hello,") + font.StringWidth(" world"));
    // The widest line is in the middle, so measuring only the first or last line, or adding the
    // lines up, would fail. Both \r\n and a lone \n end a line.
    EXPECT_EQ(font.StringWidth("ab\r\nabcd\nabc"), font.StringWidth("abcd"));
    EXPECT_EQ(font.StringWidth(""), 0);
    // Neither effect may add a fixed amount per string: it would be counted once on the left side
    // and twice on the right.
    font.mShadow = font.mSimulateBold = true;
    EXPECT_EQ(font.StringWidth("AV"), font.StringWidth("A") + font.StringWidth("V"));
}

// The four bytes are all above 0x7F, where the two code pages disagree. The font's width for the
// raw bytes is compared with the raster's width for the characters they should decode to.
TEST(SysFont, BytesAreReadInTheCodePageOfTheCharacterSet) {
    std::unique_ptr<Platform::FontRaster> raster = Platform::FontRaster::Open(kFace, false, false, false);
    ASSERT_NE(raster, nullptr);
    // 12 points at 96 dpi are 16 pixels, so the raster has to be set to 16 for its widths to be
    // comparable with the font's.
    raster->SetCharacterHeight(16);
    struct Case {
        int32_t charSet;
        std::u32string characters;
    };
    const std::string bytes = "\xC6\xE0\x80\xFF";
    const Case cases[] = {
        {0, U"\u00C6\u00E0\u20AC\u00FF"},    // Western
        {204, U"\u0416\u0430\u0402\u044F"},  // Cyrillic
    };
    for (const Case& c : cases) {
        SysFont font(nullptr, kFace, 12, c.charSet);
        EXPECT_EQ(font.StringWidth(bytes), raster->TextWidth(c.characters)) << c.charSet;
    }
}

// A channel's coverage is 255 - (onWhite - onBlack), and its colour is onBlack * 255 / coverage.
// For white text at half coverage, 0xFF - 0x80 = 127 gives coverage 128, and 128 * 255 / 128 gives
// back 255. In the capped row the coverage is 255 + 16 = 271, which still divides the colour: 32 *
// 255 / 271 = 30, or 0x1E. In the last row green has coverage 191, and 64 * 255 / 191 = 85, or
// 0x55, is kept although the alpha is 0.
TEST(SysFont, CombineRuleRecoversColourAndCoverage) {
    struct Case {
        uint32_t onWhite, onBlack, expected;
    };
    const Case cases[] = {
        {0x123456, 0x123456, 0xFF123456},  // the same on both: fully covered
        {0xFFFFFF, 0x000000, 0x00000000},  // background
        {0xFFFFFF, 0x808080, 0x80FFFFFF},  // white text, half covered
        {0x7F7F7F, 0x000000, 0x80000000},  // black text, half covered
        {0x101010, 0x202020, 0xFF1E1E1E},  // coverage above 255 caps the alpha
        {0xFF8080, 0x004040, 0x00005555},  // red has no coverage: no colour, alpha 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SysFont::CombinePixel(c.onWhite, c.onBlack), c.expected) << std::hex << c.onWhite << " "
                                                                            << c.onBlack;
    }
}

TEST(SysFont, ComposedPictureKeepsTheColourAndTheCoverage) {
    const uint8_t coverage[] = {0, 64, 128, 255};
    const Color colour(200, 100, 50, 17);  // alpha is not used
    const std::vector<uint32_t> picture = SysFont::ComposeText(coverage, 4, 1, colour, false, false);
    ASSERT_EQ(picture.size(), 4u);
    // An uncovered pixel must be zero in full, not just in its alpha.
    EXPECT_EQ(picture[0], 0u);
    EXPECT_EQ(picture[3], 0xFFC86432u);
    for (int i = 1; i < 3; ++i) {
        // Colour is recovered from 8-bit values, so precision falls with coverage. At coverage 64
        // one step of the rendered value is worth 255 / 64, about 4, in the result, hence the
        // wider tolerance for colour than for alpha.
        const Color pixel = Color::FromArgb(picture[i]);
        EXPECT_NEAR(pixel.mAlpha, coverage[i], 2) << i;
        EXPECT_NEAR(pixel.mRed, 200, 4) << i;
        EXPECT_NEAR(pixel.mGreen, 100, 4) << i;
        EXPECT_NEAR(pixel.mBlue, 50, 4) << i;
    }
}

// The shadow is a black copy one pixel right and one down, and bold draws each copy again one
// pixel to the right. Text at (0, 0) and (1, 1) puts shadows at (1, 1) and (2, 2), of which only
// the second stays visible; with bold that one also appears at (3, 2). The empty last row and the
// spare columns leave room for these copies.
TEST(SysFont, ShadowLiesUnderTheTextAndBoldRepeatsEveryCopy) {
    // Full coverage at (0, 0) and (1, 1) of a 4 x 3 text.
    const uint8_t coverage[] = {
        255, 0, 0, 0,  //
        0, 255, 0, 0,  //
        0, 0, 0, 0,    //
    };
    // Opaque white, opaque black and a fully transparent pixel, as ARGB.
    constexpr uint32_t W = 0xFFFFFFFF, B = 0xFF000000, _ = 0;
    struct Case {
        bool shadow, bold;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {false, false, {W, _, _, _, /**/ _, W, _, _, /**/ _, _, _, _}},
        {true, false, {W, _, _, _, /**/ _, W, _, _, /**/ _, _, B, _}},  // the shadow at (1, 1) is under the text
        {false, true, {W, W, _, _, /**/ _, W, W, _, /**/ _, _, _, _}},
        {true, true, {W, W, _, _, /**/ _, W, W, _, /**/ _, _, B, B}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SysFont::ComposeText(coverage, 4, 3, Color(255, 255, 255, 255), c.shadow, c.bold), c.expected)
            << "shadow " << c.shadow << " bold " << c.bold;
    }
}

// Pixels of a memory image that differ from `background`, as their bounds.
struct Changed {
    // The bounds are inclusive. They start out inverted so that the first differing pixel sets all
    // four, and they mean nothing while count is 0, which is why callers assert the count before
    // reading them.
    int32_t count = 0;
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Changed FindChanged(MemoryImage& image, uint32_t background) {
    Changed changed;
    const uint32_t* pixels = image.GetPixels();
    for (int32_t y = 0; y < image.mHeight; ++y) {
        for (int32_t x = 0; x < image.mWidth; ++x) {
            // The whole 32-bit value is compared, so a change in alpha alone counts too.
            if (pixels[y * image.mWidth + x] != background) {
                ++changed.count;
                changed.left = std::min(changed.left, x);
                changed.top = std::min(changed.top, y);
                changed.right = std::max(changed.right, x);
                changed.bottom = std::max(changed.bottom, y);
            }
        }
    }
    return changed;
}

std::unique_ptr<MemoryImage> BlankImage(int32_t width, int32_t height, uint32_t pixel) {
    // The cast comes before the multiplication so that the product is computed in size_t and not
    // in 32 bits.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, pixel);
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->CopyPixelsFrom(pixels.data(), width, height, true);
    return image;
}

TEST(SysFont, WhiteTextOnAMemoryImageIsWhiteWithAntialiasedAlpha) {
    SysFont font(nullptr, kFace, 12, 0);
    auto image = MemoryImage::Create(80, 40);
    Graphics g(image.get());
    g.mFont = &font;
    g.mColor = Color(255, 255, 255, 255);
    const int32_t x = 5;
    const int32_t baseline = 25;
    g.DrawText("Hag", x, baseline);

    const Changed changed = FindChanged(*image, 0);
    ASSERT_GT(changed.count, 0);
    // The picture's top is at baseline - ascent; it spans the text's width and
    // the font's height.
    EXPECT_GE(changed.left, x);
    // The right bound is the last changed column, so it must be strictly less than the end of the
    // text.
    EXPECT_LT(changed.right, x + font.StringWidth("Hag"));
    EXPECT_GE(changed.top, baseline - font.GetAscent());
    EXPECT_LT(changed.bottom, baseline - font.GetAscent() + font.GetHeight());
    bool partlyCovered = false;
    for (int32_t i = 0; i < 80 * 40; ++i) {
        const Color pixel = Color::FromArgb(image->GetPixels()[i]);
        if (pixel.mAlpha == 0) {
            EXPECT_EQ(image->GetPixels()[i], 0u);
            continue;
        }
        // "Over" a transparent pixel keeps 255/256 of a channel.
        EXPECT_GE(pixel.mRed, 254);
        EXPECT_EQ(pixel.mRed, pixel.mGreen);
        EXPECT_EQ(pixel.mRed, pixel.mBlue);
        partlyCovered = partlyCovered || pixel.mAlpha < 255;
    }
    // Text with hard edges would pass every check in the loop; at least one partly covered pixel
    // shows that the edges are smoothed.
    EXPECT_TRUE(partlyCovered);
}

// The first two pictures must match pixel for pixel: drawing at x = 10, and at x = 0 with a
// translation of 10.7. Rounding the translation would start the text at 11 and break the match.
TEST(SysFont, TextStaysInsideTheClipAndFollowsTheTranslation) {
    SysFont font(nullptr, kFace, 14, 0);
    constexpr uint32_t kGrey = 0xFF808080;

    auto reference = BlankImage(100, 40, kGrey);
    Graphics plain(reference.get());
    plain.mFont = &font;
    plain.DrawText("Mixed text", 10, 20);

    auto translated = BlankImage(100, 40, kGrey);
    Graphics moved(translated.get());
    moved.mFont = &font;
    moved.mTransX = 10.7f;  // truncated: starts at x + 10
    moved.DrawText("Mixed text", 0, 20);
    EXPECT_EQ(std::vector<uint32_t>(reference->GetPixels(), reference->GetPixels() + 4000),
              std::vector<uint32_t>(translated->GetPixels(), translated->GetPixels() + 4000));

    auto clipped = BlankImage(100, 40, kGrey);
    Graphics g(clipped.get());
    g.mFont = &font;
    // Columns 20 to 49 and rows 12 to 17 may change. The text starts at x = 10 and its baseline is
    // at 20, so it begins left of the clip and reaches below it.
    g.ClipRect(20, 12, 30, 6);
    g.DrawText("Mixed text", 10, 20);
    const Changed changed = FindChanged(*clipped, kGrey);
    ASSERT_GT(changed.count, 0);
    EXPECT_GE(changed.left, 20);
    EXPECT_LT(changed.right, 50);
    EXPECT_GE(changed.top, 12);
    EXPECT_LT(changed.bottom, 18);
}

bool HasDarkPixel(MemoryImage& image) {
    for (int32_t i = 0; i < image.mWidth * image.mHeight; ++i) {
        const Color pixel = Color::FromArgb(image.GetPixels()[i]);
        // Transparent pixels are skipped because their red is 0 and would count as dark. White
        // text keeps red near 255, so a dark visible pixel can only come from the shadow.
        if (pixel.mAlpha > 0 && pixel.mRed < 128) {
            return true;
        }
    }
    return false;
}

// Both ways of copying keep the face and size but reset the two effects. The duplicate is held as
// a plain Font, so its shadow flag can't be read here and is judged from the drawn pixels.
TEST(SysFont, DuplicateAndCopyDropShadowAndBold) {
    SysFont font(nullptr, kFace, 12, 0, false, false, true);
    font.mShadow = true;
    font.mSimulateBold = true;
    std::unique_ptr<Font> duplicate = font.Duplicate();
    const SysFont copy(font);
    EXPECT_FALSE(copy.mShadow || copy.mSimulateBold);
    EXPECT_EQ(copy.GetHeight(), font.GetHeight());
    EXPECT_EQ(copy.GetAscent(), font.GetAscent());
    EXPECT_EQ(copy.GetCharacterHeight(), font.GetCharacterHeight());
    EXPECT_EQ(duplicate->StringWidth("Copy"), font.StringWidth("Copy"));

    // The cast gives both list elements the type Font*; without it the element type of the braced
    // list can't be deduced.
    for (Font* drawing : {static_cast<Font*>(&font), duplicate.get()}) {
        auto image = MemoryImage::Create(60, 30);
        Graphics g(image.get());
        g.mFont = drawing;
        g.mColor = Color(255, 255, 255, 255);
        g.DrawText("Shade", 2, 20);
        EXPECT_EQ(HasDarkPixel(*image), drawing == &font);
    }
}

TEST(SysFont, NothingIsDrawnForEmptyTextOrWithoutADestination) {
    SysFont font(nullptr, kFace, 12, 0);
    auto image = BlankImage(20, 20, 0xFF102030);
    Graphics g(image.get());
    g.mFont = &font;
    g.mColor = Color(255, 255, 255, 255);
    g.DrawText("", 0, 10);
    // The explicit length keeps the NUL and the letters behind it in the string; built from the
    // literal alone it would simply be empty.
    g.DrawText(std::string("\0abc", 4), 0, 10);  // a byte text ends at its first NUL
    EXPECT_EQ(FindChanged(*image, 0xFF102030).count, 0);

    // A Graphics without an image ignores drawing but can still measure: the words don't fit into
    // 30 pixels, so their wrapped height exceeds one line.
    Graphics measuring(nullptr);
    measuring.mFont = &font;
    measuring.DrawText("Nowhere", 0, 10);
    EXPECT_GT(Graphics::GetWrappedTextHeight(measuring, 30, "several words to wrap", -1), font.GetLineSpacing());
}

// ------------------------------------------------------- platform raster

TEST(FontRaster, FamilyNameIsOnlyEverAFamily) {
    // The requested name is a std::string so that it can carry an embedded NUL. In the last row 17
    // = 12 + 1 + 4 characters are passed, and the name is cut at the NUL, which leaves a family
    // that exists. Matching ignores case, and a name that is no installed family, including a
    // path, falls back to DejaVu Sans.
    struct Case {
        std::string requested;
        const char* opened;
    };
    const Case cases[] = {
        {"DejaVu Serif", "DejaVu Serif"},
        {"dejavu sans mono", "DejaVu Sans Mono"},
        {"No Such Family 42", "DejaVu Sans"},
        {"", "DejaVu Sans"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "DejaVu Sans"},
        {"DejaVu Serif:weight=200", "DejaVu Sans"},  // pattern syntax is not parsed
        {std::string("DejaVu Serif\0Mono", 17), "DejaVu Serif"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Platform::FontRaster> raster = Platform::FontRaster::Open(c.requested, false, false, false);
        ASSERT_NE(raster, nullptr) << c.requested;
        EXPECT_EQ(raster->FamilyName(), c.opened) << c.requested;
    }
}

TEST(FontRaster, RendersInsideItsTargetAndLinesOneHeightApart) {
    std::unique_ptr<Platform::FontRaster> raster = Platform::FontRaster::Open(kFace, false, false, true);
    ASSERT_NE(raster, nullptr);
    raster->SetCellHeight(20);
    EXPECT_NEAR(raster->Height(), 20, 1);

    // A 40 x 50 window of rows 48 bytes apart; the bytes beyond must survive.
    constexpr int32_t kPitch = 48;
    std::vector<uint8_t> bytes(kPitch * 50, 0xAB);
    for (int32_t y = 0; y < 50; ++y) {
        std::fill_n(bytes.begin() + y * kPitch, 40, uint8_t{0});
    }
    const Platform::CoverageTarget target{bytes.data(), 40, 50, kPitch};
    // One drawing starts left of the window and the other leaves only ten columns before its right
    // edge, so both sides of the clipping are exercised.
    for (const int32_t x : {-6, 30}) {
        raster->Render(U"W\nW", x, 0, target);
    }
    for (int32_t y = 0; y < 50; ++y) {
        for (int32_t x = 40; x < kPitch; ++x) {
            ASSERT_EQ(bytes[y * kPitch + x], 0xAB) << x << "," << y;
        }
    }
    const int32_t height = raster->Height();
    int32_t covered = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            // The second W repeats the first exactly one height lower. With a height of at most
            // 21, the last row read is 41, which is inside the 50 rows.
            ASSERT_EQ(bytes[y * kPitch + x], bytes[(y + height) * kPitch + x]) << x << "," << y;
            covered += bytes[y * kPitch + x] > 0;
        }
    }
    // A target left blank would pass the row comparison, so some coverage is required as well.
    EXPECT_GT(covered, 0);
}

}  // namespace
}  // namespace Glim
