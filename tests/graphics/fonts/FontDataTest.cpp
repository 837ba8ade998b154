/*
 * Feeds short font descriptions to Glim::FontData and compares what comes out: the load result,
 * the report texts, the user messages and the stored layers and defines. A table drives the
 * command errors, single tests look at stored values, and a last group reads real files from a
 * temporary folder through the group file store. The fixtures share a fake host, which serves
 * pictures and collects message boxes, and one FontData that loads through it. A FontData reads a
 * description once, so tests that need several loads make further objects.
 */
#include "graphics/fonts/FontData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/codecs/ImageLib.h"
#include "graphics/memory/MemoryImage.h"
#include "graphics/memory/SharedImageHandle.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"
#include "FontTestSupport.h"

namespace FontDataCases {

using FontTest::FakeFontHost;
namespace FontError = Glim::FontError;

// The folder part matters: a bare picture name in a description is looked up beside the
// description, so glyphs.png becomes fonts\glyphs.png, the name the fixture registers.
const std::string kFileName = "fonts\\title.txt";

// The file name appears in the report as the caller passed it to the load, with its own slashes
// and case.
std::string Prefix(const std::string& fileName = kFileName) {
    return "Font Descriptor Error in " + fileName + "\r\n";
}

// The box text of an error in a command.
std::string Report(const std::string& text, int line, const std::string& command) {
    // The line is counted from 1 and is the one on which the command starts; the command is quoted
    // without its closing semicolon.
    return Prefix() + text + " on Line " + std::to_string(line) + ":\r\n\r\n" + command;
}

// A 10 x 4 picture holding three glyphs: A at 0 (3 wide), B at 4 (4 wide), C
// at 8 (2 wide).
std::unique_ptr<Glim::MemoryImage> Glyphs() {
    // ImageFromArt takes the width from the first row, so the rows must be equally long. The width
    // of 10 is what the out-of-bounds case below relies on.
    return FontTest::ImageFromArt({
        "rrr.ggggbb",
        "r.r.g..gbb",
        "rrr.gggg.b",
        "r.r.g..gbb",
    });
}

class FontDataTest : public ::testing::Test {
protected:
    // The fake host keys its pictures by upper-case name, so the case used here need not match the
    // case in a description.
    FontDataTest() { mHost.AddPicture("fonts\\glyphs.png", Glyphs()); }

    // True means that reading reached the end, which includes loads that recorded warnings on the
    // way.
    bool Read(const std::string& description) { return mData.LoadFromMemory(&mHost, kFileName, description); }

    // The name must be that of a layer the description created; case does not matter. Tests assert
    // the load first, so that a failed load ends them before they look up layers.
    Glim::FontLayer& Layer(const std::string& name) {
        Glim::FontLayer* layer = mData.FindLayer(name);
        EXPECT_NE(layer, nullptr) << name;
        return *layer;
    }

    FakeFontHost mHost;  // outlives the data: layers release their images into it
    // Members are destroyed in reverse order of declaration, so standing after mHost makes the
    // layers go while the host's shared images still exist.
    Glim::FontData mData;
};

// ---------------------------------------------------------------------------
// Commands and their error reports

struct ExpectedReport {
    const char* mText;
    int mLine;
    // The command as the report quotes it: line breaks between words stay, indentation is dropped,
    // and comments ahead of the command are not part of it.
    const char* mCommand;
};

struct CommandCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* mName;
    const char* mDescription;
    // True does not imply an empty report list: a duplicate layer name and a clamped kerning value
    // are recorded while reading goes on.
    bool mLoaded;
    std::vector<ExpectedReport> mReports;
};

// WithParamInterface adds GetParam() to the existing fixture; TestWithParam would bring in a
// second ::testing::Test base.
class FontDataCommandTest : public FontDataTest, public ::testing::WithParamInterface<CommandCase> {};

// Every report is recorded; the user hears once of a load that stopped,
// and not of one that only warned.
TEST_P(FontDataCommandTest, ReportsWithLineAndCommand) {
    const CommandCase& testCase = GetParam();
    EXPECT_EQ(Read(testCase.mDescription), testCase.mLoaded);
    EXPECT_EQ(mData.IsLoaded(), testCase.mLoaded);
    std::vector<std::string> expected;
    for (const ExpectedReport& report : testCase.mReports) {
        // Builds the full texts, prefix included, so that the comparison of the two vectors covers
        // number, order and wording of the reports at once.
        expected.push_back(Report(report.mText, report.mLine, report.mCommand));
    }
    EXPECT_EQ(mData.GetReports(), expected);
    // The count does not follow the number of reports: an undefined layer yields two reports but a
    // single message.
    EXPECT_EQ(mHost.mMessages.size(), testCase.mLoaded ? 0u : 1u);
}

const CommandCase kCommandCases[] = {
    {"CommandWordsAndLayerNamesIgnoreCase", "createlayer Main;\nLAYERSETHEIGHT main 3;\nlayersetimage MAIN glyphs.png;",
     true, {}},
    {"UnknownCommand", "CreateLayer Main;\nFrobnicate Main;", false,
     {{FontError::kUnknownCommand, 2, "Frobnicate Main"}}},
    {"WrongParameterCount", "SetDefaultPointSize 12 13;", false,
     {{FontError::kParamCount, 1, "SetDefaultPointSize 12 13"}}},
    {"UndefinedLayerIsReportedTwice", "CreateLayer Main;\nLayerSetHeight Mian 3;", false,
     {{FontError::kUndefinedLayer, 2, "LayerSetHeight Mian 3"}, {FontError::kParamType, 2, "LayerSetHeight Mian 3"}}},
    {"LayerGivenAsList", "CreateLayer Main;\nLayerSetHeight (Main) 3;", false,
     {{FontError::kParamType, 2, "LayerSetHeight (Main) 3"}}},
    {"DrawModeTwo", "CreateLayer Main;\nLayerSetDrawMode Main 2;", false,
     {{FontError::kParamType, 2, "LayerSetDrawMode Main 2"}}},
    {"IntegersAreLiteral", "Define SIZE 12;\nSetDefaultPointSize SIZE;", false,
     {{FontError::kParamType, 2, "SetDefaultPointSize SIZE"}}},
    {"DefineNameLooksLikeANumber", "Define 5 (1 2);", false, {{FontError::kParamType, 1, "Define 5 (1 2)"}}},
    {"CharMapLengthsDiffer", "SetCharMap ('a' 'b') ('c');", false,
     {{FontError::kListSizeMismatch, 1, "SetCharMap ('a' 'b') ('c')"}}},
    {"CharMapPairOfTwoCharacters", "SetCharMap ('a' 'bc') ('x' 'y');", false,
     {{FontError::kParamType, 1, "SetCharMap ('a' 'bc') ('x' 'y')"}}},
    {"SecondLayerOfANameGoesOn", "CreateLayer Main;\nCreateLayer main;\nSetDefaultPointSize 9;", true,
     {{FontError::kLayerExists, 2, "CreateLayer main"}}},
    {"ImageMapWithoutImage", "CreateLayer Main;\nLayerSetImageMap Main ('A') ((0 0 3 4));", false,
     {{FontError::kImageNotSet, 2, "LayerSetImageMap Main ('A') ((0 0 3 4))"}}},
    {"ImageRectOnePixelPastTheRightEdge",
     "CreateLayer Main;\nLayerSetImage Main 'glyphs.png';\nLayerSetImageMap Main ('A' 'C') ((0 0 3 4) (8 0 3 4));",
     false,
     {{FontError::kRectOutOfBounds, 3, "LayerSetImageMap Main ('A' 'C') ((0 0 3 4) (8 0 3 4))"}}},
    {"MissingImage", "CreateLayer Main;\nLayerSetImage Main 'nothing.png';\nLayerSetHeight Main 3;", false,
     {{FontError::kImageLoad, 2, "LayerSetImage Main 'nothing.png'"}}},
    {"ImageAboveTheProgramFolder", "CreateLayer Main;\nLayerSetImage Main '../../secret.png';", false,
     {{FontError::kInvalidFileName, 2, "LayerSetImage Main '../../secret.png'"}}},
    {"ImageAtAnAbsolutePath", "CreateLayer Main;\nLayerSetImage Main '/etc/secret.png';", false,
     {{FontError::kInvalidFileName, 2, "LayerSetImage Main '/etc/secret.png'"}}},
    {"ColourListOfThree", "CreateLayer Main;\nLayerSetColorMult Main (1 0.5 0);", false,
     {{FontError::kParamType, 2, "LayerSetColorMult Main (1 0.5 0)"}}},
    {"OffsetListOfThree", "CreateLayer Main;\nLayerSetOffset Main (1 2 3);", false,
     {{FontError::kParamType, 2, "LayerSetOffset Main (1 2 3)"}}},
    {"ParserErrorsCarryThePrefix", "CreateLayer (Main;", false, {{"Unterminated List", 1, "CreateLayer (Main"}}},
    {"UnknownWordInAList", "CreateLayer Main;\nLayerSetCharWidths Main (a) (1);", false,
     {{"Unable to Dereference \"a\"", 2, "LayerSetCharWidths Main (a) (1)"},
      {FontError::kParamType, 2, "LayerSetCharWidths Main (a) (1)"}}},
    {"CommandOverSeveralLinesReportsItsFirstLine", "CreateLayer Main;\n\n# widths\nLayerSetHeight\n    Main\n    x;",
     false, {{FontError::kParamType, 4, "LayerSetHeight\nMain\nx"}}},
    {"BadOffsetEntryIsReportedAfterTheRest", "CreateLayer Main;\nLayerSetCharOffsets Main ('a' 'bc') ((1 2) (3 4));",
     false, {{FontError::kParamType, 2, "LayerSetCharOffsets Main ('a' 'bc') ((1 2) (3 4))"}}},
    {"KerningBeyondASignedByteIsClampedAndReported",
     "CreateLayer Main;\nLayerSetKerningPairs Main ('AV' 'VA') (-200 5);\nLayerSetHeight Main 3;", true,
     {{FontError::kKerningClamped, 2, "LayerSetKerningPairs Main ('AV' 'VA') (-200 5)"}}},
    {"KerningPairOfThree", "CreateLayer Main;\nLayerSetKerningPairs Main ('AVA') (1);", false,
     {{FontError::kParamType, 2, "LayerSetKerningPairs Main ('AVA') (1)"}}},
};

// The lambda replaces GoogleTest's running numbers with the case names, so inserting a row does
// not rename the other tests.
INSTANTIATE_TEST_SUITE_P(FontData, FontDataCommandTest, ::testing::ValuesIn(kCommandCases),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.mName; });

// ---------------------------------------------------------------------------
// What the commands store

TEST_F(FontDataTest, ColoursFromNumberListsAndFromWords) {
    // The pieces join into one line without breaks; the semicolons alone separate the commands.
    ASSERT_TRUE(Read("CreateLayer A; LayerSetColorMult A (1 0.5 0 1);"
                     "CreateLayer B; LayerSetColorMult B 0x00FF8000;"
                     "CreateLayer C; LayerSetColorAdd C 0x80FF8000;")) << mData.GetError();
    // List components are scaled by 255 and cut to a whole number: 0.5 gives 127.5 and so 127,
    // whereas the byte 0x80 in the next check is exactly 128.
    EXPECT_EQ(Layer("A").mColorMult, Glim::Color(255, 127, 0, 255));
    EXPECT_EQ(Layer("B").mColorMult, Glim::Color(255, 128, 0, 255));  // alpha byte 0 means opaque
    // An alpha byte other than 0 is taken as it stands: 0x80 gives 128.
    EXPECT_EQ(Layer("C").mColorAdd, Glim::Color(255, 128, 0, 128));
}

TEST_F(FontDataTest, HorizontalSpanListDefinesRectangles) {
    // The rectangles share y = 10 and height 20, and each starts where the one before ends: widths
    // 5, 7 and 6 give x = 0, 0 + 5 = 5 and 5 + 7 = 12.
    ASSERT_TRUE(Read("CreateHorzSpanRectList Digits (0 10 0 20) (5 7 6);")) << mData.GetError();
    const Glim::DataElement* digits = mData.FindDefine("digits");
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(Glim::DescParser::ElementToString(*digits), "((0, 10, 5, 20), (5, 10, 7, 20), (12, 10, 6, 20))");
}

TEST_F(FontDataTest, DefinesStoreCopiesTakenWhenDefined) {
    // B and the inner list of L are taken from A while it is (1 2). The last command replaces A
    // without an error, and neither of the two follows it.
    ASSERT_TRUE(Read("Define A (1 2); Define B A; Define L ('x' A); Define A (3);")) << mData.GetError();
    EXPECT_EQ(Glim::DescParser::ElementToString(*mData.FindDefine("B")), "(1, 2)");
    EXPECT_EQ(Glim::DescParser::ElementToString(*mData.FindDefine("L")), "(x, (1, 2))");
    EXPECT_EQ(Glim::DescParser::ElementToString(*mData.FindDefine("A")), "(3)");
}

TEST_F(FontDataTest, CopiesOfDefinesDrawOnTheCopyBudget) {
    // Twelve doublings make a list of 4096 values; each further "Define Cn
    // BIG" copies it whole, so a few hundred such lines exhaust the budget a
    // load has.
    std::string description = "Define D0 (1);";
    // D1 holds D0 twice, D2 holds D1 twice and so on, so Dn expands to 2^n values and D12 to 4096.
    for (int i = 1; i <= 12; ++i) {
        description += "Define D" + std::to_string(i) + " (D" + std::to_string(i - 1) + " D" +
                       std::to_string(i - 1) + ");";
    }
    for (int i = 0; i < 100; ++i) {
        description += "Define C" + std::to_string(i) + " D12;";
    }
    EXPECT_FALSE(Read(description));
    EXPECT_EQ(mHost.mMessages.size(), 1u);
    ASSERT_EQ(mData.GetReports().size(), 1u);
    // Which command meets the limit depends on the size of the budget, so the test looks for the
    // message text instead of comparing the whole report.
    EXPECT_NE(mData.GetReports()[0].find("List Too Large"), std::string::npos) << mData.GetReports()[0];
    // C99 is the last command of the description; its absence shows that reading stopped before
    // the end.
    EXPECT_EQ(mData.FindDefine("C99"), nullptr);
}

TEST_F(FontDataTest, CharacterWidthsAddressOneByteAndWideGlyphs) {
    // A quoted hexadecimal code stands for one character. 0x42 fits in a byte and lands in the
    // same table as 'B', while 0x4E00 goes to row 0x4E, entry 0x00.
    ASSERT_TRUE(Read("CreateLayer Main; LayerSetCharWidths Main ('a' '0x4E00' '0x42') (10 24 7);"))
        << mData.GetError();
    Glim::FontLayer& layer = Layer("Main");
    EXPECT_EQ(layer.mCharData['a'].mWidth, 10);
    EXPECT_EQ(layer.mCharData['B'].mWidth, 7);
    ASSERT_NE(layer.GetWideRow(0x4E), nullptr);
    EXPECT_EQ((*layer.GetWideRow(0x4E))[0x00].mWidth, 24);
    // A row that no command addressed stays null, so callers must test the row before they index
    // it.
    EXPECT_EQ(layer.GetWideRow(0x4F), nullptr);
}

TEST_F(FontDataTest, LaterCommandsOnADuplicateNameAddressTheFirstLayer) {
    ASSERT_TRUE(Read("CreateLayer Main; CreateLayer main; LayerSetHeight MAIN 7;")) << mData.GetError();
    // The second layer is still added to the list, although a lookup by name stops at the first.
    // The assertion guards the indexing that follows.
    ASSERT_EQ(mData.GetLayers().size(), 2u);
    EXPECT_EQ(mData.GetLayers()[0]->mHeight, 7);
    EXPECT_EQ(mData.GetLayers()[1]->mHeight, 0);
}

TEST_F(FontDataTest, ImageMapSetsRectanglesAndDefaultHeight) {
    ASSERT_TRUE(Read("CreateLayer Main; LayerSetImage Main 'glyphs.png';"
                     "LayerSetCharOffsets Main ('B') ((0 2));"
                     "LayerSetImageMap Main ('A' 'B' '0x4E00') ((0 0 3 4) (4 0 4 4) (8 0 2 3));"))
        << mData.GetError();
    Glim::FontLayer& layer = Layer("Main");
    EXPECT_EQ(layer.mCharData['A'].mImageRect, Glim::Rect(0, 0, 3, 4));
    EXPECT_EQ(layer.mCharData['B'].mImageRect, Glim::Rect(4, 0, 4, 4));
    EXPECT_EQ((*layer.GetWideRow(0x4E))[0].mImageRect, Glim::Rect(8, 0, 2, 3));
    // The glyphs reach down to 4 for A, 4 + 2 = 6 for B and 3 for 0x4E00, and the greatest of
    // these is kept.
    EXPECT_EQ(layer.mDefaultHeight, 6);  // B: 4 high, moved down by 2
    // One request for three glyph rectangles: the picture is fetched by LayerSetImage, not by the
    // image map. The upper case comes from the fake host.
    ASSERT_EQ(mHost.mRequests, std::vector<std::string>{"FONTS\\GLYPHS.PNG"});
}

TEST_F(FontDataTest, CopiedLayerSharesImageAndOneByteGlyphsButNoWideGlyphs) {
    ASSERT_TRUE(Read("CreateLayer Main; LayerSetImage Main 'glyphs.png'; LayerSetSpacing Main 2;"
                     "LayerSetCharWidths Main ('A' '0x4E00') (3 9);"
                     "LayerSetKerningPairs Main ('AV') (-2);"
                     "CreateLayerFrom Shadow Main;")) << mData.GetError();
    Glim::FontLayer& main = Layer("Main");
    Glim::FontLayer& shadow = Layer("shadow");
    EXPECT_EQ(shadow.GetImage(), main.GetImage());
    // One reference belongs to Main and one to Shadow, so the shared picture stays counted until
    // both layers have let go of it.
    EXPECT_EQ(main.mImage.mSharedImage->mRefCount, 2);
    EXPECT_EQ(shadow.mSpacing, 2);
    EXPECT_EQ(shadow.mCharData['A'].mWidth, 3);
    EXPECT_EQ(shadow.GetKerning('A', 'V'), -2);
    EXPECT_EQ(shadow.GetWideRow(0x4E), nullptr);
}

TEST_F(FontDataTest, KerningIsKeptInASignedByte) {
    // Of the three values -200 and 300 lie outside -128 to 127 and are moved to the nearer bound;
    // this warns but does not stop the load.
    ASSERT_TRUE(Read("CreateLayer Main; LayerSetKerningPairs Main ('AV' 'VA' 'To') (-200 300 -5);"))
        << mData.GetError();
    Glim::FontLayer& layer = Layer("Main");
    EXPECT_EQ(layer.GetKerning('A', 'V'), -128);
    EXPECT_EQ(layer.GetKerning('V', 'A'), 127);
    EXPECT_EQ(layer.GetKerning('T', 'o'), -5);
    // A pair is ordered: setting 'To' says nothing about 'oT', and a pair that was not set counts
    // as 0.
    EXPECT_EQ(layer.GetKerning('o', 'T'), 0);
}

TEST_F(FontDataTest, WithoutApplicationErrorsAreOnlyRecorded) {
    Glim::FontData data;
    // With a null host there is nowhere to show a message, so the recorded error is the one trace
    // of the failure.
    EXPECT_FALSE(data.LoadFromMemory(nullptr, kFileName, "CreateLayer Main;\nLayerSetDrawMode Main 2;"));
    EXPECT_EQ(data.GetError(), Report(FontError::kParamType, 2, "LayerSetDrawMode Main 2"));
}

// ---------------------------------------------------------------------------
// Files through the store

class FontDataFileTest : public FontDataTest {
protected:
    void SetUp() override {
        mFolder.Write("fonts/good.txt", "CreateLayer Main;\nLayerSetHeight Main 4;\n");
        // The error sits on the middle line, so the layer on the third line tells whether reading
        // went on after it.
        mFolder.Write("fonts/bad.txt", "CreateLayer Main;\nLayerSetDrawMode Main 2;\nCreateLayer After;\n");
        // The older form: the space's width and the ascent come first, then pairs of a character
        // and its width.
        mFolder.Write("fonts/old.txt", "5 20\nA 10\n  B 12\n");
        // The store is opened after the files are written; tests that add files later call Init
        // again before they load.
        Glim::GroupFileStore::Init(mFolder.ProgramPath());
    }
    // TearDown runs before the fixture's members are destroyed, so the store is closed while its
    // folder still exists.
    void TearDown() override { Glim::GroupFileStore::Shutdown(); }

    TestSupport::TempFolder mFolder;
};

TEST_F(FontDataFileTest, LoadIsFalseWhenReadingStoppedAtAnError) {
    EXPECT_FALSE(mData.Load(&mHost, "fonts\\bad.txt"));
    EXPECT_FALSE(mData.IsLoaded());
    const std::string report = Prefix("fonts\\bad.txt") + FontError::kParamType +
                               " on Line 2:\r\n\r\nLayerSetDrawMode Main 2";
    EXPECT_EQ(mData.GetReports(), std::vector<std::string>{report});
    // The user gets a plain sentence with forward slashes, while the technical report with the
    // quoted command stays in GetReports().
    EXPECT_EQ(mHost.mMessages, std::vector<std::string>{"The font description fonts/bad.txt is damaged: line 2 holds "
                                                        "a value of the wrong kind. Its texts are not shown."});
    EXPECT_EQ(mData.GetError(), report);
    EXPECT_EQ(mData.FindLayer("After"), nullptr);

    Glim::FontData good;
    // The upper-case name finds the file written in lower case, so store names ignore case.
    EXPECT_TRUE(good.Load(&mHost, "FONTS\\GOOD.TXT"));
    EXPECT_EQ(good.FindLayer("main")->mHeight, 4);
    EXPECT_FALSE(good.Load(&mHost, "fonts\\good.txt"));  // read once only

    Glim::FontData missing;
    EXPECT_FALSE(missing.Load(&mHost, "fonts\\missing.txt"));
    // The one message is still that of bad.txt; neither the refused second load nor the missing
    // file added another.
    EXPECT_EQ(mHost.mMessages.size(), 1u);  // nobody reports a missing file
}

TEST_F(FontDataFileTest, NamesOutsideTheProgramFolderAreRefused) {
    // This file lies directly in the program folder, so "fonts/../secret.txt" leads to a file that
    // exists there and is refused all the same, for its "..".
    mFolder.Write("secret.txt", "CreateLayer Main;");
    Glim::GroupFileStore::Init(mFolder.ProgramPath());
    for (const std::string name : {"..\\secret.txt", "fonts\\..\\..\\secret.txt", "fonts/../secret.txt",
                                   "/etc/passwd", "\\secret.txt", "c:\\secret.txt"}) {
        Glim::FontData data;
        // Empties the host shared by the whole loop, so the count below belongs to this name
        // alone.
        mHost.mMessages.clear();
        EXPECT_FALSE(data.Load(&mHost, name)) << name;
        // The report has no line number and no command, because the name is refused before any
        // command is read.
        EXPECT_EQ(data.GetReports(), std::vector<std::string>{Prefix(name) + FontError::kInvalidFileName}) << name;
        EXPECT_EQ(mHost.mMessages.size(), 1u) << name;
    }
    // A full path inside the program folder is the store name below it.
    Glim::FontData full;
    EXPECT_TRUE(full.Load(&mHost, mFolder.ProgramPath() + "fonts\\good.txt"));
}

TEST_F(FontDataFileTest, OlderFormReadsWidthsSpaceAndAscent) {
    auto image = Glyphs();
    ASSERT_TRUE(mData.LoadFromImage(image.get(), "fonts\\old.txt"));
    ASSERT_EQ(mData.GetLayers().size(), 1u);
    const Glim::FontLayer& layer = *mData.FindLayer("");
    EXPECT_EQ(layer.GetImage(), image.get());
    EXPECT_EQ(layer.mCharData['A'].mImageRect, Glim::Rect(0, 0, 10, 4));
    EXPECT_EQ(layer.mCharData['A'].mWidth, 10);
    // Glyphs lie side by side, so B starts where A's 10 pixels end. It reaches past the
    // 10-pixel-wide picture: this form does not hold rectangles to the picture as LayerSetImageMap
    // does.
    EXPECT_EQ(layer.mCharData['B'].mImageRect, Glim::Rect(10, 0, 12, 4));
    EXPECT_EQ(layer.mCharData[' '].mWidth, 5);
    EXPECT_EQ(layer.mAscent, 20);
    EXPECT_EQ(layer.mDefaultHeight, 4);
    // Lower-case letters without glyphs draw their capitals.
    EXPECT_EQ(mData.MapChar('a'), 'A');
    EXPECT_EQ(mData.MapChar('b'), 'B');
    // There is no glyph for C either, so 'c' keeps its own code.
    EXPECT_EQ(mData.MapChar('c'), 'c');
    EXPECT_FALSE(mData.LoadFromImage(image.get(), "fonts\\old.txt"));

    Glim::FontData missing;
    EXPECT_FALSE(missing.LoadFromImage(image.get(), "fonts\\missing.txt"));
    Glim::FontData outside;
    EXPECT_FALSE(outside.LoadFromImage(image.get(), "..\\old.txt"));
    EXPECT_EQ(outside.GetError(), Prefix("..\\old.txt") + FontError::kInvalidFileName);
}

TEST_F(FontDataFileTest, WithoutApplicationImagesAreReadThroughTheImageFiles) {
    auto picture = ImageLib::Image::Create(3, 2);
    ASSERT_NE(picture, nullptr);
    for (size_t i = 0; i < picture->GetPixelCount(); ++i) {
        // Red and green alternate, beginning with red, so the first two pixels tell whether order
        // and colour channels survive the trip through the PNG file.
        picture->GetBits()[i] = i % 2 ? 0xFF00FF00 : 0xFFFF0000;
    }
    // Writes straight to disk, which needs the fonts folder to exist; the writes in SetUp have
    // made it.
    ASSERT_TRUE(ImageLib::WritePng((mFolder.Path() / "fonts" / "pic.png").string(), *picture));
    mFolder.Write("fonts/withimage.txt", "CreateLayer Main; LayerSetImage Main pic.png; CreateLayerFrom Copy Main;"
                                         "LayerSetImageMap Copy ('A') ((0 0 3 2));");
    Glim::GroupFileStore::Init(mFolder.ProgramPath());

    ASSERT_TRUE(mData.Load(nullptr, "fonts\\withimage.txt")) << mData.GetError();
    auto* image = dynamic_cast<Glim::MemoryImage*>(Layer("Main").GetImage());
    ASSERT_NE(image, nullptr);
    // Copy takes over Main's picture, which is why the description can give Copy an image map
    // without a LayerSetImage of its own.
    EXPECT_EQ(Layer("Copy").GetImage(), image);
    ASSERT_EQ(image->mWidth, 3);
    ASSERT_EQ(image->mHeight, 2);
    EXPECT_EQ(image->GetPixels()[0], 0xFFFF0000u);
    EXPECT_EQ(image->GetPixels()[1], 0xFF00FF00u);
}

}  // namespace
