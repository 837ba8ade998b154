#pragma once

// Run-time modifiable values: constants in the source code that a developer
// changes while the program runs. Each constant has a marker in memory:
//
//   byte 0        non-zero until the marker is registered, then 0
//   bytes 1-4     room for the record pointer; left untouched here
//   "GLIMMODVAL", the source file path, "index,line", a zero byte
//
// Reparse re-reads the source files of registered markers, finds the value
// sites M(...) (or M1(...) to M9(...)) by their line and stores the new
// values in the markers' records.
//
// A 64-bit record pointer does not fit the four head bytes, so the record of
// each registered marker is kept in a table keyed by the marker's address
// (FindRecord); the head carries only the registered byte.
//
// ScanImage scans nothing. Making pages of the loaded program image writable
// to patch marker heads is not something this platform can do safely, so
// markers are registered only through ScanRange over writable memory the
// caller owns. The game places no marker: its Reparse ends with the
// "no file changes" warning.
//
// Thread: main thread only. Failures are reported in message boxes without an
// owner window.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Glim {

struct ModValMarker {
    uint8_t* m_pAddress = nullptr;  // the marker's head, in memory the caller owns
    int m_iLine = 0;                // source line of the value site
};

struct ModValFile {
    bool m_bUsed = false;  // a marker of this file was registered
    std::map<int, ModValMarker> m_Markers;  // by index within the file
};

// Source file path (as written in the markers) -> its markers.
using ModValFileMap = std::map<std::string, ModValFile, std::less<>>;

// Made on first use, destroyed at exit.
ModValFileMap& GetModValFileMap();

// The first occurrence of text inside [start, start + length); null when none
// lies wholly inside.
const uint8_t* FindStringInRange(std::string_view text, const uint8_t* start, size_t length);

// Splits "pathN,M" into "path", N and M: both numbers need at least one digit
// and must fit an int. On failure the text and the numbers are left alone.
bool ExtractTrailingIntPair(std::string& text, int& first, int& second);

} // namespace Glim

namespace Glim::ModVal {

inline constexpr size_t kMarkerHeadSize = 5;
inline constexpr std::string_view kMarkerTag = "GLIMMODVAL";

// Allocated once per registration and kept until exit (or ResetForTests).
struct ValueRecord {
    int m_iValid = 0;  // 1 once a value was parsed
    int m_iValue = 0;
    double m_fValue = 0.0;
    std::string m_sValue;
};

// Re-reads every file with a registered marker. True when at least one of
// them changed since the last parse; otherwise shows the "no file changes"
// warning and returns false. A file that cannot be read, an unterminated
// quote or comment, or a value that does not parse shows an error box and
// ends the run with false; values stored before it stay.
bool Reparse();

// Does nothing on this platform (see the top of this file).
void ScanImage();

// Records in the file map every complete marker whose head and text lie
// wholly inside [start, start + length). True when at least one was recorded.
bool ScanRange(uint8_t* start, size_t length);

// Registers a complete marker (head address): it becomes the first marker
// when none is, its file counts as used, and it receives a new record.
ValueRecord* Register(uint8_t* marker);

// Gives the marker a new record and marks its head registered.
ValueRecord* PatchMarker(uint8_t* marker);

// The record given to the marker at this head address; null when none.
ValueRecord* FindRecord(const uint8_t* marker);

// Value parsers, on the text right after the opening parenthesis. Each sets
// its value only on success.
//   text:    "..." with \" \\ \n \t, then optional white space
//   integer: a name of the name table, or [-]digits, or 0x/0X hex digits
//            (up to 32 bits, taken as the int of that bit pattern), then ')'
//   real:    [-]digits[.digits], then ')' or "f)"
bool ParseString(std::string_view text, std::string& value);
bool ParseInt(std::string_view text, int& value);
bool ParseDouble(std::string_view text, double& value);

// Test seam. ResetForTests returns the facility to its state at start: empty
// file map, no first marker, no records, no parse done yet.
// SetLastParseTimeForTests sets the last parse time (a Platform::FileTime:
// 100 ns units since 1601), which the first Reparse then keeps instead of
// reading the program's write time.
void ResetForTests();
void SetLastParseTimeForTests(uint64_t fileTime);

} // namespace Glim::ModVal
