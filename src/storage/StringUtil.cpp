/*
 * Holds the text and path helpers that the storage code chains together; none keeps state between
 * calls. For a configuration file, ReadLineFromFd delivers a line, NormalizeBlanks reduces it to
 * single blanks, and GetWord relies on that form to pick out words. WildcardMatch compares
 * exactly, so callers wanting case ignored pass both sides through StringToUpper first. Case
 * changes touch only the letters a to z and never alter a text's length.
 */
#include "storage/StringUtil.h"

#include "platform/files/FileSystem.h"

#include <algorithm>
#include <array>
#include <vector>

namespace Glim {

namespace {

// NormalizeBlanks keeps at most this many characters.
constexpr size_t kMaxNormalizedLength = 2047;
// ReadLineFromFd keeps at most this many bytes of a line.
constexpr size_t kMaxLineLength = 511;

bool IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// Independent of the locale; bytes outside a to z, those of multi-byte characters included, pass
// through unchanged.
char ToUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

} // namespace

void NormalizeBlanks(std::string& text)
{
    std::string result;
    result.reserve(std::min(text.size(), kMaxNormalizedLength + 1));
    for (char c : text) {
        // One character more than the limit may be collected; the resize after the loop cuts it
        // off.
        if (result.size() > kMaxNormalizedLength)
            break;
        // A line feed vanishes without leaving a blank, so "a\nb" becomes "ab".
        if (c == '\n')
            continue;
        if (IsBlankOrTab(c)) {
            // Requiring a non-blank before it drops leading blanks and shortens runs in one test:
            // a tab, "a", two blanks and "b" come out as "a b".
            if (!result.empty() && result.back() != ' ')
                result.push_back(' ');
        } else {
            result.push_back(c);
        }
    }
    if (result.size() > kMaxNormalizedLength)
        result.resize(kMaxNormalizedLength);
    // Comes after the cut, which may itself leave a blank at the end.
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    text = std::move(result);
}

bool GetWord(std::string_view line, std::string& word, int n)
{
    word.clear();
    int blanks = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        // Word n starts just after the n-th blank. In "a b", word 1 starts at index 2; in "a " no
        // character follows the blank, so there is no word 1.
        if (blanks == n) {
            const size_t end = std::min(line.find(' ', i), line.size());
            word.assign(line.substr(i, end - i));
            return true;
        }
        if (line[i] == ' ')
            ++blanks;
    }
    return false;
}

std::string ReadLineFromFd(Platform::File& file)
{
    const uint64_t start = file.Tell();
    std::array<char, kMaxLineLength> block{};
    const size_t got = file.Read(block.data(), block.size());
    if (got == 0) {
        file.Seek(start);
        return {};
    }

    std::string_view read(block.data(), got);
    const size_t lineFeed = read.find('\n');
    // Without a line feed the search gives npos, and the minimum then takes the whole block.
    std::string line(read.substr(0, std::min(lineFeed, read.size())));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();

    // Counts the bytes before the line feed in the file, including carriage returns trimmed from
    // the text, because the final seek depends on it. For "ab\r\n" the text is "ab" but the length
    // 3, so the next line starts at offset 4.
    uint64_t lineLength = std::min(lineFeed, got);
    if (lineFeed == std::string_view::npos && got == kMaxLineLength) {
        // The line is longer than we keep: skip the rest of it.
        for (;;) {
            // The block is reused, which is harmless since the kept text was copied out. A line of
            // 1,200 bytes adds 511, 511 and 178.
            const size_t more = file.Read(block.data(), block.size());
            if (more == 0)
                break;
            const size_t found = std::string_view(block.data(), more).find('\n');
            if (found != std::string_view::npos) {
                lineLength += found;
                break;
            }
            lineLength += more;
        }
    }
    file.Seek(start + lineLength + 1);
    return line;
}

bool WildcardMatch(std::string_view pattern, std::string_view text)
{
    // A set of pattern positions reached so far (a small automaton), so the
    // cost is pattern length times text length whatever the stars.
    const size_t count = pattern.size();
    std::vector<char> current(count + 1, 0);
    std::vector<char> next(count + 1, 0);

    // Marks position j and, across any stars (which may match nothing), the
    // positions after them.
    auto reach = [&](std::vector<char>& states, size_t j) {
        states[j] = 1;
        while (j < count && pattern[j] == '*')
            states[++j] = 1;
    };

    // Stars at the start are crossed before any character is read, so "*" matches an empty text.
    reach(current, 0);
    for (char c : text) {
        std::fill(next.begin(), next.end(), 0);
        bool alive = false;
        for (size_t j = 0; j < count; ++j) {
            if (!current[j])
                continue;
            const char p = pattern[j];
            if (p == '*') {
                if (c != '\\') {
                    // The star stays active for the next character, and reach also marks the
                    // position after it, where the star's run may end.
                    reach(next, j);
                    alive = true;
                }
            } else if (p == '?' || p == c) {
                reach(next, j + 1);
                alive = true;
            }
        }
        // No position survived, so no further character can lead to a match.
        if (!alive)
            return false;
        current.swap(next);
    }
    // Only the position behind the last pattern character counts: the pattern must be used up
    // together with the text.
    return current[count] != 0;
}

int CompareNoCase(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // Compared as unsigned, so bytes above 127 sort after ASCII whether or not plain char is
        // signed.
        const auto x = static_cast<unsigned char>(ToUpperAscii(a[i]));
        const auto y = static_cast<unsigned char>(ToUpperAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string StringToUpper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = ToUpperAscii(c);
    return result;
}

void MakeFileFolders(std::string_view filePath)
{
    // The folder part ends at the last separator; a drive ("C:") is skipped.
    size_t folderEnd = 0;
    for (size_t i = 0; i < filePath.size(); ++i) {
        if (IsSeparator(filePath[i]))
            folderEnd = i + 1;
    }
    const size_t driveEnd = (filePath.size() >= 2 && filePath[1] == ':') ? 2 : 0;

    // Works from the outermost folder inwards, since a parent must exist first:
    // "C:\data\sfx\a.ogg" makes "C:\data", then "C:\data\sfx". A separator at the very start or
    // right after the drive names no folder, and a doubled one would repeat the last. Testing for
    // the start first also keeps `i - 1` in range.
    for (size_t i = driveEnd; i < folderEnd; ++i) {
        if (!IsSeparator(filePath[i]) || i == driveEnd || IsSeparator(filePath[i - 1]))
            continue;
        // Failures, existing folders among them, are ignored.
        (void)Platform::MakeFolder(Platform::NativePath(filePath.substr(0, i)));
    }
}

std::string ShownPath(std::string_view path)
{
    std::string shown(path);
    std::replace(shown.begin(), shown.end(), '\\', '/');
    return shown;
}

} // namespace Glim
