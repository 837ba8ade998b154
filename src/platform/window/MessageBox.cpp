#include "platform/window/MessageBox.h"

#include "platform/system/Trace.h"

#include <mutex>
#include <string>
#include <vector>

namespace Platform {

namespace {

std::mutex g_lock;
MessageBoxHandler g_handler;
std::function<bool()> g_seen;

int DefaultAnswer(unsigned flags)
{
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

// One line of the text (no line end in it) broken as BreakBoxLines says.
void BreakLine(std::string_view line, std::string& out)
{
    size_t begin = 0;
    do {
        // The piece's end: past at most kBoxLineLength characters.
        size_t end = begin;
        for (size_t count = 0; end < line.size() && count < kBoxLineLength; ++count) {
            ++end;
            while (end < line.size() && IsContinuation(line[end]))
                ++end;
        }
        size_t next = end;
        if (end < line.size()) {
            const std::string_view piece = line.substr(begin, end - begin);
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

std::string BreakBoxLines(std::string_view text)
{
    std::string out;
    bool first = true;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line;
        for (const char c : text.substr(begin, end - begin))
            if (c != '\r')
                line += c;
        if (!first)
            out += '\n';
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
