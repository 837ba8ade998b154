/*
 * Asks the user through an installed handler or, without one, writes the words as a notice and
 * picks the default button. Apart from that it measures and wraps UTF-8 text: FitBoxText calls
 * BreakBoxLines, which hands each line to BreakLine, and that walks it with GlyphAt as
 * BoxTextWidth does. ShowMessageBox passes its text on unwrapped, so fitting it is left to the
 * handler. g_lock guards the handler and its `seen` test, which are replaced together.
 */
#include "platform/window/MessageBox.h"

#include "platform/system/Trace.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

namespace {

std::mutex g_lock;
MessageBoxHandler g_handler;
std::function<bool()> g_seen;

int DefaultAnswer(unsigned flags)
{
    // The low four bits hold the button set; the mask drops the icon and MB_WORDS_TOLD.
    switch (flags & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Code points the box's fonts draw on two cells: the East Asian wide and
// full-width ranges and the emoji, in order.
constexpr std::pair<char32_t, char32_t> kWideRanges[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F3},
    {0x25FD, 0x25FE},   {0x2600, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1AFF0, 0x1B2FF}, {0x1F000, 0x1F02F},
    {0x1F0A0, 0x1F0FF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F2FF}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x3FFFD},
};

// Stops at the first range that starts past the point, so kWideRanges must stay sorted and free of
// overlaps. 0x303F lies after 0x303E and before 0x3041, so it is narrow.
bool IsWide(char32_t point)
{
    for (const auto& [first, last] : kWideRanges) {
        if (point < first)
            return false;
        if (point <= last)
            return true;
    }
    return false;
}

// The sequence at `at`: its length in bytes (1 for a stray byte) and the
// width the box's font gives it.
struct Glyph {
    size_t length;
    int width;
};

// Needs at < text.size(). The length is at least 1, so loops that add it to their position always
// advance. A sequence cut off by the end of the text, or with a wrong byte inside, counts as one
// stray byte, and the next call starts at the byte after it.
Glyph GlyphAt(std::string_view text, size_t at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || at + length > text.size())
        return {1, kBoxNarrowGlyph};
    // The mask keeps the lead byte's payload bits: E4 B8 AD has length 3, so 0xE4 & 0x0F is 4, and
    // two steps of six bits give 0x4E2D, a wide glyph.
    char32_t point = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if (!IsContinuation(text[at + i]))
            return {1, kBoxNarrowGlyph};
        point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    return {length, IsWide(point) ? 2 * kBoxNarrowGlyph : kBoxNarrowGlyph};
}

// One line of the text (no line end in it) broken as BreakBoxLines says.
void BreakLine(std::string_view line, std::string& out)
{
    size_t begin = 0;
    do {
        // The piece's end: past the glyphs that fit kBoxLineWidth, at least one.
        size_t end = begin;
        for (int width = 0; end < line.size();) {
            const Glyph glyph = GlyphAt(line, end);
            // With 840 pixels a piece holds 60 narrow glyphs or 30 wide ones. The first glyph is
            // taken whatever its width, so that each round moves on.
            if (end > begin && width + glyph.width > kBoxLineWidth)
                break;
            width += glyph.width;
            end += glyph.length;
        }
        size_t next = end;
        if (end < line.size()) {
            const std::string_view piece = line.substr(begin, end - begin);
            // A blank right after the full piece is the best break: the piece stays whole and the
            // blank is skipped. Otherwise the last blank inside is used, then the last slash,
            // which stays on the upper line. Both are single bytes that never occur inside a UTF-8
            // sequence, so no glyph is split.
            if (line[end] == ' ') {
                next = end + 1;
            } else if (const size_t blank = piece.rfind(' '); blank != std::string_view::npos && blank > 0) {
                end = begin + blank;
                next = end + 1;
            } else if (const size_t slash = piece.rfind('/'); slash != std::string_view::npos && slash > 0) {
                end = begin + slash + 1;
                next = end;
            }
        }
        if (!out.empty())
            out += '\n';
        out.append(line.substr(begin, end - begin));
        begin = next;
    } while (begin < line.size());
}

} // namespace

int BoxTextWidth(std::string_view line)
{
    int width = 0;
    for (size_t at = 0; at < line.size();) {
        const Glyph glyph = GlyphAt(line, at);
        width += glyph.width;
        at += glyph.length;
    }
    return width;
}

std::string BreakBoxLines(std::string_view text)
{
    std::string out;
    bool first = true;
    size_t begin = 0;
    // The <= lets a text that ends in '\n' yield its last, empty line: "a\n" comes back unchanged.
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line;
        for (const char c : text.substr(begin, end - begin))
            if (c != '\r')
                line += c;
        // A test of out.empty() would not do here: after a leading empty line `out` is still
        // empty, and its line end would be lost.
        if (!first)
            out += '\n';
        // A fresh string, because BreakLine puts a '\n' before its first piece when its output
        // already holds text.
        std::string broken;
        BreakLine(line, broken);
        out += broken;
        first = false;
        begin = end + 1;
    }
    return out;
}

std::string FitBoxText(std::string_view text)
{
    const std::string lines = BreakBoxLines(text);
    std::vector<size_t> ends;  // of every line but the last
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == '\n')
            ends.push_back(i);
    // There is one line end fewer than there are lines, so exactly 24 lines still pass whole.
    if (ends.size() < kBoxMostLines)
        return lines;
    // The first lines and the last two, which tell what the text is about
    // and how it ends (what was missing, where a long path ends).
    const size_t head = ends[kBoxMostLines - 4];
    const size_t tail = ends[ends.size() - 2];
    return lines.substr(0, head) + "\n" + kBoxCutLine + lines.substr(tail);
}

int ShowMessageBox(void* owner, std::string_view text, std::string_view caption, unsigned flags)
{
    // Copied so that the call runs without g_lock: a box may stay open for long, and its handler
    // may itself call MessageBoxIsSeen or SetMessageBoxHandler.
    MessageBoxHandler handler;
    {
        std::lock_guard guard(g_lock);
        handler = g_handler;
    }
    if (handler)
        return handler(owner, text, caption, flags);
    if ((flags & MB_WORDS_TOLD) != 0)
        return DefaultAnswer(flags);
    std::string line = "[";
    line += caption;
    line += "] ";
    line += text;
    line += '\n';
    WriteNotice(line);
    return DefaultAnswer(flags);
}

// Only the old handler is returned, not its `seen`; whoever puts a handler back must pass its
// `seen` again, or its boxes count as seen.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler, std::function<bool()> seen)
{
    std::lock_guard guard(g_lock);
    MessageBoxHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    g_seen = std::move(seen);
    return previous;
}

bool MessageBoxIsSeen()
{
    std::function<bool()> seen;
    {
        std::lock_guard guard(g_lock);
        if (!g_handler)
            return false;
        seen = g_seen;
    }
    return !seen || seen();
}

} // namespace Platform
