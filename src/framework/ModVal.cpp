/*
 * Refreshes tagged constants by parsing their source text again while the program runs. ScanRange
 * finds markers in a memory range and files them by path and index, and Register gives a marker a
 * record and flags its file as used. Reparse then reads each used file, and ReparseFile walks its
 * text in step with that file's markers, so StoreValue can put each site's new value into the
 * matching record. All functions share one state object without a lock. ScanRange has to run
 * before Reparse for a file to have markers to match, because Register alone adds none to the file
 * map.
 */
#include "framework/ModVal.h"

#include <charconv>
#include <cstring>
#include <deque>
#include <optional>

#include "platform/files/FileSystem.h"
#include "platform/files/Folders.h"
#include "platform/window/MessageBox.h"

namespace Glim {

namespace {

// m_RecordOfMarker points into m_Records, so the two must be replaced or cleared together, as
// ResetForTests does.
struct ModValState {
    ModValFileMap m_Files;
    uint8_t* m_pFirstMarker = nullptr;
    // Unset until the first Reparse (or the test seam) sets it.
    std::optional<Platform::FileTime> m_LastParseTime;
    bool m_bImageScanned = false;
    // A deque keeps every record at its address for as long as the state
    // lives, even when a marker is given a new one.
    std::deque<ModVal::ValueRecord> m_Records;
    // Keyed by head address. Registering a marker again redirects its entry to the new record,
    // while the old record stays in the deque.
    std::map<const uint8_t*, ModVal::ValueRecord*> m_RecordOfMarker;
    // Names usable as integer values; nothing fills it in this program.
    std::map<std::string, int, std::less<>> m_Names;
};

ModValState& State()
{
    static ModValState state;
    return state;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for anything that is not a hex digit, which is what ends ParseInt's digit loop.
int HexDigitValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// from_chars reports empty input and int overflow as errors, and the end check rejects leftover
// characters, so the result is a whole in-range number or nothing.
std::optional<int> ParseDecimalInt(std::string_view digits)
{
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// The marker text after the tag, up to its zero byte.
std::string MarkerText(const uint8_t* marker)
{
    // Reads up to the zero byte without a bound, so the marker must be complete. ScanRange checks
    // that before it records one.
    return reinterpret_cast<const char*>(marker + ModVal::kMarkerHeadSize + ModVal::kMarkerTag.size());
}

// Sources older than the program itself were already built into it.
Platform::FileTime ProgramWriteTime()
{
    // Without file information the time is 0, so a source with any later write time counts as
    // changed.
    std::optional<Platform::FileInfo> info = Platform::GetFileInfo(Platform::GetProgramFile());
    return info ? info->lastWrite : 0;
}

void ShowBox(std::string_view caption, const std::string& text, unsigned icon)
{
    Platform::ShowMessageBox(nullptr, text, caption, Platform::MB_OK | icon);
}

// A value site is '(' after "M" or "M1".."M9", where the character before
// the M is not a letter.
bool IsValueSite(std::string_view line, size_t parenthesis)
{
    // In "M3(5)" the parenthesis is at 2: the digit at 1 is stepped over and the M at 0 has
    // nothing before it, so it is a site. In "NUM(4)" the U before the M rules it out.
    if (parenthesis == 0)
        return false;
    size_t m = parenthesis - 1;
    if (line[m] >= '1' && line[m] <= '9') {
        // A digit at the start of the line has no M before it, and stepping back from 0 would wrap
        // the unsigned index.
        if (m == 0)
            return false;
        --m;
    }
    if (line[m] != 'M')
        return false;
    return m == 0 || !IsLetter(line[m - 1]);
}

// Parses the value after a site's parenthesis into the marker's record,
// registering the marker first when needed. False after an error box.
bool StoreValue(const std::string& path, int lineNumber, uint8_t* marker, std::string_view rest)
{
    // Parsing goes into a local record, so a value that fails to parse leaves the marker's stored
    // one as it was.
    ModVal::ValueRecord parsed;
    bool parsedOk = ModVal::ParseString(rest, parsed.m_sValue);
    if (!parsedOk && ModVal::ParseInt(rest, parsed.m_iValue)) {
        // A real constant written without a point reads as that real.
        parsed.m_fValue = parsed.m_iValue;
        parsedOk = true;
    }
    // Reached by text such as "2.5)", and by whole numbers too large for an int: "3000000000)"
    // fails ParseInt and is stored as a real, with the integer field left at 0.
    if (!parsedOk)
        parsedOk = ModVal::ParseDouble(rest, parsed.m_fValue);
    if (!parsedOk) {
        ShowBox("MODVAL ERROR", "ERROR in " + path + " on line " + std::to_string(lineNumber) + ".  Parsing Error.",
                Platform::MB_ICONERROR);
        return false;
    }
    ModVal::ValueRecord* record = ModVal::FindRecord(marker);
    // A marker without a record is registered whatever its head says, so a
    // value always has a place to go.
    if (marker[0] != 0 || !record)
        record = ModVal::Register(marker);
    // All three value fields are overwritten together, so nothing of the old value remains when a
    // constant changes its type.
    record->m_iValue = parsed.m_iValue;
    record->m_fValue = parsed.m_fValue;
    record->m_sValue = std::move(parsed.m_sValue);
    record->m_iValid = 1;
    return true;
}

// Quote and CComment carry over line ends by themselves. CppComment is entered only when a // line
// ends in a backslash, since otherwise the comment ends with its line.
enum class Scope { Code, Quote, CComment, CppComment };

// Parses one source file and stores the values of its markers' sites.
// False after an error box.
bool ReparseFile(const std::string& path, ModValFile& file, std::string_view content)
{
    Scope scope = Scope::Code;
    int lineNumber = 0;
    auto nextMarker = file.m_Markers.begin();
    size_t position = 0;
    while (position < content.size()) {
        size_t end = content.find('\n', position);
        if (end == std::string_view::npos)
            end = content.size();
        // Lines of any length count as one: splitting a long line would shift
        // every later line number away from the markers'.
        std::string_view line = content.substr(position, end - position);
        position = end + 1;
        // Removed before the backslash test, because in a CRLF file the '\r' would hide a line
        // continuation.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++lineNumber;
        bool continued = !line.empty() && line.back() == '\\';

        if (scope == Scope::CppComment) {
            if (!continued)
                scope = Scope::Code;
            continue;
        }
        for (size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            char next = i + 1 < line.size() ? line[i + 1] : '\0';
            if (scope == Scope::Quote) {
                // Skips the escaped character, so \" does not end the quote. A backslash at the
                // line's end runs the index past it, and the quote goes on in the next line.
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    scope = Scope::Code;
                continue;
            }
            if (scope == Scope::CComment) {
                if (c == '*' && next == '/') {
                    scope = Scope::Code;
                    ++i;
                }
                continue;
            }
            if (c == '"') {
                scope = Scope::Quote;
            } else if (c == '/' && next == '*') {
                scope = Scope::CComment;
                ++i;
            } else if (c == '/' && next == '/') {
                if (continued)
                    scope = Scope::CppComment;
                break;
            } else if (c == '(' && IsValueSite(line, i)) {
                // Drops markers whose line has passed without a site for them. A site on a line
                // with no marker left is ignored, and the waiting marker is kept for its own line.
                while (nextMarker != file.m_Markers.end() && nextMarker->second.m_iLine < lineNumber)
                    ++nextMarker;
                if (nextMarker == file.m_Markers.end() || nextMarker->second.m_iLine != lineNumber)
                    continue;
                uint8_t* marker = nextMarker->second.m_pAddress;
                ++nextMarker;

                // The scan resumes right after the parenthesis, not after the value, so a string
                // value also passes through the Quote scope and a parenthesis inside it is not
                // taken for a site.
                if (!StoreValue(path, lineNumber, marker, line.substr(i + 1)))
                    return false;
            }
        }
    }

    // A scope still open at the end of the file is an error reported with the last line's number.
    // Values stored on the way here stay stored.
    const char* problem = nullptr;
    if (scope == Scope::Quote)
        problem = "Error parsing quotes";
    else if (scope == Scope::CComment)
        problem = "Error parsing c comment";
    else if (scope == Scope::CppComment)
        problem = "Error parsing c++ comment";
    if (problem) {
        ShowBox("MODVAL ERROR", "ERROR in " + path + " on line " + std::to_string(lineNumber) + ": " + problem,
                Platform::MB_ICONERROR);
        return false;
    }
    return true;
}

} // namespace

ModValFileMap& GetModValFileMap()
{
    return State().m_Files;
}

const uint8_t* FindStringInRange(std::string_view text, const uint8_t* start, size_t length)
{
    if (text.empty() || !start || length < text.size())
        return nullptr;
    std::string_view range(reinterpret_cast<const char*>(start), length);
    size_t found = range.find(text);
    return found == std::string_view::npos ? nullptr : start + found;
}

// Works backwards from the end: "src/a.cpp3,120" yields 120, then the comma, then 3, and leaves
// "src/a.cpp".
bool ExtractTrailingIntPair(std::string& text, int& first, int& second)
{
    size_t secondStart = text.size();
    while (secondStart > 0 && IsDigit(text[secondStart - 1]))
        --secondStart;
    if (secondStart == text.size() || secondStart == 0 || text[secondStart - 1] != ',')
        return false;
    size_t comma = secondStart - 1;
    size_t firstStart = comma;
    while (firstStart > 0 && IsDigit(text[firstStart - 1]))
        --firstStart;
    if (firstStart == comma)
        return false;
    std::string_view view = text;
    std::optional<int> firstValue = ParseDecimalInt(view.substr(firstStart, comma - firstStart));
    std::optional<int> secondValue = ParseDecimalInt(view.substr(secondStart));
    if (!firstValue || !secondValue)
        return false;
    first = *firstValue;
    second = *secondValue;
    // The text is cut only after both numbers were accepted, which keeps a failed call free of
    // side effects.
    text.erase(firstStart);
    return true;
}

namespace ModVal {

bool ScanRange(uint8_t* start, size_t length)
{
    if (!start)
        return false;
    bool found = false;
    size_t offset = 0;
    // The offset cannot pass the length, since each tag found lies wholly inside the range, so the
    // subtraction does not wrap.
    while (const uint8_t* tag = FindStringInRange(kMarkerTag, start + offset, length - offset)) {
        size_t tagOffset = static_cast<size_t>(tag - start);
        offset = tagOffset + kMarkerTag.size();
        // The head and the zero byte must lie inside the range: nothing
        // outside it is ours to read or patch.
        if (tagOffset < kMarkerHeadSize)
            continue;
        const void* zero = std::memchr(start + offset, 0, length - offset);
        // With no zero byte from here to the end, no later marker can be complete either, so the
        // search stops instead of going on.
        if (!zero)
            break;
        std::string path(reinterpret_cast<const char*>(start + offset));
        int index = 0;
        int line = 0;
        if (!ExtractTrailingIntPair(path, index, line))
            continue;
        // A repeated path and index replaces the earlier entry. The file's used flag is not
        // touched, so Reparse skips the file until one of its markers is registered.
        State().m_Files[path].m_Markers[index] = ModValMarker { start + tagOffset - kMarkerHeadSize, line };
        found = true;
    }
    return found;
}

void ScanImage() {}

ValueRecord* Register(uint8_t* marker)
{
    ModValState& state = State();
    if (!state.m_pFirstMarker)
        state.m_pFirstMarker = marker;
    std::string path = MarkerText(marker);
    int index = 0;
    int line = 0;
    (void)ExtractTrailingIntPair(path, index, line);
    // Creates the file's entry when the path is new, but that entry then has no markers.
    state.m_Files[path].m_bUsed = true;
    return PatchMarker(marker);
}

ValueRecord* PatchMarker(uint8_t* marker)
{
    ModValState& state = State();
    ValueRecord* record = &state.m_Records.emplace_back();
    state.m_RecordOfMarker[marker] = record;
    // Clearing the head byte together with adding the table entry makes StoreValue reuse this
    // record at the next parse instead of registering the marker again.
    marker[0] = 0;
    return record;
}

ValueRecord* FindRecord(const uint8_t* marker)
{
    const auto& records = State().m_RecordOfMarker;
    auto found = records.find(marker);
    return found == records.end() ? nullptr : found->second;
}

// Returns at the first unescaped quote without looking at what follows it. An unknown escape, or
// text that ends before the closing quote, fails.
bool ParseString(std::string_view text, std::string& value)
{
    if (text.empty() || text[0] != '"')
        return false;
    std::string result;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            value = std::move(result);
            return true;
        }
        if (c == '\\') {
            if (++i == text.size())
                return false;
            switch (text[i]) {
            case '"': result += '"'; break;
            case '\\': result += '\\'; break;
            case 'n': result += '\n'; break;
            case 't': result += '\t'; break;
            default: return false;
            }
        } else {
            result += c;
        }
    }
    return false;
}

bool ParseInt(std::string_view text, int& value)
{
    if (!text.empty() && (IsLetter(text[0]) || text[0] == '_')) {
        size_t end = 1;
        while (end < text.size() && (IsLetter(text[end]) || IsDigit(text[end]) || text[end] == '_'))
            ++end;
        const auto& names = State().m_Names;
        // The name must be followed directly by ')', so an expression such as "kSize + 1)" is
        // refused even if the name is known.
        auto found = names.find(text.substr(0, end));
        if (found == names.end() || end >= text.size() || text[end] != ')')
            return false;
        value = found->second;
        return true;
    }

    size_t i = 0;
    bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    int64_t result = 0;
    // Hex takes no sign: "-0x10)" goes to the decimal branch, which reads 0, meets the x and
    // fails.
    if (!negative && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        i += 2;
        size_t digitsStart = i;
        for (; i < text.size() && HexDigitValue(text[i]) >= 0; ++i) {
            result = result * 16 + HexDigitValue(text[i]);
            // Testing after each digit keeps the 64-bit sum far from overflow, however many digits
            // follow.
            if (result > 0xFFFFFFFFll)
                return false;
        }
        if (i == digitsStart || i >= text.size() || text[i] != ')')
            return false;
        // Keeps the bit pattern, so "0xFFFFFFFF)" becomes -1.
        value = static_cast<int>(static_cast<uint32_t>(result));
        return true;
    }
    size_t digitsStart = i;
    // The negative range reaches one further, so "-2147483648)" is accepted. The sign is applied
    // in 64 bits, where that number can be negated.
    const int64_t limit = negative ? 2147483648ll : 2147483647ll;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        result = result * 10 + (text[i] - '0');
        if (result > limit)
            return false;
    }
    if (i == digitsStart || i >= text.size() || text[i] != ')')
        return false;
    value = static_cast<int>(negative ? -result : result);
    return true;
}

bool ParseDouble(std::string_view text, double& value)
{
    size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    size_t digitsStart = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i == digitsStart)
        return false;
    size_t numberEnd = i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        // Moves the end only when digits follow the point. For "3.)" it stays at 1 and just "3" is
        // converted, while "1.25f)" gives 4. Exponents fail at the check of the rest.
        if (i > numberEnd + 1)
            numberEnd = i;
    }
    std::string_view rest = text.substr(i);
    if (!rest.starts_with(")") && !rest.starts_with("f)"))
        return false;
    // Read the digits whole, so the value is the nearest double, as the
    // compiler made the constant.
    double result = 0.0;
    auto [end, error] = std::from_chars(text.data(), text.data() + numberEnd, result, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + numberEnd)
        return false;
    value = result;
    return true;
}

bool Reparse()
{
    ModValState& state = State();
    if (!state.m_bImageScanned) {
        state.m_bImageScanned = true;
        ScanImage();
    }
    if (!state.m_LastParseTime)
        state.m_LastParseTime = ProgramWriteTime();

    bool changed = false;
    std::string parsedFiles;
    for (auto& [path, file] : state.m_Files) {
        // The map also holds files that were only scanned, and these are not opened.
        if (!file.m_bUsed)
            continue;
        if (!parsedFiles.empty())
            parsedFiles += "\r\n  ";
        parsedFiles += path;

        std::unique_ptr<Platform::File> source = Platform::File::Open(path, Platform::OpenMode::Read);
        if (!source) {
            ShowBox("MODVAL ERROR!", "ERROR: Unable to open " + path + " for reparsing.", Platform::MB_ICONERROR);
            return false;
        }
        Platform::FileTime written = source->LastWriteTime();
        // The time rises as files are visited and decides only the return value. Each used file is
        // parsed below whether or not it is newer.
        if (written > *state.m_LastParseTime) {
            state.m_LastParseTime = written;
            changed = true;
        }
        std::string content(source->Size(), '\0');
        // Cut to the bytes really read, so a short read leaves no zero bytes at the end to be
        // parsed.
        content.resize(source->ReadAt(0, content.data(), content.size()));
        if (!ReparseFile(path, file, content))
            return false;
    }
    if (changed)
        return true;
    ShowBox("MODVAL WARNING!",
            "WARNING: No file changes detected.  Files parsed: \r\n  " + (parsedFiles.empty() ? "none" : parsedFiles),
            Platform::MB_ICONWARNING);
    return false;
}

void ResetForTests()
{
    // Record pointers handed out before this dangle afterwards. Marker heads already set to 0 stay
    // so, and StoreValue copes because it also registers a marker that has no record.
    State() = ModValState();
}

void SetLastParseTimeForTests(uint64_t fileTime)
{
    State().m_LastParseTime = fileTime;
}

} // namespace ModVal

} // namespace Glim
