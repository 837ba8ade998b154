#pragma once

// Conversions between the encodings the game meets: the code pages 1251
// (Cyrillic) and 1252 (Western European), UTF-16 wide text and UTF-8. They
// use tables of our own and never consult the C locale.
//
// The "system code page" of hxAnsiToWide and hxWideToAnsi is the code page of
// the interface language (1251 for language 1, else 1252): the program has no
// other narrow code page on this platform.
//
// Narrow-to-wide conversions read their input up to its first NUL byte.
// Wide-to-narrow conversions convert every code unit, NULs included.
// All functions are stateless except for reading the interface language, and
// may run on any thread.

#include <cstdint>
#include <string>
#include <string_view>

// The interface language: the byte hxLocalization keeps as m_iLanguage.
// 0 English, 1 Russian, 2 German, 3 French, 4 Dutch, 5 Korean, 6 Japanese,
// 7 Spanish, 8 Portuguese, 9 Italian, 10 Swedish, 11 Norwegian, 12 Finnish.
// 0 at start; set by the program's entry once the language is known and read
// at every use, from any thread.
uint8_t hxGetLanguage();
void hxSetLanguage(uint8_t language);

// Languages 5 and 6 keep their texts in UTF-8; every other language in the
// single-byte code page of hxLanguageCodePage.
bool hxIsWideLanguage(int language);
// 1251 for language 1, else 1252.
int hxLanguageCodePage(int language);

// What a wide character outside the target code page becomes.
constexpr char kCodePageDefaultChar = '?';

// Narrow to wide. Invalid UTF-8 never fails the conversion: every maximal
// invalid subsequence becomes U+FFFD, as the platform conversion does.
std::u16string hxAnsiToWide(std::string_view text);
std::u16string hxCodePageToWide(std::string_view text, int language);
std::u16string hxUtf8ToWide(std::string_view text);

// Wide to narrow, one byte per UTF-16 code unit; characters the code page
// lacks (surrogates among them) become kCodePageDefaultChar.
std::string hxWideToAnsi(std::u16string_view text);
std::string hxWideToCodePage(std::u16string_view text, int language);
std::string hxWideToLanguageCodePage(std::u16string_view text);

// Wide to UTF-8; a lone surrogate becomes U+FFFD. Never fails.
std::string hxWideToUtf8(std::u16string_view text);

// Narrow text of the interface language to UTF-8 and back. Under languages 5
// and 6 the text is UTF-8 already and comes back unchanged.
std::string hxAnsiToUtf8(std::string_view text);
std::string hxUtf8ToAnsi(std::string_view text);

// UTF-8 of a text that may join UTF-8 (file names) with text in the
// interface language's code page (messages), as trace lines do: every
// well-formed UTF-8 sequence stays, every other byte is read in the language's
// code page (U+FFFD under languages 5 and 6). The result is always UTF-8;
// NUL bytes are kept.
std::string hxMixedTextToUtf8(std::string_view text);

// The character one byte stands for in the interface language's code page;
// U+FFFD under languages 5 and 6, where a byte above 0x7F that is no part of
// well-formed UTF-8 stands for nothing.
char16_t hxLanguageCodePageCharacter(uint8_t byte);

// Appends a code point (up to U+10FFFF, surrogates excluded) as UTF-8.
void hxAppendUtf8(std::string& out, uint32_t codePoint);

// Bytes of the well-formed UTF-8 sequence at the start of `text` (no overlong
// form, no surrogate, nothing above U+10FFFF), or 0 when it is malformed or
// cut off. `text` must not be empty.
size_t hxUtf8SequenceLength(std::string_view text);
