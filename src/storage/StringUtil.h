#pragma once

// Small stateless text and path helpers shared by the storage layer and a few
// other parts.

#include <string>
#include <string_view>

namespace Platform {
class File;
}

namespace Glim {

// Cleans a line in place: leading blanks and tabs dropped, every inner run of
// blanks and tabs made one blank, line feeds dropped wherever they stand
// (carriage returns kept), trailing blanks dropped; at most 2,047 characters.
void NormalizeBlanks(std::string& text);

// Word n (from 0) of a line whose words are separated by single blanks (two
// blanks in a row enclose an empty word). True when the line has that word;
// the word (possibly empty) goes to `word`, which is emptied otherwise.
bool GetWord(std::string_view line, std::string& word, int n);

// Reads the next text line from the file's own position (Read/Seek/Tell):
// at most 511 bytes of it are kept, without the line feed and without the
// carriage returns and line feeds at its end; the rest of a longer line is
// skipped. Empty text (position unchanged) at the end of the file.
std::string ReadLineFromFd(Platform::File& file);

// True when the whole text matches the whole pattern. '*' matches any run of
// characters containing no '\'; '?' matches any one character; everything
// else must be equal (case-sensitive).
bool WildcardMatch(std::string_view pattern, std::string_view text);

// 0 when equal without regard to ASCII case; otherwise -1 or 1 by the first
// differing pair after upper-casing (the text that ends first is smaller).
int CompareNoCase(std::string_view a, std::string_view b);

// Every ASCII letter upper-cased.
std::string StringToUpper(std::string_view text);

// A program path as messages show it to the user: '/' between folders where
// the store joined them with '\' (the base folder and a name in it).
std::string ShownPath(std::string_view path);

// Creates the folders of a program path ('\' or '/' between folders), each
// folder named by the text before a separator; failures are ignored.
void MakeFileFolders(std::string_view filePath);

} // namespace Glim
