// What the system's box shows of a text, and who writes its words to
// standard error.

#include "platform/window/MessageBox.h"
#include "platform/system/Trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MessageBoxCases {

using namespace Platform;

std::vector<std::string> Lines(const std::string& box)
{
    std::vector<std::string> lines;
    for (size_t begin = 0; begin <= box.size();) {
        size_t end = box.find('\n', begin);
        if (end == std::string::npos)
            end = box.size();
        lines.push_back(box.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// The system's box is as wide as its longest line: every line holds at
// most kBoxLineLength characters, a long folder broken after a '/', and
// nothing of the sentence is lost.
TEST(MessageBoxLines, TheTextIsBrokenIntoLinesThatFitTheScreen)
{
    const std::string longFolder =
        "/home/player_with_a_long_name/Games/Lanternfold_Studios/Velmora_Survey_Collectors_Edition/program";
    const std::string sentences[] = {
        "The game cannot start: its data pack /opt/velmora/newgrp.grp is damaged (the directory runs past the "
        "end of the pack).",
        "The game cannot start: 2 of its data packs in /home/player/Games/Lanternfold/Velmora Survey/program "
        "are damaged, among them /home/player/Games/Lanternfold/Velmora Survey/program/newgrp.grp (it is empty).",
        "The game cannot start: no game data was found in " + longFolder +
            " (no .grp pack and no screen/mainmenu/layout.xml).",
        "The game cannot start: its data in /srv/Spiele/Grüße/Überall/Ölförderung/Straße/Verzeichnis/Weiter "
        "is incomplete (screen/Login/layout.xml is missing).",
        "short",
    };
    for (const std::string& sentence : sentences) {
        SCOPED_TRACE(sentence);
        const std::string box = BreakBoxLines(sentence);
        std::string joined;
        size_t lines = 0;
        for (size_t begin = 0; begin <= box.size(); ++lines) {
            size_t end = box.find('\n', begin);
            if (end == std::string::npos)
                end = box.size();
            const std::string line = box.substr(begin, end - begin);
            size_t characters = 0;
            for (const char c : line)
                characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
            EXPECT_GT(characters, 0u) << box;
            EXPECT_LE(characters, kBoxLineLength) << line;
            // A line ends at a blank dropped, or after a '/' of a path.
            if (!joined.empty() && joined.back() != '/')
                joined += ' ';
            joined += line;
            begin = end + 1;
        }
        EXPECT_EQ(joined, sentence);
        EXPECT_EQ(lines > 1, sentence.size() > kBoxLineLength) << box;
    }
    // The long folder is broken after one of its '/', never inside a name.
    const std::string box = BreakBoxLines("The game cannot start: no game data was found in " + longFolder + ".");
    EXPECT_NE(box.find("/\n"), std::string::npos) << box;
}

// The text's own line ends stay, its carriage returns go; a text of more
// lines than fit keeps its first lines and its last two (where a sentence
// says what was missing), and a line between them sends the reader to
// standard error.
TEST(MessageBoxLines, TheBoxHoldsAtMostItsLinesAndNoCarriageReturn)
{
    EXPECT_EQ(FitBoxText("first\r\nsecond\n\nfourth"), "first\nsecond\n\nfourth");
    std::string text = "line 0";
    for (int i = 1; i < 100; ++i)
        text += "\nline " + std::to_string(i);
    const std::vector<std::string> lines = Lines(FitBoxText(text));
    ASSERT_EQ(lines.size(), kBoxMostLines);
    EXPECT_EQ(lines[kBoxMostLines - 4], "line " + std::to_string(kBoxMostLines - 4));
    EXPECT_EQ(lines[kBoxMostLines - 3], kBoxCutLine);
    EXPECT_EQ(lines[kBoxMostLines - 2], "line 98");
    EXPECT_EQ(lines.back(), "line 99");
    const std::string fits(kBoxMostLines * kBoxLineLength, 'x');
    EXPECT_EQ(Lines(FitBoxText(fits)).size(), kBoxMostLines);
    EXPECT_EQ(Lines(FitBoxText(fits)).back(), std::string(kBoxLineLength, 'x'));
    EXPECT_EQ(Lines(FitBoxText(fits + "y")).size(), kBoxMostLines);
    EXPECT_EQ(Lines(FitBoxText(fits + "y")).back(), "y");
}

// A glyph is as wide as the box's font draws it: a CJK ideograph, kana,
// Hangul, a full-width form and an emoji take two narrow glyphs' room, a
// half-width form and a letter with its accent one.
TEST(MessageBoxLines, EachGlyphIsMeasuredByTheRoomItTakes)
{
    const struct {
        const char* what;
        std::string text;
        int width;
    } rows[] = {
        {"nothing", "", 0},
        {"Latin", "Wi", 2 * kBoxNarrowGlyph},
        {"accented and Cyrillic", "\xC3\xA9\xD0\x96", 2 * kBoxNarrowGlyph},
        {"an ideograph", "\xE6\xB8\xB8", 2 * kBoxNarrowGlyph},
        {"kana and Hangul", "\xE3\x81\x82\xED\x95\x9C", 4 * kBoxNarrowGlyph},
        {"full-width A, half-width ka", "\xEF\xBC\xA1\xEF\xBD\xB6", 3 * kBoxNarrowGlyph},
        {"an emoji", "\xF0\x9F\x98\x80", 2 * kBoxNarrowGlyph},
        {"mixed", "a\xE6\xB8\xB8\xF0\x9F\x98\x80/", 6 * kBoxNarrowGlyph},
        {"stray bytes", "\xFF\xE6\xB8", 3 * kBoxNarrowGlyph},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BoxTextWidth(row.text), row.width) << row.what;
}

// Lines of CJK, of emoji and of mixed text are broken by their width in
// pixels, not their number of characters: each fits the line's room, uses
// at least half of it, and the text is whole when joined again.
TEST(MessageBoxLines, LinesOfEveryScriptFitByTheirWidth)
{
    const auto repeat = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    const std::string ideographs = "\xE7\x8E\xA9\xE5\xAE\xB6";         // two ideographs
    const std::string emoji = "\xF0\x9F\x8E\xAE";                      // a game controller
    const struct {
        const char* what;
        std::string text;
        size_t lines;
    } rows[] = {
        {"60 ideographs, no blank", repeat(ideographs, 30), 2},
        {"a path of CJK folders",
         "The game cannot start: no game data was found in /home/" + repeat(ideographs + "/", 20) +
             " (no .grp pack and no screen/mainmenu/layout.xml).",
         4},
        {"emoji", repeat(emoji, 45), 2},
        {"mixed words", repeat("Level " + ideographs + emoji + " ", 29) + "End", 7},
        {"Latin, as before", std::string(kBoxLineLength, 'x'), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<std::string> lines = Lines(FitBoxText(row.text));
        EXPECT_EQ(lines.size(), row.lines);
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_LE(BoxTextWidth(lines[i]), kBoxLineWidth) << lines[i];
            if (i + 1 < lines.size())
                EXPECT_GE(BoxTextWidth(lines[i]), kBoxLineWidth / 2) << lines[i];
            if (!joined.empty() && joined.back() != '/' && row.text[joined.size()] == ' ')
                joined += ' ';
            joined += lines[i];
        }
        EXPECT_EQ(joined, row.text);
    }
}

// Without a presenter a box goes to standard error, unless its caller wrote
// its words there already: they are told once.
TEST(MessageBoxWords, ABoxIsToldOnStandardErrorOnce)
{
    const MessageBoxHandler previous = SetMessageBoxHandler({});
    ScopedTraceCapture trace;
    EXPECT_EQ(ShowMessageBox(nullptr, "told by its caller", "Title", MB_OK | MB_WORDS_TOLD), IDOK);
    EXPECT_EQ(trace.Text(), "");
    EXPECT_EQ(ShowMessageBox(nullptr, "not told", "Title", MB_YESNO), IDYES);
    EXPECT_EQ(trace.Text(), "[Title] not told\n");
    SetMessageBoxHandler(previous);
}

} // namespace MessageBoxCases
