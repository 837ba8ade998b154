#pragma once

// Message boxes. The window backend installs the real presenter; until one is
// installed a box is written to standard error and answered with its
// default button. Tests install a scripted handler.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Platform {

// Button sets, icons and answers keep their Win32 values: recorded input and
// callers compare them as numbers.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    // Not a Win32 style: the caller wrote the box's words to standard error
    // itself, so no presenter writes them again.
    MB_WORDS_TOLD = 0x10000000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

using MessageBoxHandler =
    std::function<int(void* owner, std::string_view text, std::string_view caption, unsigned flags)>;

// The system's box is as wide as its longest line and as tall as its lines,
// and does not wrap. Its font (one of the X server's, picked for the user's
// locale) draws a glyph of an alphabet at most kBoxNarrowGlyph pixels wide
// and a wide one (CJK ideographs, kana, Hangul, full-width forms, emoji) at
// most twice that; measured under Xvfb, 7 and 17 pixels. A line of at most
// kBoxLineWidth pixels, and kBoxMostLines lines, stay inside a screen of
// 1024 x 768 with the box's title and buttons (18 pixels a line).
inline constexpr int kBoxNarrowGlyph = 14;
inline constexpr int kBoxLineWidth = 840;
// The narrow glyphs a line holds.
inline constexpr size_t kBoxLineLength = kBoxLineWidth / kBoxNarrowGlyph;
inline constexpr size_t kBoxMostLines = 24;

// The width in pixels the box's font gives a line at most (UTF-8; a byte
// that is no part of a sequence counts as one narrow glyph).
int BoxTextWidth(std::string_view line);

// `text` broken into lines of at most kBoxLineWidth pixels (BoxTextWidth;
// UTF-8 sequences never split), at blanks where a line has one; a word
// longer than a line (a long path) is broken after a '/' where one lies in
// the line, else where the line is full. The text's own line ends are
// kept, carriage returns and blanks at line ends dropped. Joined by '\n';
// nothing is lost but those blanks.
std::string BreakBoxLines(std::string_view text);

// What a box shows of `text`: its lines broken (BreakBoxLines) and, past
// kBoxMostLines, cut to its first lines and its last two, with a line
// between them saying the whole text is on standard error (kBoxCutLine).
std::string FitBoxText(std::string_view text);
inline constexpr const char* kBoxCutLine = "[... the whole text is on standard error ...]";

// Shows a box and returns the button chosen. Main thread.
int ShowMessageBox(void* owner, std::string_view text, std::string_view caption, unsigned flags);

// Installs a handler and returns the previous one; empty restores the default.
// `seen` tells whether a box the handler shows now reaches the user (a
// presenter may only write it to standard error where nothing is shown);
// none: it does.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler, std::function<bool()> seen = {});

// Whether a box shown now reaches the user: on the screen, or a test's
// script. False where it would only be written to standard error.
bool MessageBoxIsSeen();

} // namespace Platform
