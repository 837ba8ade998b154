/*
 * Draws and measures short texts with ImageFont and compares widths, glyph rectangles and pixels
 * with values worked out by hand or with pictures drawn directly through Graphics. In most tests a
 * description is written to the current language's folder, a font is made from it with a fake host
 * that serves the glyph picture, and the text goes into a small memory image. The font rebuilds
 * its active layers at the next use after a change of size, scale or tags, so a test that inspects
 * those layers must first prepare or measure. Language and file store are process-wide, and the
 * fixture resets both.
 */
#include "graphics/fonts/ImageFont.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "graphics/fonts/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/Transform.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"
#include "storage/TextConversion.h"
#include "support/TempFolder.h"
#include "FontTestSupport.h"
#include "graphics/surface/SurfaceTestSupport.h"

namespace ImageFontCases {

using FontTest::ArtFromImage;
using FontTest::ImageFromArt;
using Glim::Color;
using Glim::ImageFont;
using Glim::Rect;

// Four glyphs, 4 high: A at 0 (3 wide), B at 4 (4 wide), C at 8 (2 wide) and
// a white block W at 10 (2 wide).
const std::vector<std::string> kGlyphArt = {
    "rrr.ggggbbww",
    "r.r.g..gbbww",
    "rrr.gggg.bww",
    "r.r.g..gbbww",
};

// One layer drawn at 12 points; ascent 4, so the glyph tops lie 4 above the
// baseline; one pixel between characters.
const std::string kMainLayer =
    "SetDefaultPointSize 12;\n"
    "CreateLayer Main;\n"
    "LayerSetImage Main glyphs.png;\n"
    "LayerSetPointSize Main 12;\n"
    "LayerSetAscent Main 4;\n"
    "LayerSetImageMap Main ('A' 'B' 'C' 'W') ((0 0 3 4) (4 0 4 4) (8 0 2 4) (10 0 2 4));\n"
    "LayerSetCharWidths Main ('A' 'B' 'C' 'W') (3 4 2 2);\n"
    "LayerSetSpacing Main 1;\n";

class ImageFontTest : public ::testing::Test {
protected:
    // A picture name resolves to the folder of its description, so the glyphs are registered for
    // both languages in which the tests use them, 0 and 5.
    ImageFontTest() {
        for (int language : {0, 5}) {
            mHost.AddPicture("fonts\\LANG" + std::to_string(language) + "\\glyphs.png", ImageFromArt(kGlyphArt));
        }
    }
    // Puts the process-wide state back, so a test that changed the language does not pass it on to
    // the next one.
    ~ImageFontTest() override {
        Glim::GroupFileStore::Shutdown();
        hxSetLanguage(0);
    }

    // A font read from a description file of the current language's folder.
    std::unique_ptr<ImageFont> MakeFont(const std::string& description) {
        // The counter gives each font its own file, so two fonts in one test do not overwrite each
        // other's description.
        const std::string name = "font" + std::to_string(mFontCount++) + ".txt";
        mFolder.Write("fonts/LANG" + std::to_string(hxGetLanguage()) + "/" + name, description);
        // The store is opened again after the write, so each call must come after the language has
        // been set and the file is in place.
        Glim::GroupFileStore::Init(mFolder.ProgramPath());
        // The name carries no language folder: ImageFont inserts LANG and the number itself, which
        // leads to the file just written.
        return std::make_unique<ImageFont>("fonts\\" + name, &mHost);
    }

    // Draws the text in white with its baseline at y, into a picture of text
    // art; returns the width drawn.
    static int32_t Draw(ImageFont& font, Glim::MemoryImage& image, int32_t x, int32_t y, std::string_view text,
                        std::vector<Rect>* rects = nullptr, Color color = Color::White(), float angle = 0) {
        Glim::Graphics graphics(&image);
        // No drawn text has this width, so a call that leaves the width unset shows up in the
        // comparison.
        int32_t width = -1;
        // Clips to the context's own rectangle. When rects is given, the font replaces its content
        // with one rectangle for each queued glyph.
        font.DrawStringNarrow(graphics, x, y, angle, text, color, graphics.mClipRect, rects, &width);
        return width;
    }

    static std::vector<std::string> Blank(int width, int height, char c = 'k') {
        return std::vector<std::string>(static_cast<size_t>(height), std::string(static_cast<size_t>(width), c));
    }

    TestSupport::TempFolder mFolder;
    // Destroyed after the fonts, which are local to the tests, so the shared images they point to
    // are still there when they release them.
    FontTest::FakeFontHost mHost;  // outlives the fonts
    int mFontCount = 0;
};

// ---------------------------------------------------------------------------
// Drawing

TEST_F(ImageFontTest, GoldenPixelsOfASmallGlyphSet) {
    auto font = MakeFont(kMainLayer);
    auto image = ImageFromArt(Blank(13, 6));
    Glim::Graphics graphics(image.get());
    // An unusual colour, so that a font which left its own colour in the context would be noticed.
    graphics.mColor = Color(1, 2, 3, 4);
    int32_t width = 0;
    // The baseline at 5 less the ascent of 4 puts the glyph tops in row 1. From x = 1, A takes
    // columns 1 to 3, B 5 to 8 and C 10 to 11, with one column of spacing between them.
    font->DrawStringNarrow(graphics, 1, 5, 0, "ABC", Color::White(), graphics.mClipRect, nullptr, &width);

    // Spacing counts between characters and not after the last one, which gives 11.
    EXPECT_EQ(width, 3 + 1 + 4 + 1 + 2);
    EXPECT_EQ(ArtFromImage(*image), (std::vector<std::string>{
                                        "kkkkkkkkkkkkk",
                                        "krrrkggggkbbk",
                                        "krkrkgkkgkbbk",
                                        "krrrkggggkkbk",
                                        "krkrkgkkgkbbk",
                                        "kkkkkkkkkkkkk",
                                    }));
    // The context keeps its own colour and switches.
    EXPECT_EQ(graphics.mColor, Color(1, 2, 3, 4));
    EXPECT_FALSE(graphics.mColorizeImages);
    EXPECT_EQ(graphics.mDrawMode, Glim::kDrawModeNormal);
}

TEST_F(ImageFontTest, DrawTextOfTheContextGoesThroughTheFont) {
    auto font = MakeFont(kMainLayer);
    auto image = ImageFromArt(Blank(6, 4));
    Glim::Graphics graphics(image.get());
    graphics.mFont = font.get();
    graphics.mColor = Color::White();
    // The context's translation is added to the position, so C, drawn at 0, appears in column 1.
    graphics.mTransX = 1;
    graphics.DrawText("C", 0, 4);
    EXPECT_EQ(ArtFromImage(*image), (std::vector<std::string>{"kbbkkk", "kbbkkk", "kkbkkk", "kbbkkk"}));
}

struct OrderCase {
    const char* mName;
    // Layers with a lower base order are drawn first, for the whole text. With equal orders the
    // characters are drawn one after the other, each with its layers.
    int mShadowOrder;
    const char* mOverlap;  // the pixel where the second shadow meets the first fill
};

class ImageFontOrderTest : public ImageFontTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ImageFontOrderTest, ShadowsOfTheWholeTextLieUnderTheFills) {
    // The shadow is black and one pixel to the left, so the second letter's
    // shadow covers the first letter's last column.
    auto font = MakeFont(kMainLayer + "LayerSetSpacing Main 0;\nCreateLayerFrom Shadow Main;\n"
                                      "LayerSetColorMult Shadow (0 0 0 1);\nLayerSetOffset Shadow (-1 0);\n"
                                      "LayerSetBaseOrder Shadow " +
                         std::to_string(GetParam().mShadowOrder) + ";\n");
    // The grey ground differs from both the red fill and the black shadow, so the pixel read below
    // tells which of them lies on top.
    auto image = ImageFromArt(Blank(8, 4, 'y'));
    Draw(*font, *image, 1, 4, "AA");
    // Without spacing the first A covers columns 1 to 3 and the second 4 to 6. The second shadow,
    // moved left by one, covers 3 to 5, so column 3 is where it meets the first fill.
    EXPECT_EQ(ArtFromImage(*image)[0].substr(3, 1), GetParam().mOverlap);
}

const OrderCase kOrderCases[] = {
    {"ShadowBelow", -1, "r"},
    {"SameOrderDrawsCharacterByCharacter", 0, "k"},
};

INSTANTIATE_TEST_SUITE_P(ImageFont, ImageFontOrderTest, ::testing::ValuesIn(kOrderCases),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.mName; });

struct ColorCase {
    const char* mName;
    const char* mLayerCommands;
    Color mTextColor;
    // The colour with which the glyph is expected to be tinted, before it is blended with the
    // ground.
    Color mExpected;
};

class ImageFontColorTest : public ImageFontTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(ImageFontColorTest, LayerTintsTheTextColour) {
    const ColorCase& testCase = GetParam();
    auto font = MakeFont(kMainLayer + testCase.mLayerCommands);
    auto drawn = ImageFromArt(Blank(4, 4, 'y'));
    // W is a solid white block, so its pixels take on the tint unchanged.
    Draw(*font, *drawn, 1, 4, "W", nullptr, testCase.mTextColor);

    auto glyphs = ImageFromArt(kGlyphArt);
    auto expected = ImageFromArt(Blank(4, 4, 'y'));
    Glim::Graphics reference(expected.get());
    // The reference draws the same region straight through Graphics with the expected colour. Both
    // pictures therefore go through the same blending, and the half-transparent case needs no
    // rounding worked out here.
    reference.mColorizeImages = true;
    reference.mColor = testCase.mExpected;
    reference.DrawImageRegion(glyphs.get(), 1, 0, Rect(10, 0, 2, 4));
    EXPECT_EQ(FontTest::PixelsOf(*drawn), FontTest::PixelsOf(*expected));
}

// Multiplying comes before adding, channel by channel. AddSaturates: red 200 x 1 + 0x64 (100) =
// 300, held at 255, while green and blue are 0 after the multiplication. AddAlone: 0.2 x 255 = 51,
// so green becomes 100 + 51 = 151.
const ColorCase kColorCases[] = {
    {"MultiplyKeepsRed", "LayerSetColorMult Main (1 0 0 1);", Color(200, 200, 200, 255), Color(200, 0, 0, 255)},
    {"AddSaturates", "LayerSetColorMult Main (1 0 0 1);\nLayerSetColorAdd Main 0x00640000;",
     Color(200, 200, 200, 255), Color(255, 0, 0, 255)},
    {"HalfAlphaText", "", Color(255, 255, 255, 128), Color(255, 255, 255, 128)},
    {"AddAlone", "LayerSetColorAdd Main (0 0.2 0 0);", Color(100, 100, 100, 255), Color(100, 151, 100, 255)},
};

INSTANTIATE_TEST_SUITE_P(ImageFont, ImageFontColorTest, ::testing::ValuesIn(kColorCases),
                         [](const ::testing::TestParamInfo<ColorCase>& info) { return info.param.mName; });

struct DrawModeCase {
    const char* mName;
    const char* mLayerCommands;
    // The context's mode before the text is drawn; it must be back in place afterwards, whichever
    // mode the layer used.
    int mContextMode;
    int mExpectedMode;
};

class ImageFontDrawModeTest : public ImageFontTest, public ::testing::WithParamInterface<DrawModeCase> {};

TEST_P(ImageFontDrawModeTest, LayerModeOverridesTheContextsForItsGlyphs) {
    const DrawModeCase& testCase = GetParam();
    auto font = MakeFont(kMainLayer + testCase.mLayerCommands);
    // The grey ground matters: added to black, an opaque red glyph gives the same pixels as drawn
    // normally, and the two modes could not be told apart.
    auto drawn = ImageFromArt(Blank(5, 4, 'y'));
    Glim::Graphics graphics(drawn.get());
    graphics.mDrawMode = testCase.mContextMode;
    font->DrawString(graphics, 1, 4, 0, "A", Color::White(), graphics.mClipRect);
    EXPECT_EQ(graphics.mDrawMode, testCase.mContextMode);

    auto glyphs = ImageFromArt(kGlyphArt);
    auto expected = ImageFromArt(Blank(5, 4, 'y'));
    Glim::Graphics reference(expected.get());
    // The glyph drawn directly in the expected mode, at the place where the text puts it: x = 1,
    // baseline 4 less ascent 4.
    reference.mDrawMode = testCase.mExpectedMode;
    reference.DrawImageRegion(glyphs.get(), 1, 0, Rect(0, 0, 3, 4));
    EXPECT_EQ(FontTest::PixelsOf(*drawn), FontTest::PixelsOf(*expected));
}

// A layer without LayerSetDrawMode takes the context's mode, which differs from a layer that asks
// for mode 0: that one draws normally even in an additive context.
const DrawModeCase kDrawModeCases[] = {
    {"LayerAdditive", "LayerSetDrawMode Main 1;", Glim::kDrawModeNormal, Glim::kDrawModeAdditive},
    {"LayerNormalInAdditiveContext", "LayerSetDrawMode Main 0;", Glim::kDrawModeAdditive, Glim::kDrawModeNormal},
    {"LayerWithoutModeUsesTheContexts", "", Glim::kDrawModeAdditive, Glim::kDrawModeAdditive},
};

INSTANTIATE_TEST_SUITE_P(ImageFont, ImageFontDrawModeTest, ::testing::ValuesIn(kDrawModeCases),
                         [](const ::testing::TestParamInfo<DrawModeCase>& info) { return info.param.mName; });

// A description the store lacks gives an empty font and one line in the
// miss log, under the language folder's name.
TEST_F(ImageFontTest, MissingDescriptionIsRecordedOnce) {
    Glim::GroupFileStore::Init(mFolder.ProgramPath());
    // The miss log belongs to the process, so entries from earlier tests are removed before
    // counting.
    Platform::ClearRecordedMisses();
    for (int i = 0; i < 2; ++i) {
        ImageFont font("fonts\\Nowhere.txt", &mHost);
        // The font object is usable without its description: it has no layers, so every text
        // measures 0.
        EXPECT_EQ(font.StringWidth("Velmora"), 0);
    }
    // The second font asks for the same name and adds no second entry. The language folder keeps
    // its capitals, while the file name is logged in lower case.
    EXPECT_EQ(Platform::RecordedMisses(), std::vector<std::string>{"font fonts\\LANG0\\nowhere.txt"});
    MakeFont(kMainLayer);
    // A font whose file is found leaves the log as it was.
    EXPECT_EQ(Platform::RecordedMisses().size(), 1u);
    Platform::ClearRecordedMisses();
}

TEST_F(ImageFontTest, TextIsCutWhereTheGlyphQueueIsFull) {
    // Three layers without images: they measure and queue but draw nothing.
    auto font = MakeFont("CreateLayer One; LayerSetCharWidths One ('A') (4);"
                         "CreateLayer Two; LayerSetCharWidths Two ('A') (6);"
                         "CreateLayer Three; LayerSetCharWidths Three ('A') (5);");
    auto image = ImageFromArt(Blank(4, 4));
    std::vector<Rect> rects;
    const int perCharacter = 3;
    const int fullCharacters = ImageFont::kMaxQueuedGlyphs / perCharacter;  // 1365, one record left

    // A character advances by its widest layer, here 6 of 4, 6 and 5. All three layers queue a
    // record, so 1365 characters use 1365 x 3 = 4095.
    EXPECT_EQ(Draw(*font, *image, 0, 0, std::string(fullCharacters, 'A'), &rects), fullCharacters * 6);
    EXPECT_EQ(rects.size(), static_cast<size_t>(fullCharacters * perCharacter));
    // The next character queues its first layer only and moves the cursor that
    // far; later ones queue nothing and do not move it.
    for (int length : {fullCharacters + 1, fullCharacters + 50}) {
        // The last free record goes to layer One, whose width is 4, hence the + 4 in place of a
        // full 6; the fiftieth extra character changes nothing more.
        EXPECT_EQ(Draw(*font, *image, 0, 0, std::string(static_cast<size_t>(length), 'A'), &rects),
                  fullCharacters * 6 + 4);
        // The same vector is passed to every draw and is refilled, not extended; otherwise the
        // counts would add up.
        EXPECT_EQ(rects.size(), static_cast<size_t>(ImageFont::kMaxQueuedGlyphs));
    }
    // Measuring knows no queue.
    EXPECT_EQ(font->StringWidth(std::string(fullCharacters + 50, 'A')), (fullCharacters + 50) * 6);
}

// A text's glyphs, each a draw of its own, go onto a surface under one lock
// of it; a picture whose draws go to its memory pixels is not locked.
TEST_F(ImageFontTest, ATextLocksASurfaceOnceForAllItsGlyphs) {
    auto font = MakeFont(kMainLayer);
    SurfaceTest::WindowedDisplay display(Platform::PixelFormatXrgb8888);
    auto surface = display.MakeTarget(24, 6, 0);
    // Keyed: it has a surface, but its draws go to its pixels.
    std::vector<uint32_t> keyedPixels(24 * 6, 0xFF000000u);
    // A single fully transparent pixel among opaque ones makes the picture a keyed one.
    keyedPixels[0] = 0;
    auto keyed = display.MakeImage(24, 6, keyedPixels);
    ASSERT_TRUE(keyed->CreateSurface());
    struct Case {
        const char* name;
        Glim::DDImage* image;
        uint32_t locks;
    };
    const Case cases[] = {{"surface", surface.get(), 1}, {"keyed picture", keyed.get(), 0}};
    for (const Case& c : cases) {
        // The counter covers the whole life of the display, so the test compares the difference
        // made by this one text.
        const uint32_t before = display.mDriver->CallCount(Platform::DisplayCall::Lock);
        Glim::Graphics graphics(c.image);
        // Five glyphs, so a lock for each of them would give 5 in place of 1.
        font->DrawStringNarrow(graphics, 1, 5, 0, "ABCAB", Color::White(), graphics.mClipRect, nullptr, nullptr);
        EXPECT_EQ(display.mDriver->CallCount(Platform::DisplayCall::Lock) - before, c.locks) << c.name;
        // Every lock taken must be given back by the time the call returns.
        EXPECT_EQ(c.image->m_iLockDepth, 0) << c.name;
    }
    // The glyphs are there: the first column of A is red, the gaps keep the
    // surface's black.
    const std::vector<uint32_t> raw = SurfaceTest::RawPixels(*surface);
    // Pixels are stored row by row, 24 to a row: 1 * 24 + 1 is row 1, column 1. The mask drops the
    // top byte, which carries no colour in this format.
    EXPECT_EQ(raw[1 * 24 + 1] & 0xFFFFFF, 0xFF0000u);
    // Column 4 is the spacing between A, in columns 1 to 3, and B, which starts at 5.
    EXPECT_EQ(raw[1 * 24 + 4] & 0xFFFFFF, 0u);
}

TEST_F(ImageFontTest, RotatedTextTurnsEachGlyphAboutItsCentre) {
    auto font = MakeFont(kMainLayer);
    auto drawn = ImageFromArt(Blank(20, 20));
    Glim::Graphics graphics(drawn.get());
    // A quarter turn takes the text to negative y, so the origin is moved into the picture; the
    // centres end up at (12, 9) and (12, 4).
    graphics.mTransX = 10;
    graphics.mTransY = 10;
    font->DrawStringNarrow(graphics, 0, 4, 90, "AB", Color::White(), graphics.mClipRect, nullptr, nullptr);

    // Unturned, A would lie at (0, 0) and B at (4, 0): centres (1, 2) and
    // (6, 2), which a quarter turn takes to (2, -1) and (2, -6).
    auto glyphs = ImageFromArt(kGlyphArt);
    auto expected = ImageFromArt(Blank(20, 20));
    Glim::Graphics reference(expected.get());
    reference.mTransX = 10;
    reference.mTransY = 10;
    Glim::Transform turn;
    // Centres are whole pixels: A is 3 wide, so its centre is at 3 / 2 = 1, and B's at 4 + 4 / 2 =
    // 6. The turn takes (x, y) to (y, -x).
    turn.RotateDeg(90);
    reference.DrawImageTransform(glyphs.get(), turn, 2, -1, Rect(0, 0, 3, 4));
    reference.DrawImageTransform(glyphs.get(), turn, 2, -6, Rect(4, 0, 4, 4));
    EXPECT_EQ(ArtFromImage(*drawn), ArtFromImage(*expected));
    // Two empty pictures would also be equal, so this makes sure that something was drawn.
    EXPECT_NE(ArtFromImage(*drawn), Blank(20, 20));
}

TEST_F(ImageFontTest, DrawsFromSeveralThreadsOneTextAtATime) {
    // The second font draws its glyphs black, so a glyph that reached the
    // wrong context shows.
    auto first = MakeFont(kMainLayer);
    // B is pure green; multiplied by (1 0 0 1) its green drops to 0 and black remains.
    auto second = MakeFont(kMainLayer + "LayerSetColorMult Main (1 0 0 1);");
    // 600 glyphs of 4 pixels with 599 gaps of 1 are 2999 wide, which just fits the pictures of
    // 3000.
    const std::string text(600, 'B');
    std::atomic<int> ready{0};
    const auto drawMany = [&text, &ready](ImageFont& font, Glim::MemoryImage& image) {
        ++ready;
        // Both threads wait here until the other has arrived, so that their draws really overlap
        // in time.
        while (ready.load() < 2) {
        }
        // The glyph pixels are either opaque or fully transparent, so a hundred draws over each
        // other leave the same picture as one.
        for (int i = 0; i < 100; ++i) {
            Draw(font, image, 0, 4, text);
        }
    };
    auto alone = ImageFromArt(Blank(3000, 4, 'y'));
    auto secondAlone = ImageFromArt(Blank(3000, 4, 'y'));
    Draw(*first, *alone, 0, 4, text);
    Draw(*second, *secondAlone, 0, 4, text);
    // If the two references were equal, a glyph in the wrong picture could not be seen, and the
    // comparison below would prove nothing.
    ASSERT_NE(FontTest::PixelsOf(*alone), FontTest::PixelsOf(*secondAlone));

    auto together = ImageFromArt(Blank(3000, 4, 'y'));
    auto secondTogether = ImageFromArt(Blank(3000, 4, 'y'));
    // Each thread has its own font and picture, so any mixing would come from state that the fonts
    // share.
    std::thread other([&] { drawMany(*second, *secondTogether); });
    drawMany(*first, *together);
    // The second picture may be read only after its thread has ended.
    other.join();
    // Comparing inside EXPECT_TRUE keeps a failure from printing the 12000 pixel values.
    EXPECT_TRUE(FontTest::PixelsOf(*together) == FontTest::PixelsOf(*alone));
    EXPECT_TRUE(FontTest::PixelsOf(*secondTogether) == FontTest::PixelsOf(*secondAlone));
}

// ---------------------------------------------------------------------------
// Measuring, spacing and kerning

TEST_F(ImageFontTest, SpacingAndKerningLieBetweenCharacters) {
    auto font = MakeFont(kMainLayer + "LayerSetKerningPairs Main ('AB') (-3);\nSetCharMap ('a') ('A');\n");
    EXPECT_EQ(font->StringWidth("A"), 3);
    EXPECT_EQ(font->StringWidth("BA"), 4 + 1 + 3);
    EXPECT_EQ(font->StringWidth("AB"), 3 + 1 - 3 + 4);
    EXPECT_EQ(font->StringWidth("aB"), 3 + 1 - 3 + 4);  // mapped before measuring
    EXPECT_EQ(font->CharWidth('B'), 4);
    // The second argument is the character before: B after A takes its own 4, the spacing 1 and
    // the kerning -3, which is 2.
    EXPECT_EQ(font->CharWidthKern('B', 'A'), 4 + 1 - 3);

    auto image = ImageFromArt(Blank(16, 4));
    std::vector<Rect> rects;
    EXPECT_EQ(Draw(*font, *image, 5, 4, "ABA", &rects), 3 + 1 - 3 + 4 + 1 + 3);
    // B starts at 5 + 3 + 1 - 3 = 6 and overlaps A; the last A starts at 6 + 4 + 1 = 11. The pair
    // 'BA' has no kerning, since pairs are ordered.
    EXPECT_EQ(rects, (std::vector<Rect>{Rect(5, 0, 3, 4), Rect(6, 0, 4, 4), Rect(11, 0, 3, 4)}));
}

TEST_F(ImageFontTest, OffsetsMoveGlyphsButNotTheFirstCharactersOwn) {
    auto font = MakeFont(kMainLayer + "LayerSetCharOffsets Main ('A') ((2 1));\nLayerSetOffset Main (1 -1);\n");
    auto image = ImageFromArt(Blank(16, 8));
    std::vector<Rect> rects;
    Draw(*font, *image, 0, 4, "AA", &rects);
    // The first A lies at 0 + 1, from the layer's offset alone; the second adds its own 2 and the
    // advance of 3 + 1. Vertically both give 4 - 4 + 1 - 1 = 0, so what the first character loses
    // is the horizontal part of its own offset.
    EXPECT_EQ(rects, (std::vector<Rect>{Rect(1, 0, 3, 4), Rect(1 + 2 + 4, 0, 3, 4)}));
}

TEST_F(ImageFontTest, ScaledLayersAdvanceByTheSizeFactor) {
    auto font = MakeFont(kMainLayer + "LayerSetKerningPairs Main ('AB') (1);\n");
    font->SetPointSize(18);  // 1.5 times the layer's size
    // 3 x 1.5 = 4.5 is cut to 4.
    EXPECT_EQ(font->StringWidth("A"), 4);
    // Kerning and spacing are added before scaling, (1 + 1) x 1.5 = 3, and B gives 4 x 1.5 = 6.
    EXPECT_EQ(font->StringWidth("AB"), 4 + 3 + 6);  // kerning and spacing scale too
    EXPECT_EQ(font->GetAscent(), 6);
    EXPECT_EQ(font->GetHeight(), 6);

    auto image = ImageFromArt(Blank(20, 8));
    std::vector<Rect> rects;
    EXPECT_EQ(Draw(*font, *image, 0, 7, "AB", &rects), 4 + 3 + 6);
    ASSERT_EQ(font->GetActiveLayers().size(), 1u);
    const Glim::ActiveFontLayer& active = *font->GetActiveLayers()[0];
    // A layer owns a picture when its glyphs had to be rescaled; at its own size it has none and
    // this pointer is null.
    ASSERT_NE(active.mOwnedImage, nullptr);
    EXPECT_EQ(active.mScaledImage, active.mOwnedImage.get());
    // The widths of A, B, C and W at 1.5 times their size: 4.5 is cut to 4, then 6, 3 and 3,
    // together 16.
    EXPECT_EQ(active.mOwnedImage->mWidth, 4 + 6 + 3 + 3);  // every glyph, side by side
    EXPECT_EQ(active.mOwnedImage->mHeight, 6);
    // The baseline at 7 less the scaled ascent of 6 puts the tops at 1, and B starts at 4 + 3 = 7.
    EXPECT_EQ(rects, (std::vector<Rect>{Rect(0, 1, 4, 6), Rect(7, 1, 6, 6)}));
    // A is drawn from the rescaled picture (opaque in its top-left corner).
    EXPECT_EQ(image->GetPixels()[1 * 20 + 0], active.mOwnedImage->GetPixels()[0]);
    EXPECT_EQ(active.mOwnedImage->GetPixels()[0] >> 24, 0xFFu);
}

TEST_F(ImageFontTest, ScaleChangesBelowAThousandthAreIgnored) {
    auto font = MakeFont(kMainLayer);
    font->SetScale(1.0005);
    // Needed before looking at the layers, because GetActiveLayers() returns what was last built
    // and builds nothing itself.
    font->EnsurePrepared();
    EXPECT_EQ(font->GetScale(), 1.0);
    EXPECT_EQ(font->GetActiveLayers()[0]->mOwnedImage, nullptr);

    font->SetScale(1.002);
    // SetScale takes the new value but leaves the old layers standing; the measuring call below is
    // what rebuilds them.
    EXPECT_EQ(font->GetActiveLayers()[0]->mOwnedImage, nullptr);  // rebuilt at the next use
    // 4 x 1.002 is cut to 4, so the width is unchanged and the new picture is the visible sign of
    // the rebuild.
    EXPECT_EQ(font->StringWidth("B"), 4);
    EXPECT_NE(font->GetActiveLayers()[0]->mOwnedImage, nullptr);
}

// ---------------------------------------------------------------------------
// Layer choice

struct LayerChoiceCase {
    const char* mName;
    int mPointSize;
    std::vector<std::string> mTags;
    // The expected layers in the order of their creation, spelled as in the list of names that the
    // test searches.
    std::vector<std::string> mLayers;
};

class ImageFontLayerChoiceTest : public ImageFontTest, public ::testing::WithParamInterface<LayerChoiceCase> {};

TEST_P(ImageFontLayerChoiceTest, LayersTakePartBySizeAndTags) {
    // An upper bound of -1 leaves the range open. A layer without range or tags, such as Base,
    // always takes part.
    auto font = MakeFont("SetDefaultPointSize 12;"
                         "CreateLayer Base;"
                         "CreateLayer Small; LayerPointRange Small 10 14;"
                         "CreateLayer Large; LayerPointRange Large 16 -1;"
                         "CreateLayer Outline; LayerRequireTags Outline ('outline');"
                         "CreateLayer NoGlow; LayerExcludeTags NoGlow ('Glow');");
    font->SetPointSize(GetParam().mPointSize);
    for (const std::string& tag : GetParam().mTags) {
        font->AddTag(tag);
    }
    // Size and tags take effect when the layers are built, so this must follow both.
    font->EnsurePrepared();
    std::vector<std::string> names;
    for (const auto& active : font->GetActiveLayers()) {
        for (const char* name : {"BASE", "SMALL", "LARGE", "OUTLINE", "NOGLOW"}) {
            // An active layer points back to its description layer, so the name is found by
            // comparing addresses.
            if (font->GetFontData().FindLayer(name) == active->mBaseFontLayer) {
                names.push_back(name);
            }
        }
    }
    EXPECT_EQ(names, GetParam().mLayers);
}

// Both bounds belong to the range: 10 and 14 include Small, 9 and 15 do not. At 15 Large is
// missing too, since it starts at 16. The tags are spelled in differing case on purpose of the
// comparison, as in 'Glow' against glow.
const LayerChoiceCase kLayerChoiceCases[] = {
    {"BelowTheRange", 9, {}, {"BASE", "NOGLOW"}},
    {"AtTheLowerBound", 10, {}, {"BASE", "SMALL", "NOGLOW"}},
    {"AtTheUpperBound", 14, {}, {"BASE", "SMALL", "NOGLOW"}},
    {"AboveTheRange", 15, {}, {"BASE", "NOGLOW"}},
    {"OpenRange", 1000, {}, {"BASE", "LARGE", "NOGLOW"}},
    {"RequiredTag", 12, {"Outline"}, {"BASE", "SMALL", "OUTLINE", "NOGLOW"}},
    {"ExcludedTag", 12, {"glow"}, {"BASE", "SMALL"}},
    {"BothTags", 12, {"glow", "OUTLINE"}, {"BASE", "SMALL", "OUTLINE"}},
};

INSTANTIATE_TEST_SUITE_P(ImageFont, ImageFontLayerChoiceTest, ::testing::ValuesIn(kLayerChoiceCases),
                         [](const ::testing::TestParamInfo<LayerChoiceCase>& info) { return info.param.mName; });

TEST_F(ImageFontTest, TagsAreUpperCasedAndChangesRebuildTheLayers) {
    auto font = MakeFont(kMainLayer + "CreateLayer Outline; LayerRequireTags Outline ('OUTLINE');"
                                      "LayerSetCharWidths Outline ('A') (9);");
    EXPECT_EQ(font->StringWidth("A"), 3);
    EXPECT_TRUE(font->AddTag("outline"));
    EXPECT_TRUE(font->HasTag("OUTLINE"));
    EXPECT_TRUE(font->HasTag("outline"));
    // False says that the tag was already there, whatever the spelling, and that nothing changed.
    EXPECT_FALSE(font->AddTag("Outline"));
    // With the tag set, Outline takes part beside Main, and the wider of 9 and 3 counts.
    EXPECT_EQ(font->StringWidth("A"), 9);
    EXPECT_TRUE(font->RemoveTag("OutLine"));
    EXPECT_FALSE(font->RemoveTag("outline"));
    EXPECT_EQ(font->StringWidth("A"), 3);
}

// ---------------------------------------------------------------------------
// Loading

TEST_F(ImageFontTest, FontsComeFromTheLanguagesFolder) {
    // The file with the plain name exists so that a wrong fall-back to it would show as a loaded
    // font.
    mFolder.Write("fonts/title.txt", "SetDefaultPointSize 1;");
    mFolder.Write("fonts/LANG5/title.txt", "SetDefaultPointSize 5;");
    mFolder.Write("fonts/LANG12/title.txt", "SetDefaultPointSize 12;");
    Glim::GroupFileStore::Init(mFolder.ProgramPath());
    for (int language : {5, 12}) {
        hxSetLanguage(static_cast<uint8_t>(language));
        // The spelling differs from the files on disk, so the lookup has to ignore case in the
        // folder and the name.
        ImageFont font("Fonts\\Title.txt", &mHost);
        EXPECT_EQ(font.GetDefaultPointSize(), language);
        // A new font starts at the default size of its description until SetPointSize changes it.
        EXPECT_EQ(font.GetPointSize(), language);
    }
    hxSetLanguage(3);
    ImageFont noFolder("fonts\\title.txt", &mHost);  // no fall-back to the plain name
    EXPECT_FALSE(noFolder.GetFontData().IsLoaded());
}

TEST_F(ImageFontTest, FontWhoseDescriptionStoppedMeasuresAndDrawsNothing) {
    // The faulty command comes last, after a complete and usable layer, so the test shows that
    // layers read before an error are not used.
    auto font = MakeFont(kMainLayer + "LayerSetDrawMode Main 2;\n");
    EXPECT_EQ(mHost.mMessages.size(), 1u);
    EXPECT_EQ(font->StringWidth("ABC"), 0);
    EXPECT_EQ(font->CharWidth('A'), 0);
    EXPECT_EQ(font->GetHeight(), 0);
    EXPECT_EQ(font->GetAscent(), 0);
    auto image = ImageFromArt(Blank(8, 4));
    // Starts with an entry, so that the check below proves the list is emptied even when nothing
    // is drawn.
    std::vector<Rect> rects{Rect(1, 1, 1, 1)};
    EXPECT_EQ(Draw(*font, *image, 0, 4, "ABC", &rects), 0);
    EXPECT_TRUE(rects.empty());
    EXPECT_EQ(ArtFromImage(*image), Blank(8, 4));
}

TEST_F(ImageFontTest, DuplicateSharesTheDescriptionAndCopiesRescaledImages) {
    auto font = MakeFont(kMainLayer + "Define Greeting ('hi' (1 2));\n");
    // Twice the layer's size of 12, so that the font owns a rescaled picture which Duplicate has
    // to deal with.
    font->SetPointSize(24);
    font->EnsurePrepared();
    std::unique_ptr<Glim::Font> copy = font->Duplicate();
    auto& duplicate = static_cast<ImageFont&>(*copy);
    // The same object and not an equal one: the description is held in common by both fonts.
    EXPECT_EQ(&duplicate.GetFontData(), &font->GetFontData());
    EXPECT_EQ(duplicate.GetDefine("greeting"), "(hi, (1, 2))");
    // An unknown define gives an empty text and no error.
    EXPECT_EQ(duplicate.GetDefine("nothing"), "");
    ASSERT_EQ(duplicate.GetActiveLayers().size(), 1u);
    EXPECT_NE(duplicate.GetActiveLayers()[0]->mOwnedImage, font->GetActiveLayers()[0]->mOwnedImage);

    auto before = ImageFromArt(Blank(12, 8));
    Draw(*font, *before, 0, 8, "A");
    // Destroys the original with its rescaled picture; a duplicate that still pointed into it
    // could not draw the same text again.
    font.reset();  // the duplicate keeps the description and its own images
    auto after = ImageFromArt(Blank(12, 8));
    Draw(duplicate, *after, 0, 8, "A");
    EXPECT_EQ(FontTest::PixelsOf(*after), FontTest::PixelsOf(*before));
    EXPECT_NE(ArtFromImage(*after), Blank(12, 8));
}

TEST_F(ImageFontTest, OlderFormDrawsFromItsImage) {
    // The space is 2 wide and the ascent 4. A's width of 4 takes in the empty column after it, so
    // the cells are A at 0, B at 4 and C at 8.
    mFolder.Write("fonts/layout.txt", "2 4\nA 4 B 4 C 2\n");
    Glim::GroupFileStore::Init(mFolder.ProgramPath());
    // Declared before the font, so it is destroyed after it; the font's layer points to this
    // picture and makes no copy at this size.
    auto glyphs = ImageFromArt(kGlyphArt);
    auto font = ImageFont::ImageFontFromImage(glyphs.get(), "fonts\\layout.txt");
    EXPECT_EQ(font->StringWidth("a c"), 4 + 2 + 2);  // lower case drawn with capitals
    EXPECT_EQ(font->GetAscent(), 4);
    auto image = ImageFromArt(Blank(9, 4));
    // This form has no spacing: C covers columns 0 and 1, the space 2 and 3, and A starts at 4.
    EXPECT_EQ(Draw(*font, *image, 0, 4, "C A"), 8);
    EXPECT_EQ(ArtFromImage(*image), (std::vector<std::string>{"bbkkrrrkk", "bbkkrkrkk", "kbkkrrrkk", "bbkkrkrkk"}));
}

// ---------------------------------------------------------------------------
// Languages 5 and 6: UTF-8 texts and 16-bit codes

class ImageFontWideTest : public ImageFontTest {
protected:
    // The language must be set before MakeFont, which picks the folder by it; 5 is one of the two
    // with a registered picture. The base fixture's destructor sets it back.
    void SetUp() override { hxSetLanguage(5); }
};

TEST_F(ImageFontWideTest, WideTextsUseSixteenBitGlyphsWithoutSpacing) {
    const std::string kIdeograph = "\xE4\xB8\x80";  // U+4E00
    auto font = MakeFont(kMainLayer +
                         "LayerSetImageMap Main ('0x4E00') ((4 0 4 4));\n"
                         "LayerSetCharWidths Main ('0x4E00') (5);\n"
                         "LayerSetCharOffsets Main ('A') ((2 0));\n"
                         "CreateLayer Latin; LayerSetCharWidths Latin ('A') (7);\n");
    // A advances by the wider of Main's 3 and Latin's 7, and the layer's spacing of 1 is left out
    // in wide texts.
    EXPECT_EQ(font->StringWidth("A" + kIdeograph), 7 + 5);
    EXPECT_EQ(font->CharWidthWide(0x4E00), 5);

    auto image = ImageFromArt(Blank(16, 4));
    std::vector<Rect> rects;
    Glim::Graphics graphics(image.get());
    int32_t width = 0;
    font->DrawStringWide(graphics, 1, 4, 0, "A" + kIdeograph, Color::White(), graphics.mClipRect, &rects, &width);
    // The first character's own offset counts here; the Latin layer has no
    // row for U+4E00 and queues nothing for it.
    EXPECT_EQ(rects, (std::vector<Rect>{Rect(3, 0, 3, 4), Rect(1, 4, 0, 0), Rect(8, 0, 4, 4)}));
    EXPECT_EQ(width, 7 + 5);
    // The ideograph borrows B's region of the glyph picture, hence the green at columns 8 to 11.
    EXPECT_EQ(ArtFromImage(*image)[0], "kkkrrrkkggggkkkk");
}

}  // namespace
