#include "storage/XmlCharacters.h"

#include "storage/TextConversion.h"

#include <cstdint>

namespace Glim {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
// What a character left out is written as.
constexpr uint32_t kLeftOut = 0xFFFFFFFF;

struct Range {
    uint32_t first;
    uint32_t last;
};

// XML 1.0 (fifth edition) NameStartChar beyond ASCII, and the further
// characters of NameChar.
constexpr Range kNameStart[] = {{0xC0, 0xD6},       {0xD8, 0xF6},       {0xF8, 0x2FF},     {0x370, 0x37D},
                                {0x37F, 0x1FFF},    {0x200C, 0x200D},   {0x2070, 0x218F},  {0x2C00, 0x2FEF},
                                {0x3001, 0xD7FF},   {0xF900, 0xFDCF},   {0xFDF0, 0xFFFD},  {0x10000, 0xEFFFF}};
constexpr Range kNameMore[] = {{0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};

template <size_t N>
bool InRanges(uint32_t c, const Range (&ranges)[N])
{
    for (const Range& range : ranges)
        if (c >= range.first && c <= range.last)
            return true;
    return false;
}

bool IsAsciiNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool IsAsciiNameChar(char c)
{
    return IsAsciiNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsNameStart(uint32_t c)
{
    return c < 0x80 ? IsAsciiNameStart(static_cast<char>(c)) : InRanges(c, kNameStart);
}

bool IsNameChar(uint32_t c)
{
    return c < 0x80 ? IsAsciiNameChar(static_cast<char>(c)) : InRanges(c, kNameStart) || InRanges(c, kNameMore);
}

bool IsLineOrTab(uint32_t c)
{
    return c == '\t' || c == '\n' || c == '\r';
}

// The character at the start of `text` and how many bytes it takes.
struct Decoded {
    uint32_t character;
    size_t length;
    bool stray;   // no well-formed UTF-8
};

Decoded DecodeAt(std::string_view text, XmlStrayBytes strays)
{
    const auto lead = static_cast<uint8_t>(text[0]);
    if (lead < 0x80)
        return {lead, 1, false};
    const size_t length = hxUtf8SequenceLength(text);
    if (length == 0 && strays == XmlStrayBytes::CodePage)
        return {hxLanguageCodePageCharacter(lead), 1, true};
    if (length == 0) {
        // TinyXML writes a reference to a surrogate or to a value beyond
        // U+10FFFF in the shape of UTF-8: one character, not one a byte.
        const size_t shape = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : 1;
        size_t taken = 1;
        while (taken < shape && taken < text.size() && (static_cast<uint8_t>(text[taken]) & 0xC0) == 0x80)
            ++taken;
        return {kReplacement, taken == shape ? shape : 1, true};
    }
    uint32_t character = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        character = (character << 6) | (static_cast<uint8_t>(text[i]) & 0x3F);
    return {character, length, false};
}

// What a character of a value or text is written as: itself, U+FFFD, or
// nothing (kLeftOut).
uint32_t TextCharacter(uint32_t c)
{
    if (c < 0x20)
        return IsLineOrTab(c) ? c : kLeftOut;
    return c == 0xFFFE || c == 0xFFFF ? kReplacement : c;
}

// The same in a name, `first` for its first character written.
uint32_t NameCharacter(uint32_t c, bool first)
{
    if (c < 0x20)
        return kLeftOut;
    return (first ? IsNameStart(c) : IsNameChar(c)) ? c : kReplacement;
}

} // namespace

bool IsXmlText(std::string_view text)
{
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if (byte >= 0x80 || (byte < 0x20 && !IsLineOrTab(byte)))
            break;
    }
    while (i < text.size()) {
        // Only bytes that are well-formed UTF-8 of characters kept stay.
        const Decoded decoded = DecodeAt(text.substr(i), XmlStrayBytes::Replaced);
        if (decoded.stray || TextCharacter(decoded.character) != decoded.character)
            return false;
        i += decoded.length;
    }
    return true;
}

void AppendXmlText(std::string_view text, XmlStrayBytes strays, std::string& out)
{
    for (size_t i = 0; i < text.size();) {
        const Decoded decoded = DecodeAt(text.substr(i), strays);
        if (const uint32_t written = TextCharacter(decoded.character); written != kLeftOut)
            hxAppendUtf8(out, written);
        i += decoded.length;
    }
}

bool IsXmlName(std::string_view name)
{
    if (name.empty())
        return false;
    if (IsAsciiNameStart(name[0])) {
        size_t i = 1;
        while (i < name.size() && IsAsciiNameChar(name[i]))
            ++i;
        if (i == name.size())
            return true;
    }
    for (size_t i = 0; i < name.size();) {
        const Decoded decoded = DecodeAt(name.substr(i), XmlStrayBytes::Replaced);
        if (decoded.stray || NameCharacter(decoded.character, i == 0) != decoded.character)
            return false;
        i += decoded.length;
    }
    return true;
}

void AppendXmlName(std::string_view name, XmlStrayBytes strays, std::string& out)
{
    const size_t start = out.size();
    for (size_t i = 0; i < name.size();) {
        const Decoded decoded = DecodeAt(name.substr(i), strays);
        if (const uint32_t written = NameCharacter(decoded.character, out.size() == start); written != kLeftOut)
            hxAppendUtf8(out, written);
        i += decoded.length;
    }
    if (out.size() == start)
        hxAppendUtf8(out, kReplacement);
}

} // namespace Glim
