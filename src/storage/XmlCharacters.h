#pragma once

// The characters of the XML files the program writes. Every file is UTF-8
// and holds only what XML 1.0 lets it carry, whatever its document held:
//
// - a well-formed UTF-8 sequence is that character;
// - any other byte is a character of the interface language's code page
//   (1251 for language 1, else 1252; the INI store's table), or U+FFFD under
//   languages 5 and 6, whose texts are UTF-8 (XmlStrayBytes::CodePage); in
//   a document a UTF-8 reading made, such bytes come only from a reference
//   to no character, and stand for U+FFFD (XmlStrayBytes::Replaced);
// - a character XML cannot carry (U+FFFE, U+FFFF) becomes U+FFFD, and so
//   does, in a name, every character a name cannot hold; control bytes other
//   than tab, line feed and carriage return are left out of values and
//   texts, and names lose every control byte.
//
// The result of each is its own fixed point: text made so is made so again
// unchanged. Stateless but for the interface language; any thread.

#include <string>
#include <string_view>

namespace Glim {

enum class XmlStrayBytes { CodePage, Replaced };

// True when `text` is a value or text as it is written: printable ASCII,
// tabs and line ends only (the common case, checked quickly), or any other
// text the rules above leave unchanged.
bool IsXmlText(std::string_view text);
// Appends the value or text `text` is written as.
void AppendXmlText(std::string_view text, XmlStrayBytes strays, std::string& out);

// The same for a name: a name as written is a non-empty XML name (one that
// begins with a letter, '_', ':' or a character allowed there).
bool IsXmlName(std::string_view name);
// An empty name, or one of control bytes alone, is written as U+FFFD.
void AppendXmlName(std::string_view name, XmlStrayBytes strays, std::string& out);

} // namespace Glim
