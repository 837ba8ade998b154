#pragma once

// A strict look at the characters of a written XML file, where TinyXML reads
// control bytes and references to them without a word and a strict reader
// refuses the file. Shared by the tests and the fuzz targets.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace TestSupport {

// Whether XML 1.0 allows the character anywhere in a document.
inline bool IsXmlCharacter(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The first fault of `bytes` as XML 1.0 characters, or an empty text: a
// control byte XML forbids, a leading UTF-8 byte-order mark unless allowed,
// and outside comments, CDATA sections and processing instructions a '&'
// that starts no entity of XML's own or a character reference that is
// malformed or names a character XML forbids. Bytes above 0x7F are left to
// the strict reader (StrictXml.h), which judges the whole file.
inline std::string XmlCharacterFault(std::string_view bytes, bool byteOrderMarkAllowed = false)
{
    const auto at = [](size_t offset) { return " at byte " + std::to_string(offset); };
    if (!byteOrderMarkAllowed && bytes.starts_with("\xEF\xBB\xBF"))
        return "a byte-order mark";
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 && !IsXmlCharacter(c))
            return "control byte " + std::to_string(c) + at(i);
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        const std::string_view rest = bytes.substr(i);
        for (const auto& [open, close] : {std::pair<std::string_view, std::string_view>{"<!--", "-->"},
                                          {"<![CDATA[", "]]>"},
                                          {"<?", "?>"}}) {
            if (rest.starts_with(open)) {
                const size_t end = bytes.find(close, i + open.size());
                if (end == std::string_view::npos)
                    return std::string(open) + " not closed" + at(i);
                i = end + close.size() - 1;
                break;
            }
        }
        if (bytes[i] != '&')
            continue;
        const size_t semicolon = bytes.find(';', i);
        if (semicolon == std::string_view::npos)
            return "a '&' without ';'" + at(i);
        const std::string_view name = bytes.substr(i + 1, semicolon - i - 1);
        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")
            continue;
        const bool hex = name.starts_with("#x");
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (!name.starts_with('#') || digits.empty() || digits.size() > 8)
            return "no reference: &" + std::string(name) + ";" + at(i);
        uint32_t code = 0;
        for (const char d : digits) {
            const int value = d >= '0' && d <= '9'               ? d - '0'
                              : hex && d >= 'a' && d <= 'f'      ? d - 'a' + 10
                              : hex && d >= 'A' && d <= 'F'      ? d - 'A' + 10
                                                                 : -1;
            if (value < 0)
                return "malformed reference &" + std::string(name) + ";" + at(i);
            code = code * (hex ? 16 : 10) + static_cast<uint32_t>(value);
        }
        if (!IsXmlCharacter(code))
            return "reference to a forbidden character &" + std::string(name) + ";" + at(i);
    }
    return {};
}

} // namespace TestSupport
