#pragma once

// Common utilities: free functions of the namespace Glim that
// every layer from the storage layer up shares. Diagnostics, the application
// data folder, narrow/wide text, strict number parsing, path and folder
// operations, printf-style formatting, XML entity decoding and a
// case-insensitive search.
//
// Paths given to these functions are program paths ('\' or '/' between
// folders); the conversion to Linux paths happens inside, at the platform
// boundary. Texts are narrow 8-bit strings unless WideString is named.
//
// Not provided: DeleteCriticalSectionAt. Our locks are std::mutex (or
// std::recursive_mutex) and destroy themselves.

#include <cstdarg>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/ResultCodes.h"

namespace Glim {

// Wide (16-bit) text of the program.
using WideString = std::u16string;

// ---------------------------------------------------------------------------
// Formatting and diagnostics

// printf-style formatting into a string. The longest text produced is
// kMaxFormattedLength characters; longer output is cut to that length. A
// format error gives the empty string.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with an argument list; `args` is only read through a copy, so the
// caller may still use it afterwards (and must va_end it as usual).
std::string FormatStringV(const char* format, va_list args);
inline constexpr size_t kMaxFormattedLength = 1310720;

// Formats like FormatString and sends the text to Platform::WriteDebugOutput.
// Writes to no file.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for what a player must know: Platform::WriteNotice.
void NoticePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The name of a DirectDraw 7, Direct3D 7 or DirectSound result code (see
// platform/ResultCodes.h), or the code in lower-case hexadecimal without
// prefix ("%x") when the table does not know it.
std::string DirectXErrorName(Platform::HRESULT code);

// The end-of-run memory-leak report. Nothing in the program adds records or
// turns the report on, so a normal run writes nothing. The global tracker
// (Global()) is built during static initialisation and, at static
// destruction, writes its report when the switch is on.
//
// Threads: every operation may be called from any thread; one lock guards the
// records and the report.
class LeakTracker {
public:
    struct Record {
        size_t size = 0;
        std::string file;
        int line = 0;
    };

    LeakTracker();
    ~LeakTracker();   // writes the report when the switch is on
    LeakTracker(const LeakTracker&) = delete;
    LeakTracker& operator=(const LeakTracker&) = delete;

    static LeakTracker& Global();

    void AddRecord(uintptr_t address, size_t size, std::string_view file, int line);
    void RemoveRecord(uintptr_t address);
    size_t RecordCount() const;

    void SetReportEnabled(bool enabled);
    bool IsReportEnabled() const;
    bool IsReady() const;

    // Writes the report into `fileName` (a program path; by default
    // "mem_leaks.txt" in the current folder) and to the debugger output.
    // False when the tracker is not ready or the file cannot be written.
    bool WriteReport(std::string_view fileName = "mem_leaks.txt");

private:
    mutable std::mutex m_lock;
    std::map<uintptr_t, Record> m_records;
    bool m_ready = false;
    bool m_reportEnabled = false;
};

// ---------------------------------------------------------------------------
// Platform tests and folders

// Always false on this platform.
bool IsWindows9x();
// Always true on this platform.
bool IsVistaOrLater();

// Stores the folder, adding '\' unless it is empty or already ends in '\' or
// '/'. Set during start-up; any thread may read it later.
void SetAppDataFolder(std::string_view folder);
// A copy of the stored folder; empty when never set.
std::string GetAppDataFolder();

// ---------------------------------------------------------------------------
// Text

// One wide character per byte, the byte value 0..255 kept as the code.
WideString StringToWide(std::string_view text);
WideString StringToWideCopy(std::string_view text);
// Narrow text with C-locale semantics: characters below 128 are copied; any
// other character makes the whole result empty. The locale is never touched.
std::string WideToString(std::u16string_view text);
std::string WideToStringCopy(std::u16string_view text);
std::string CopyString(std::string_view text);
// Without leading and trailing blank, tab, line feed, vertical tab, form feed
// and carriage return.
std::string Trim(std::string_view text);

// ---------------------------------------------------------------------------
// Numbers

// Strict parse of a decimal ("-42") or hexadecimal ("0x1F") integer. A
// decimal value must lie within the 32-bit signed range; a hexadecimal value
// may use all 32 bits ("0xFFFFFFFF" gives -1) but no more than 8 significant
// digits. A '-' with a hexadecimal prefix fails. On failure `value` is 0.
bool StringToInt(std::string_view text, int& value);
// Strict parse of [-]digits[.digits] (no exponent, no '+'). On failure
// `value` is 0; a number too large or too small for a double fails.
bool StringToDouble(std::string_view text, double& value);
// 1234567 gives "1,234,567"; 0 gives "0"; a negative number gives "".
// Byte counts summed over many images pass 2 GB, hence the width.
std::string CommaSeparate(int64_t value);
// Milliseconds as "hh:mm:ss", the hours not wrapped; each field keeps the
// sign of a negative time.
std::string FormatElapsedTime(int64_t milliseconds);

// ---------------------------------------------------------------------------
// Paths and files (program paths)

// The file name without folder and extension.
std::string GetFileBaseName(std::string_view path);
// The folder part without the final separator; empty when there is none.
std::string GetFileDir(std::string_view path);
// Without one final '\' or '/'.
std::string RemoveTrailingSlash(std::string_view path);
// With '\' added unless empty or already ending in '\' or '/'.
std::string AddTrailingSlash(std::string_view path);
// Resolves leading "." and ".." parts of `relative` against `baseFolder`.
std::string ResolvePath(std::string_view baseFolder, std::string_view relative);
// Creates every folder along the path; failures are ignored.
void MakeDirectories(std::string_view path);
// Deletes the folder and everything below it. Symbolic links are removed as
// links and never followed. True when everything was deleted.
bool DeleteTree(std::string_view folder);
// Last-write time, in whole seconds since 1 January 1970, of the first file
// (in sorted order) matching the path, whose last component may hold the
// wildcards '*' and '?' (matched without regard to ASCII case). 0 when none.
int64_t GetFileTime(std::string_view path);

// ---------------------------------------------------------------------------
// Markup and search

// &lt; &amp; &gt; &quot; &apos; &nbsp; (a blank) and &cr; (a line feed);
// any other entity becomes '&'; an '&' without a later ';' stays as it is.
std::string DecodeXmlEntities(std::string_view text);
WideString DecodeXmlEntitiesW(std::u16string_view text);
// Position of the first occurrence of `pattern` in `text`, ASCII case
// ignored, or -1.
int FindNoCase(std::string_view text, std::string_view pattern);

} // namespace Glim
