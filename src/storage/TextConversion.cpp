/*
 * Converts text between single-byte code pages, UTF-16 and UTF-8. Two byte-indexed tables drive
 * the widening, and sorted reverse tables derived from them at compile time drive the way back.
 * The whole-string conversions between narrow text and UTF-8 go through UTF-16 in two steps, while
 * the mixed-text conversion works on the bytes directly and asks the sequence check which of them
 * are UTF-8 already. The only mutable state is the interface language, which the entry points
 * without a language parameter read wherever a code page has to be chosen.
 */
#include "storage/TextConversion.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

namespace {

// The value stands alone and announces no other data, so relaxed loads and stores are enough: a
// reader gets the old or the new language, never a mixture.
std::atomic<uint8_t> g_language{0};

using CodePageTable = std::array<char16_t, 256>;

// Both code pages are ASCII below 0x80; the tables give the upper half.
constexpr CodePageTable WithAsciiBelow(const std::array<char16_t, 128>& upper)
{
    CodePageTable table{};
    // One pass fills both halves: i = 0x41 sets entry 0x41 to 'A' and entry 0xC1 to upper[0x41].
    for (size_t i = 0; i < 128; ++i) {
        table[i] = static_cast<char16_t>(i);
        table[128 + i] = upper[i];
    }
    return table;
}

// Every byte of each code page, the bytes the code page leaves undefined
// included: those map to the C1 control of the same value (1252: 81, 8D, 8F,
// 90, 9D; 1251: 98), as the platform conversion does, so that any byte string
// survives a trip through UTF-16 unchanged.
constexpr CodePageTable kCodePage1252 = WithAsciiBelow({
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
});

// An entry's position is its byte minus 0x80, so the order is the mapping: byte 0xC6 is entry 70,
// U+0416. Moving an entry changes both directions, since the reverse table is computed from this
// one.
constexpr CodePageTable kCodePage1251 = WithAsciiBelow({
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
});

// The upper half of a table (the lower half is ASCII in both code pages),
// sorted by UTF-16 unit for the way back.
using ReverseTable = std::array<std::pair<char16_t, uint8_t>, 128>;

// Pairs each upper-half unit with its byte before sorting, so the byte travels with its unit. In
// the 1252 table, byte 0x80 comes first, but its pair {0x20AC, 0x80} ends up next to last, just
// before {0x2122, 0x99}.
constexpr ReverseTable MakeReverse(const CodePageTable& table)
{
    ReverseTable reverse{};
    for (size_t i = 0; i < 128; ++i)
        reverse[i] = {table[128 + i], static_cast<uint8_t>(128 + i)};
    std::sort(reverse.begin(), reverse.end());
    return reverse;
}

constexpr ReverseTable kReverse1252 = MakeReverse(kCodePage1252);
constexpr ReverseTable kReverse1251 = MakeReverse(kCodePage1251);


// Needs sorted input: only then are equal units neighbours, so that comparing adjacent entries
// finds every repeat.
constexpr bool HasNoDuplicates(const ReverseTable& reverse)
{
    for (size_t i = 1; i < reverse.size(); ++i)
        if (reverse[i - 1].first == reverse[i].first)
            return false;
    return true;
}
// If two bytes shared a unit, the search in EncodeUnit could return just one of them and the other
// would not survive the round trip. A table edit that causes this stops the build.
static_assert(HasNoDuplicates(kReverse1252) && HasNoDuplicates(kReverse1251));

constexpr char16_t kReplacement = 0xFFFD;

// Returns a view into the caller's storage, without copying; text that has no NUL comes back
// whole.
std::string_view UpToNul(std::string_view text)
{
    const size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

char EncodeUnit(char16_t unit, const ReverseTable& reverse)
{
    // ASCII must be handled here because the reverse tables hold the upper half alone.
    if (unit < 0x80)
        return static_cast<char>(unit);
    // The search yields the first entry not below the unit, which may be a different unit or the
    // end, hence the check after it. With the 1251 table U+0416 gives byte 0xC6; with the 1252
    // table it is not found and becomes the default character.
    const auto found = std::lower_bound(reverse.begin(), reverse.end(), unit,
        [](const std::pair<char16_t, uint8_t>& entry, char16_t value) { return entry.first < value; });
    if (found == reverse.end() || found->first != unit)
        return kCodePageDefaultChar;
    return static_cast<char>(found->second);
}

void AppendUtf16(std::u16string& out, uint32_t codePoint)
{
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    // The 20 bits left after the subtraction are split between two surrogates. U+1F600 leaves
    // 0xF600: the upper ten bits, 0x3D, give 0xD83D, and the lower ten, 0x200, give 0xDE00.
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

// Bytes of one UTF-8 code point, in the shape of the encoder's output.
size_t Utf8Length(uint32_t codePoint)
{
    // The limits follow from the payload of each form: 7, 11, 16 and 21 bits. AppendUtf8 picks its
    // form by this result, so measured and written lengths agree.
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

void AppendUtf8(std::string& out, uint32_t codePoint)
{
    switch (Utf8Length(codePoint)) {
    case 1:
        out.push_back(static_cast<char>(codePoint));
        break;
    case 2:
        // U+0416 becomes D0 96: 0x416 >> 6 is 0x10, and the low six bits are 0x16.
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        break;
    case 3:
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        break;
    default:
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        break;
    }
}

// Walks UTF-16 text code point by code point; a lone surrogate comes out as
// U+FFFD.
template <typename Visit>
void ForEachCodePoint(std::u16string_view text, Visit visit)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // The bounds test comes before the look at the next unit, so a high surrogate at the very
        // end falls through to the replacement below.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()
            && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            visit(0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            // Steps over the low half of the pair. After a lone surrogate there is no such step,
            // so the unit behind it is judged on its own.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            visit(kReplacement);
        } else {
            visit(unit);
        }
    }
}

} // namespace

uint8_t hxGetLanguage()
{
    return g_language.load(std::memory_order_relaxed);
}

void hxSetLanguage(uint8_t language)
{
    g_language.store(language, std::memory_order_relaxed);
}

bool hxIsWideLanguage(int language)
{
    return language == 5 || language == 6;
}

int hxLanguageCodePage(int language)
{
    // Languages 5 and 6 get 1252 here too; code that must tell them apart has to ask
    // hxIsWideLanguage.
    return language == 1 ? 1251 : 1252;
}

std::u16string hxAnsiToWide(std::string_view text)
{
    return hxCodePageToWide(text, hxGetLanguage());
}

std::u16string hxCodePageToWide(std::string_view text, int language)
{
    const CodePageTable& table = language == 1 ? kCodePage1251 : kCodePage1252;
    text = UpToNul(text);
    std::u16string wide(text.size(), u'\0');
    // The cast matters where char is signed: byte 0xC6 would otherwise be a negative index.
    for (size_t i = 0; i < text.size(); ++i)
        wide[i] = table[static_cast<uint8_t>(text[i])];
    return wide;
}

std::u16string hxUtf8ToWide(std::string_view text)
{
    text = UpToNul(text);
    std::u16string wide;
    // An upper bound, as no sequence yields more units than it has bytes: four bytes make at most
    // two units.
    wide.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        if (lead < 0x80) {
            wide.push_back(lead);
            ++i;
            continue;
        }
        // Continuation count and the range allowed for the first continuation
        // byte, which rules out overlong forms, surrogates and values above
        // U+10FFFF.
        size_t need = 0;
        uint8_t low = 0x80;
        uint8_t high = 0xBF;
        uint32_t codePoint = 0;
        // C0 and C1 are left out because they could only encode values below 0x80, which take one
        // byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            codePoint = lead & 0x0F;
            // E0 followed by less than A0 would be an overlong form, and ED A0 80 would be the
            // surrogate U+D800.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            codePoint = lead & 0x07;
            // F0 followed by less than 90 would encode a value below U+10000, and F4 90 would
            // start at U+110000.
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            // A stray continuation byte or an impossible lead costs one replacement, and reading
            // resumes at the very next byte.
            wide.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t next = i + 1;
        size_t taken = 0;
        while (taken < need && next < text.size()) {
            const uint8_t byte = static_cast<uint8_t>(text[next]);
            if (byte < low || byte > high)
                break;
            // For E2 82 AC the value grows from 0x2 to 0x82 to 0x20AC.
            codePoint = (codePoint << 6) | (byte & 0x3F);
            // The narrowed range applies to the first continuation byte alone; later ones may be
            // anything from 80 to BF.
            low = 0x80;
            high = 0xBF;
            ++next;
            ++taken;
        }
        // An incomplete sequence is replaced as a whole (its maximal valid
        // prefix); the byte that broke it starts the next character.
        if (taken == need)
            AppendUtf16(wide, codePoint);
        else
            wide.push_back(kReplacement);
        // `next` is at least i + 1, so the loop advances even when no continuation byte fits. E2
        // 82 41 yields U+FFFD and then 'A'.
        i = next;
    }
    return wide;
}

std::string hxWideToAnsi(std::u16string_view text)
{
    return hxWideToCodePage(text, hxGetLanguage());
}

std::string hxWideToCodePage(std::u16string_view text, int language)
{
    const ReverseTable& reverse = language == 1 ? kReverse1251 : kReverse1252;
    // The length is fixed by the input, so a surrogate pair becomes two default characters.
    std::string narrow(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        narrow[i] = EncodeUnit(text[i], reverse);
    return narrow;
}

std::string hxWideToLanguageCodePage(std::u16string_view text)
{
    return hxWideToCodePage(text, hxGetLanguage());
}

std::string hxWideToUtf8(std::u16string_view text)
{
    // Measured first, then filled: one allocation of the exact size.
    size_t length = 0;
    // Both passes use the same walk, so a lone surrogate is counted as the three bytes of U+FFFD
    // that the second pass writes.
    ForEachCodePoint(text, [&](uint32_t codePoint) { length += Utf8Length(codePoint); });
    std::string utf8;
    utf8.reserve(length);
    ForEachCodePoint(text, [&](uint32_t codePoint) { AppendUtf8(utf8, codePoint); });
    return utf8;
}

std::string hxAnsiToUtf8(std::string_view text)
{
    // This must come first, because hxAnsiToWide would read the UTF-8 bytes as code page 1252. It
    // also returns the text whole, whereas the path below stops at the first NUL.
    if (hxIsWideLanguage(hxGetLanguage()))
        return std::string(text);
    return hxWideToUtf8(hxAnsiToWide(text));
}

std::string hxUtf8ToAnsi(std::string_view text)
{
    if (hxIsWideLanguage(hxGetLanguage()))
        return std::string(text);
    // Malformed input turns into U+FFFD on the way, which neither code page has, and so ends as
    // the default character.
    return hxWideToAnsi(hxUtf8ToWide(text));
}

std::string hxMixedTextToUtf8(std::string_view text)
{
    // Read once, so the whole text is converted under one language even if another thread changes
    // it meanwhile.
    const int language = hxGetLanguage();
    const CodePageTable& table = language == 1 ? kCodePage1251 : kCodePage1252;
    std::string utf8;
    utf8.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // The loop condition keeps the argument non-empty, as the check requires. Bytes that would
        // fit both readings count as UTF-8. Under language 1, C6 before a space is no sequence, so
        // it is read as U+0416 and written as D0 96.
        if (const size_t length = hxUtf8SequenceLength(text.substr(i)); length > 0) {
            utf8.append(text.substr(i, length));
            i += length;
            continue;
        }
        const auto byte = static_cast<uint8_t>(text[i]);
        // Only bytes from 0x80 up get here, since ASCII always counts as a sequence of length 1.
        AppendUtf8(utf8, hxIsWideLanguage(language) ? kReplacement : table[byte]);
        ++i;
    }
    return utf8;
}

char16_t hxLanguageCodePageCharacter(uint8_t byte)
{
    const int language = hxGetLanguage();
    if (hxIsWideLanguage(language))
        return byte < 0x80 ? byte : kReplacement;
    return (language == 1 ? kCodePage1251 : kCodePage1252)[byte];
}

void hxAppendUtf8(std::string& out, uint32_t codePoint)
{
    // Surrogates are not filtered out here; they would be written in three-byte form, so the
    // caller has to exclude them.
    AppendUtf8(out, codePoint);
}

size_t hxUtf8SequenceLength(std::string_view text)
{
    const auto lead = static_cast<uint8_t>(text[0]);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;   // range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // These limits match those in hxUtf8ToWide; both must change together, or the two would
        // disagree on what is well-formed.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // Keeps the loop below inside the text. A cut-off E2 82 gives 0 rather than a partial length,
    // so hxMixedTextToUtf8 then handles its bytes one at a time.
    if (text.size() < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<uint8_t>(text[k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}
