/*
 * Checks the text label from property text to the glyphs it draws. Most tests build a label with a
 * fixed-width test font, write properties as a layout would, and compare the glyphs and fills that
 * a recording image collects. Expected positions follow from 6 pixels per character, a line height
 * of 10 and the label's initial size of 100 x 100. Order matters in places: the font has to be set
 * before a text can be fitted, and a draw sets the hover spring's target before updates can move
 * it. Labels that reuse a name are deleted and flushed first.
 */
#include "engine/widgets/hxTextLabel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/localisation/hxLocalization.h"
#include "engine/core/hxRegisterCallback.h"
#include "framework/widgets/ListWidget.h"
#include "storage/GroupFileStore.h"
#include "storage/TextConversion.h"

#include "engine/widgets/LabelTestSupport.h"

namespace TextLabelCases {

using LabelTest::Drawn;
using LabelTest::RecordingImage;
using LabelTest::kAdvance;
using LabelTest::kAscent;
using LabelTest::kLineHeight;
using LabelTest::kWideAdvance;
using Lines = std::vector<std::string>;

// Adds to the data fixture a label builder, a property reader and two helpers that reduce recorded
// glyphs to the one value a test compares.
class TextLabelTest : public LabelTest::DataFixture {
protected:
    // A label with the test font; each pair is a property and its text,
    // written with flags 1 (no translation).
    hxTextLabel* NewLabel(std::initializer_list<std::pair<const char*, const char*>> properties,
                          const char* layoutPath = "")
    {
        auto* label = dynamic_cast<hxTextLabel*>(Make("TextLabel", "Label", layoutPath));
        // EXPECT rather than ASSERT, because an ASSERT can only be used in a function that returns
        // void.
        EXPECT_NE(label, nullptr);
        // The font goes first, so that later properties such as "FitBox" find something to measure
        // with. The pairs are then written in the order given.
        label->SetProperty("FontName", "fonts\\mono.txt", 0);
        for (const auto& [name, text] : properties)
            label->SetProperty(name, text, 1);
        return label;
    }
    std::string Read(hxWidget* widget, const char* name)
    {
        // The marker tells a property that wrote nothing from one that reads as an empty text.
        std::string text = "<untouched>";
        widget->GetProperty(name, text);
        return text;
    }
    // Left edges of the glyphs, in drawing order.
    static std::vector<int> Lefts(const std::vector<Drawn>& glyphs)
    {
        std::vector<int> lefts;
        for (const Drawn& glyph : glyphs)
            lefts.push_back(glyph.rect.mX);
        return lefts;
    }
    static std::vector<int> Alphas(const std::vector<Drawn>& glyphs)
    {
        std::vector<int> alphas;
        for (const Drawn& glyph : glyphs)
            alphas.push_back(glyph.color.mAlpha);
        return alphas;
    }
};

// ---------------------------------------------------------------------------
// Properties

TEST_F(TextLabelTest, InitialValuesAndTextFormsReadBack)
{
    // Made without NewLabel, which would already have written a font name.
    hxWidget* label = Make("TextLabel", "Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetPropertyCount(), 28);
    EXPECT_EQ(hxTextLabel::Table().Find("Text"), 9);
    EXPECT_EQ(hxTextLabel::Table().Find("OffsetTop"), 18);
    EXPECT_EQ(hxTextLabel::Table().Find("NoClipping"), 27);

    const struct {
        const char* name;
        const char* initial;
    } initial[] = {
        {"Width", "100"},           {"Height", "100"},        {"zOrder", "1"},         {"Color", "0xffffffff"},
        {"MouseOverColor", "0x00ffffff"}, {"AnimColor", "0xffffffff"}, {"Justification", "-1"},
        {"VJustification", "-1"},   {"FontScale", "1.00000"}, {"Teletype", "1.00000"}, {"AnimScale", "1.000000"},
        {"Rotate", "0.00000"},      {"Visible", "1"},         {"Text", ""},            {"FontName", ""},
        {"OffsetLeft", "0.000000"}, {"FitBox", "0"},          {"NoClipping", "0"},
    };
    // Float properties do not share one format: "FontScale", "Teletype" and "Rotate" read with
    // five decimals, "AnimScale" and the offsets with six.
    for (const auto& row : initial)
        EXPECT_EQ(Read(label, row.name), row.initial) << row.name;

    const struct {
        const char* name;
        const char* written;
        const char* read;
    } writes[] = {
        {"Color", "0x80FF0000", "0x80ff0000"},
        {"FontScale", "0.5", "0.50000"},
        {"Teletype", "0.25", "0.25000"},
        {"Rotate", "10", "10.00000"},
        {"AnimScale", "2", "2.000000"},
        {"StrikeOut", "5", "1"},
        {"Wrapping", "-3", "1"},
        {"Justification", "0x1", "1"},
        {"OffsetLeft", "3.5", "3.500000"},
        {"OffsetTop", "-2", "-2.000000"},
        {"NoClipping", "2", "1"},
        {"IgnoreMouseClicks", "1", "1"},
        {"OnClickCallback", "OnPlay", "OnPlay"},
        // Floats from data that no float holds read 0.
        {"AnimScale", "1e40", "0.000000"},
        {"Teletype", "nan", "0.00000"},
    };
    // The writes pile up on one label, and each is read back at once, so "AnimScale" and
    // "Teletype" can appear twice. Switches turn a non-zero number into 1, as with 5, -3 and 2,
    // and numbers may be hexadecimal. 1e40 is above the largest float, about 3.4e38.
    for (const auto& row : writes) {
        label->SetProperty(row.name, row.written, 0);
        EXPECT_EQ(Read(label, row.name), row.read) << row.name << " " << row.written;
    }
    // The offset and the mouse switch must also reach the underlying widget, not just read back as
    // text.
    EXPECT_EQ(label->GetGlimWidget()->m_fOffsetX, 3.5f);
    EXPECT_FALSE(label->GetGlimWidget()->m_bMouseVisible);
}

TEST_F(TextLabelTest, LocalisationSectionComesFromTheLayoutPath)
{
    const struct {
        const char* path;
        const char* section;
    } cases[] = {
        {"screen\\GameMenu\\layout.xml", "gamemenu_layout"},
        {"data\\SCREEN\\Menu", "menu_layout"},
        {"screen\\", "_layout"},
        {"layouts\\menu.xml", ""},
        {"", ""},
    };
    // The section is the folder after "screen\", in lower case, plus "_layout". "screen" is found
    // in either case and also further along the path; the file name plays no part. With nothing
    // after "screen\" only the suffix remains, and without "screen\" the section is empty.
    for (const auto& row : cases)
        EXPECT_EQ(hxTextLabel::LocSectionOf(row.path), row.section) << row.path;
}

TEST_F(TextLabelTest, FontNameKeepsOnlyTheFileAfterTheLastBackslash)
{
    const struct {
        const char* written;
        const char* read;
    } cases[] = {
        {"screen\\menu\\Title.TXT", "FONTS\\Title.TXT"},
        {"fonts\\mono.txt", "FONTS\\mono.txt"},
        {"arial.txt", "arial.txt"},
        {"a\\", "FONTS\\"},
    };
    hxWidget* label = Make("TextLabel", "Label");
    // What stands before the last backslash is replaced by "FONTS\", while the file's own spelling
    // is kept. A name without a backslash stays as it is, and one that ends in a backslash leaves
    // the bare prefix.
    for (const auto& row : cases) {
        label->SetProperty("FontName", row.written, 0);
        EXPECT_EQ(Read(label, "FontName"), row.read) << row.written;
    }
}

TEST_F(TextLabelTest, TextWithFlagsZeroIsTranslatedOtherFlagsStoreItAsGiven)
{
    // One table row: the key to look up, the text for language 0, and the section in which it
    // applies. The section equals the one derived from the layout path given to the label below.
    hxLocEntry entry;
    entry[kLocKeySlot] = "Play";
    entry[hxLocLanguageSlot(0)] = "Start";
    entry[kLocSectionSlot] = "gamemenu_layout";
    g_Localization.AppendEntry(entry);

    auto* label = dynamic_cast<hxTextLabel*>(Make("TextLabel", "Label", "screen\\GameMenu\\layout.xml"));
    ASSERT_NE(label, nullptr);
    const struct {
        const char* text;
        int flags;
        const char* stored;
    } cases[] = {
        {"Play", 0, "Start"},
        {"Play", 1, "Play"},
        {"Play", 16, "Play"},
        {"Unknown", 0, "Unknown"},
        {"", 0, ""},
    };
    // The lookup happens on writing, so reading gives the translated text. A key that is not in
    // the table is stored as it came, and both 1 and 16 switch the lookup off.
    for (const auto& row : cases) {
        label->SetProperty("Text", row.text, row.flags);
        EXPECT_EQ(Read(label, "Text"), row.stored) << row.text << " " << row.flags;
    }

    // An equal text with non-zero flags changes nothing, not even the fit;
    // flags 0 store it again and fit it.
    label->SetProperty("FontName", "mono.txt", 0);
    label->SetProperty("FontName", "fonts\\mono.txt", 0);
    label->SetProperty("Text", "abcdefghijklmnopqrstuvwxyzabcd", 1);   // 180 pixels
    label->SetProperty("FitBox", "1", 0);
    // 30 characters of 6 pixels are 180 wide, and 100 / 180 = 0.55556.
    EXPECT_EQ(Read(label, "FontScale"), "0.55556");
    // Overwrites the fitted scale behind the label's back. If it is still 1 after the next write,
    // no fit ran; if it is 0.55556 again, one did.
    label->m_fFontScale = 1.0f;
    label->SetProperty("Text", "abcdefghijklmnopqrstuvwxyzabcd", 1);
    EXPECT_EQ(label->m_fFontScale, 1.0f);
    label->SetProperty("Text", "abcdefghijklmnopqrstuvwxyzabcd", 0);
    EXPECT_EQ(Read(label, "FontScale"), "0.55556");
}

TEST_F(TextLabelTest, LayoutFileTextsAreTranslatedInTheScreenSection)
{
    hxLocEntry entry;
    entry[kLocKeySlot] = "Play";
    entry[hxLocLanguageSlot(0)] = "Start";
    entry[kLocSectionSlot] = "gamemenu_layout";
    g_Localization.AppendEntry(entry);
    // The file lies under screen/GameMenu, so its texts belong to the section "gamemenu_layout" of
    // the entry above.
    m_folder.Write("screen/GameMenu/layout.xml",
                   "<WidgetLayout version=\"1\">\n"
                   "  <Widget class=\"TextLabel\" name=\"Title\">\n"
                   "    <FontName value=\"data\\fonts\\mono.txt\"/>\n"
                   "    <Text value=\"Play\"/>\n"
                   "  </Widget>\n"
                   "  <Widget class=\"List\" name=\"Names\"/>\n"
                   "</WidgetLayout>\n");
    Glim::GroupFileStore::Init(m_folder.ProgramPath());
    ASSERT_TRUE(Layouts().LoadLayout("screen\\GameMenu\\layout.xml", true));

    hxWidget* title = Layouts().FindWidget("Title");
    ASSERT_NE(title, nullptr);
    // A text from a layout file is looked up just like one written with flags 0.
    EXPECT_EQ(Read(title, "Text"), "Start");
    EXPECT_EQ(Read(title, "FontName"), "FONTS\\mono.txt");
    EXPECT_EQ(DrawOf(title).Lines(), Lines{"Start"});
    // A list from a layout shows its three sample rows.
    hxWidget* names = Layouts().FindWidget("Names");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(dynamic_cast<Glim::ListWidget*>(names->GetGlimWidget())->GetLineCount(), 3);
}

// ---------------------------------------------------------------------------
// Lines and the teletype

TEST_F(TextLabelTest, EscapesGiveTabsAndLineBreaks)
{
    // The escapes are a backslash and a letter within the text, not control characters. A tab
    // becomes five spaces. A line break becomes a space that still belongs to the line it ends,
    // which is why "ab " keeps one and an empty line is a single space. An unknown escape or a
    // lone backslash at the end stays as written.
    const struct {
        const char* text;
        Lines lines;
    } cases[] = {
        {"ab\\tcd", {"ab     cd"}},
        {"ab\\ncd", {"ab ", "cd"}},
        {"ab\\n\\ncd", {"ab ", " ", "cd"}},
        {"ab\\", {"ab\\"}},
        {"ab\\x\\t", {"ab\\x     "}},
    };
    for (const auto& row : cases) {
        hxTextLabel* label = NewLabel({{"Text", row.text}, {"Width", "300"}});
        RecordingImage& drawn = DrawOf(label);
        EXPECT_EQ(drawn.Lines(), row.lines) << row.text;
        // The next round makes a label of the same name, so this one is deleted and flushed first.
        Layouts().DeleteWidget("Label");
        Flush();
    }
    // The second word of a tab starts five spaces after the first.
    hxTextLabel* label = NewLabel({{"Text", "ab\\tcd"}});
    const std::vector<Drawn> glyphs = DrawOf(label).Of(Drawn::Glyph);
    // Two letters, five spaces and two letters: spaces are recorded as glyphs too, so "c" is
    // number 7.
    ASSERT_EQ(glyphs.size(), 9u);
    EXPECT_EQ(glyphs[7].rect.mX, 7 * kAdvance);
    // Lines follow each other by the line height.
    label->SetProperty("Text", "ab\\ncd", 1);
    EXPECT_EQ(DrawOf(label).LineTops(), (std::vector<int>{0, kLineHeight}));
}

// With n characters, trunc((n + 5) x teletype) - 5 of them show fully, here with n + 5 = 20. Up to
// four more follow, with alphas 204, 153, 102 and 51. At 0 the count is -5, and not even a fading
// character is drawn; at 1 it is exactly 15.
TEST_F(TextLabelTest, TeletypeShowsAPrefixAndFadesInTheNextFourCharacters)
{
    hxTextLabel* label = NewLabel({{"Text", "abcdefghijklmno"}, {"Width", "300"}});
    const struct {
        const char* teletype;
        const char* shown;
        std::vector<int> alphas;
    } cases[] = {
        {"0", "", {}},
        {"1", "abcdefghijklmno", std::vector<int>(15, 255)},
        // trunc(20 x 0.5) - 5 = 5 shown, four fading at 4/5 .. 1/5.
        {"0.5", "abcdefghi", {255, 255, 255, 255, 255, 204, 153, 102, 51}},
        // trunc(20 x 0.9) - 5 = 13: only two are left to fade.
        {"0.9", "abcdefghijklmno", {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 204, 153}},
    };
    for (const auto& row : cases) {
        label->SetProperty("Teletype", row.teletype, 0);
        const std::vector<Drawn> glyphs = DrawOf(label).Of(Drawn::Glyph);
        std::string shown;
        for (const Drawn& glyph : glyphs)
            shown += glyph.text;
        EXPECT_EQ(shown, row.shown) << row.teletype;
        EXPECT_EQ(Alphas(glyphs), row.alphas) << row.teletype;
        // Fading characters must stand where they will stay once fully shown, so nothing shifts
        // while the text appears.
        for (size_t i = 0; i < glyphs.size(); ++i)
            EXPECT_EQ(glyphs[i].rect.mX, static_cast<int>(i) * kAdvance) << row.teletype << " " << i;
    }
}

TEST_F(TextLabelTest, TeletypeCountsEveryCharacterAWrapUses)
{
    // "abcd efgh" wraps after the space: "abcd" and "efgh". Seven characters
    // show (trunc(14 x 0.86) - 5): the first line and its dropped space are
    // five, so the second line shows "ef" and fades "gh".
    hxTextLabel* label = NewLabel({{"Text", "abcd efgh"}, {"Width", "33"}, {"Wrapping", "1"}, {"Teletype", "0.86"}});
    RecordingImage& drawn = DrawOf(label);
    EXPECT_EQ(drawn.Lines(), (Lines{"abcd", "efgh"}));
    // Four opaque glyphs come from the first line and two from the second. The dropped space is
    // counted but not drawn, so there are eight alphas for nine characters.
    EXPECT_EQ(Alphas(drawn.Of(Drawn::Glyph)), (std::vector<int>{255, 255, 255, 255, 255, 255, 204, 153}));

    // A line the teletype has not reached is measured all the same: the
    // centred text stays where it will be when it is all shown.
    label->SetProperty("VJustification", "0", 0);
    label->SetProperty("Teletype", "1", 0);
    const std::vector<int> shownTops = DrawOf(label).LineTops();
    // trunc(14 x 0.6) - 5 = 3, so the shown part ends inside "abcd". The fade stays within that
    // line and does not run on into "efgh", which leaves one line top.
    label->SetProperty("Teletype", "0.6", 0);
    const std::vector<int> partTops = DrawOf(label).LineTops();
    ASSERT_EQ(shownTops.size(), 2u);
    ASSERT_EQ(partTops.size(), 1u);
    EXPECT_EQ(partTops[0], shownTops[0]);
    // Both lines count towards the height: (100 - 20) / 2 = 40, whether or not the second is
    // visible yet.
    EXPECT_EQ(shownTops[0], (100 - 2 * kLineHeight) / 2);
}

// ---------------------------------------------------------------------------
// Wrapping

TEST_F(TextLabelTest, WrappingBreaksWhereTheLineReachesTheWidth)
{
    // At 6 pixels a character, "aaa bb" would be 36 and reach 33, so the line goes back to its
    // last space or hyphen. In a width of 20 three letters take 18 and a fourth would make 24, so
    // a word without such a place is cut after three.
    const struct {
        const char* text;
        const char* width;
        Lines lines;
    } cases[] = {
        // A space ends the line and is dropped; a hyphen stays.
        {"aaa bbb", "33", {"aaa", "bbb"}},
        {"aaa-bbb", "33", {"aaa-", "bbb"}},
        // A width exactly reached breaks too.
        {"aaaa bbbb", "30", {"aaaa", "bbbb"}},
        // A word longer than the width breaks where it reaches it, losing nothing.
        {"abcdefgh", "20", {"abc", "def", "gh"}},
        // A character wider than the label stands on its own line, with no
        // empty line before it.
        {"abc", "5", {"a", "b", "c"}},
        {"short", "300", {"short"}},
    };
    for (const auto& row : cases) {
        hxTextLabel* label = NewLabel({{"Text", row.text}, {"Width", row.width}, {"Wrapping", "1"}});
        RecordingImage& drawn = DrawOf(label);
        EXPECT_EQ(drawn.Lines(), row.lines) << row.text << " in " << row.width;
        ASSERT_FALSE(drawn.LineTops().empty());
        // The first line must start at the top, with no blank line above it, even when its first
        // character is already too wide.
        EXPECT_EQ(drawn.LineTops().front(), 0) << row.text;
        Layouts().DeleteWidget("Label");
        Flush();
    }
}

TEST_F(TextLabelTest, LongTextsAreNeitherCutNorShortened)
{
    // 6,000 characters, a line break escape after the first 5,000: wrapped
    // at 100 characters a line, every one of them is drawn.
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += static_cast<char>('a' + i % 26);
    text += "\\n" + std::string(1000, 'z');
    // 100 characters take 600 pixels, just under 601. Since a width exactly reached breaks the
    // line, 600 would allow only 99.
    hxTextLabel* label = NewLabel({{"Text", text.c_str()}, {"Width", "601"}, {"Wrapping", "1"}});
    RecordingImage& drawn = DrawOf(label);
    // The first paragraph's trailing space ends its last line unseen.
    EXPECT_EQ(drawn.Of(Drawn::Glyph).size(), 6000u);
    const std::vector<std::string> lines = drawn.Lines();
    // 5,000 / 100 = 50 lines for the first paragraph and 1,000 / 100 = 10 for the second.
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines[0], text.substr(0, 100));
    EXPECT_EQ(lines[49], text.substr(4900, 100));
    EXPECT_EQ(lines[50], std::string(100, 'z'));
}

TEST_F(TextLabelTest, KoreanWrapsAndFadesWholeCharacters)
{
    hxSetLanguage(5);
    // Syllables 12 pixels wide: two fit in 30.
    const std::string text = hxWideToUtf8(u"\uAC00\uB098\uB2E4\uB77C\uAC00");
    hxTextLabel* label = NewLabel({{"Text", text.c_str()}, {"Width", "30"}, {"Wrapping", "1"}});
    RecordingImage& drawn = DrawOf(label);
    EXPECT_EQ(drawn.Lines(), (Lines{hxWideToUtf8(u"\uAC00\uB098"), hxWideToUtf8(u"\uB2E4\uB77C"),
                                    hxWideToUtf8(u"\uAC00")}));
    for (const Drawn& glyph : drawn.Of(Drawn::Glyph))
        EXPECT_NE(glyph.text, "?");

    // trunc(10 x 0.6) - 5 = 1 character: the first shows, the second fades
    // in whole, and the second line has not been reached.
    label->SetProperty("Teletype", "0.6", 0);
    // The count is in characters: 5 + 5 = 10. Counting the 15 bytes would give trunc(20 x 0.6) - 5
    // = 7 and show far more.
    const std::vector<Drawn> glyphs = DrawOf(label).Of(Drawn::Glyph);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].text, hxWideToUtf8(u"\uAC00"));
    EXPECT_EQ(glyphs[1].text, hxWideToUtf8(u"\uB098"));
    EXPECT_EQ(Alphas(glyphs), (std::vector<int>{255, 204}));
    EXPECT_EQ(Lefts(glyphs), (std::vector<int>{0, kWideAdvance}));
}

// ---------------------------------------------------------------------------
// Fitting, justification and decoration

TEST_F(TextLabelTest, FitToBoxShrinksTheFontAndCentresTheSmallerText)
{
    hxTextLabel* label = NewLabel({{"Width", "30"}, {"Height", "40"}, {"Text", "abcdefghij"}});
    // Turning the switch on fits the text that is already there, without waiting for another
    // write.
    label->SetProperty("FitBox", "1", 0);
    // Twice the width: half the scale, a quarter of the height lower.
    EXPECT_EQ(Read(label, "FontScale"), "0.50000");
    // The text is 10 x 6 = 60 wide in a box of 30, hence 0.5. The offset is half the height that
    // the scale gives up: 40 x (1 - 0.5) / 2 = 10.
    EXPECT_EQ(label->m_iFitOffsetY, 10);

    label->SetProperty("Text", "ab", 1);
    // "ab" is 12 pixels wide and would fit at 2.5 times the size, but fitting only shrinks: the
    // scale stops at 1.
    EXPECT_EQ(Read(label, "FontScale"), "1.00000");
    EXPECT_EQ(label->m_iFitOffsetY, 0);

    // Turning it off keeps what it set; a missing font makes it inert.
    label->SetProperty("Text", "abcdefghij", 1);
    label->SetProperty("FitBox", "0", 0);
    label->SetProperty("Text", "ab", 1);
    // The long text set 0.5 again before the switch went off. "ab" would bring it back to 1 if a
    // fit still ran.
    EXPECT_EQ(Read(label, "FontScale"), "0.50000");
    label->SetProperty("FontName", "absent.txt", 0);
    label->SetProperty("FitBox", "1", 0);
    // Without a font there is no width to measure, so the scale stays as it was and nothing is
    // drawn.
    EXPECT_EQ(Read(label, "FontScale"), "0.50000");
    EXPECT_TRUE(DrawOf(label).calls.empty());
}

// The text is 6 x 6 = 36 wide in a label of 100. Centred it starts at (100 - 36) / 2 = 32.
// Right-justified it starts at 58, not 64, which leaves six pixels free at the edge. An unknown
// value such as 7 counts as left. Vertically, the line of 10 goes to 0, (100 - 10) / 2 = 45 or 100
// - 10 = 90.
TEST_F(TextLabelTest, JustificationPlacesTheWholeLineAndItsFadingCharacters)
{
    const struct {
        const char* justification;
        const char* vertical;
        const char* teletype;
        std::vector<int> lefts;
        int top;
    } cases[] = {
        {"-1", "-1", "1", {0, 6, 12, 18, 24, 30}, 0},
        {"0", "-1", "1", {32, 38, 44, 50, 56, 62}, 0},
        {"1", "-1", "1", {58, 64, 70, 76, 82, 88}, 0},
        {"7", "0", "1", {0, 6, 12, 18, 24, 30}, 45},
        {"-1", "1", "1", {0, 6, 12, 18, 24, 30}, 90},
        // Two shown and four fading: each where it stands in the whole line.
        {"0", "-1", "0.64", {32, 38, 44, 50, 56, 62}, 0},
        {"1", "-1", "0.64", {58, 64, 70, 76, 82, 88}, 0},
    };
    hxTextLabel* label = NewLabel({{"Text", "abcdef"}});
    // Each row writes all three properties, so nothing carries over from the row before on the
    // shared label. For 0.64 the count is trunc(11 x 0.64) - 5 = 2.
    for (const auto& row : cases) {
        label->SetProperty("Justification", row.justification, 0);
        label->SetProperty("VJustification", row.vertical, 0);
        label->SetProperty("Teletype", row.teletype, 0);
        RecordingImage& drawn = DrawOf(label);
        const std::vector<Drawn> glyphs = drawn.Of(Drawn::Glyph);
        EXPECT_EQ(Lefts(glyphs), row.lefts) << row.justification << " " << row.teletype;
        ASSERT_EQ(drawn.LineTops().size(), 1u);
        EXPECT_EQ(drawn.LineTops()[0], row.top) << row.vertical;
    }
}

// A label inside a panel draws the glyphs the same label draws on its own at
// the same window place: the layer rectangle lies in window coordinates at
// any depth, narrowed or not, with or without "NoClipping".
TEST_F(TextLabelTest, NestedLabelsClipToTheLayerAsTopLevelLabelsDo)
{
    // In the second case the label lies at window y 200 - 50 = 150 and is 20 high, so it ends
    // above the panel's top at 200. Clipping to the panel would remove it completely.
    const struct {
        const char* label;
        int labelX, labelY;   // in the panel at (300, 200)
        const char* noClipping;
        hxRect layer;
    } cases[] = {
        {"inside, narrowed layer", 10, 10, "0", hxRect(250, 150, 400, 300)},
        {"NoClipping above the panel", 10, -50, "1", hxLayoutManager::kDefaultLayerRect},
    };
    RecordingImage screen;
    Manager().SetDrawImage(&screen);
    // Builds the label, draws it once and removes it again, returning the drawn lines and glyph
    // rectangles. A label on its own gets the panel's position added (300 and 200), so both
    // variants stand at the same window place and the results can be compared directly.
    auto draw = [&](const auto& c, bool nested) {
        // The image is shared by the runs, so glyphs of the previous one must go first.
        screen.calls.clear();
        hxWidget* panel = nullptr;
        if (nested) {
            panel = Make("Test", "Panel");
            for (const auto& [name, text] : {std::pair{"Width", "500"}, {"Height", "400"}, {"Left", "300"}, {"Top", "200"}})
                panel->SetProperty(name, text, 0);
        }
        hxWidget* label = Layouts().CreateWidget("TextLabel", "Label", panel, "");
        label->SetProperty("FontName", "fonts\\mono.txt", 0);
        label->SetProperty("Text", "Clip", 1);
        label->SetProperty("Height", "20", 0);
        label->SetProperty("NoClipping", c.noClipping, 0);
        label->SetProperty("Left", std::to_string(nested ? c.labelX : 300 + c.labelX).c_str(), 0);
        label->SetProperty("Top", std::to_string(nested ? c.labelY : 200 + c.labelY).c_str(), 0);
        (panel != nullptr ? panel : label)->GetGlimWidget()->MarkDirty();
        Manager().DrawDirtyWidgets();
        // The label is deleted before its panel, and the flush lets the next run use both names
        // again.
        Layouts().DeleteWidget("Label");
        if (panel != nullptr)
            Layouts().DeleteWidget("Panel");
        Flush();
        std::vector<Glim::Rect> rects;
        for (const Drawn& glyph : screen.Of(Drawn::Glyph))
            rects.push_back(glyph.rect);
        return std::pair(screen.Lines(), rects);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Layouts().SetLayerRect(0, c.layer);
        const auto alone = draw(c, false);
        const auto nested = draw(c, true);
        // The label on its own is checked against the real text first; otherwise two empty
        // drawings would count as equal.
        EXPECT_EQ(alone.first, Lines{"Clip"});
        EXPECT_EQ(nested.first, alone.first);
        EXPECT_EQ(nested.second, alone.second);
    }
    // The image is local to this test, so the manager must not keep a pointer to it.
    Manager().SetDrawImage(nullptr);
}

TEST_F(TextLabelTest, ShadowColourAndStrikeBar)
{
    hxTextLabel* label = NewLabel({{"Text", "ab"}, {"Color", "0x80FF0000"}, {"AnimColor", "0xFF80FFFF"},
                                   {"Border", "1"}, {"StrikeOut", "1"}, {"Justification", "0"}});
    RecordingImage& drawn = DrawOf(label);
    const std::vector<Drawn> glyphs = drawn.Of(Drawn::Glyph);
    // Two letters, each drawn twice: glyphs 0 and 1 are the shadow, 2 and 3 the text.
    ASSERT_EQ(glyphs.size(), 4u);
    // The shadow first: black, one pixel right and down, alpha of Color x AnimColor.
    EXPECT_EQ(glyphs[0].color, Glim::Color(0, 0, 0, 128));
    EXPECT_EQ(glyphs[0].rect.mX, 44 + 1);
    EXPECT_EQ(glyphs[0].rect.mY, 1);
    // Then the text in Color x AnimColor.
    EXPECT_EQ(glyphs[2].color, Glim::Color(128, 0, 0, 128));
    EXPECT_EQ(glyphs[2].rect.mX, 44);
    EXPECT_EQ(glyphs[2].rect.mY, 0);
    // The bar: centred under the text width, trunc(8 x 0.7) from the top.
    const std::vector<Drawn> fills = drawn.Of(Drawn::Fill);
    ASSERT_EQ(fills.size(), 1u);
    // trunc(5.6) = 5 is the bar's top, and its width is that of the two letters, 12.
    EXPECT_EQ(fills[0].rect, Glim::Rect(44, 5, 12, 2));
    EXPECT_EQ(fills[0].color, Glim::Color(128, 0, 0, 128));

    // No colour with any alpha: nothing at all.
    label->SetProperty("Color", "0x00FF0000", 0);
    // Alpha 0 suppresses the shadow and the bar as well, although both are still switched on.
    EXPECT_TRUE(DrawOf(label).calls.empty());
}

TEST_F(TextLabelTest, MouseOverColourAndTheSpringUpdatesMove)
{
    hxTextLabel* label = NewLabel({{"Text", "ab"}, {"Color", "0xFF102030"}});
    // Called on the label directly, so the manager's own mouse handling plays no part.
    label->MouseEnter();
    // The initial mouse-over colour means "none".
    EXPECT_EQ(DrawOf(label).Of(Drawn::Glyph)[0].color, Glim::Color(16, 32, 48, 255));
    label->SetProperty("MouseOverColor", "0xFF00FF00", 0);
    EXPECT_EQ(DrawOf(label).Of(Drawn::Glyph)[0].color, Glim::Color(0, 255, 0, 255));
    label->MouseLeave();
    EXPECT_EQ(DrawOf(label).Of(Drawn::Glyph)[0].color, Glim::Color(16, 32, 48, 255));
    // The adapter's hover state is not involved.
    label->MouseEnter();
    EXPECT_FALSE(label->IsHovered());

    // The spring: the draw sets its target, only updates move it.
    label->SetProperty("ScaleOnMouseOver", "1", 0);
    DrawOf(label);
    // Drawing twice shows that the value does not depend on how often the label is drawn: it is
    // still 1 while the target is already 1.1.
    DrawOf(label);
    EXPECT_EQ(label->m_ScaleSpring.value, 1.0f);
    EXPECT_FLOAT_EQ(label->m_ScaleSpring.target, 1.1f);
    float previous = label->m_ScaleSpring.value;
    // On the way up the value may neither fall back nor pass its target.
    for (int i = 0; i < 20; ++i) {
        label->UpdateFraction(0.01f);
        EXPECT_GE(label->m_ScaleSpring.value, previous);
        previous = label->m_ScaleSpring.value;
    }
    EXPECT_GT(previous, 1.0f);
    EXPECT_LE(previous, 1.1f);
    label->MouseLeave();
    // Leaving alone does not turn the spring round; this draw sets the target back to 1.
    DrawOf(label);
    for (int i = 0; i < 500; ++i)
        label->UpdateFraction(0.01f);
    // Exact on purpose: the spring has to settle on 1, not just come near it.
    EXPECT_EQ(label->m_ScaleSpring.value, 1.0f);
}

TEST_F(TextLabelTest, LeftClickRunsTheCallbackOthersDoNot)
{
    int runs = 0;
    hxWidgetEvent seen;
    // The handler copies the event, so its fields can be checked after the call has returned.
    struct Target {
        int* runs;
        hxWidgetEvent* seen;
        void OnPlay(hxWidgetEvent* event)
        {
            ++*runs;
            *seen = *event;
        }
    } target{&runs, &seen};
    // The functor holds the address of the local target, so the name is unregistered before the
    // test ends.
    hxRegisterCallback::Register("OnPlay", std::make_unique<ThxFunctor<Target>>(&target, &Target::OnPlay));

    hxTextLabel* label = NewLabel({{"Text", "ab"}});
    EXPECT_FALSE(label->IsClickable());
    // Without a callback name a click does nothing.
    label->OnClick(3, 4, 0, 1);
    EXPECT_EQ(runs, 0);
    label->SetProperty("OnClickCallback", "OnPlai", 0);
    EXPECT_FALSE(label->IsClickable()) << "a name the game does not have";
    label->SetProperty("OnClickCallback", "OnPlay", 0);
    EXPECT_TRUE(label->IsClickable());
    // The third argument is the button: 1 must not run the callback, 0, the left one, must run it
    // exactly once.
    label->MouseDown(3, 4, 1, 1);
    EXPECT_EQ(runs, 0);
    label->MouseDown(3, 4, 0, 1);
    EXPECT_EQ(runs, 1);
    // The cast compares the sender as the base class pointer that the event carries.
    EXPECT_EQ(seen.sender, static_cast<hxWidget*>(label));
    EXPECT_EQ(seen.x, 3);
    EXPECT_EQ(seen.y, 4);
    hxRegisterCallback::Unregister("OnPlay");
}

TEST_F(TextLabelTest, HostileNumbersDrawWithoutOverflow)
{
    // Combines extreme values in one label: a negative width, the smallest int as height, and a
    // teletype close to the largest float, which overflows once it is multiplied by the character
    // count.
    hxTextLabel* label = NewLabel({{"Text", "abc\\ndef"}, {"Wrapping", "1"}, {"Width", "-5"}, {"Height", "-2147483648"},
                                   {"VJustification", "1"}, {"Teletype", "3e38"}, {"StrikeOut", "1"},
                                   {"Justification", "0"}, {"FitBox", "1"}, {"Border", "1"}, {"AnimScale", "-3"}});
    // No expectation is attached: the draw only has to get through these values.
    DrawOf(label);
    label->SetProperty("Teletype", "-3e38", 0);
    // A huge negative teletype must act like 0 and show no glyph, rather than wrap round to a
    // large count.
    EXPECT_TRUE(DrawOf(label).Of(Drawn::Glyph).empty());
}

} // namespace
