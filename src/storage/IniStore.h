#pragma once

// Settings in small INI-style text files ("game.ini", the player profiles,
// the localisation's language files).
//
// Syntax read: "[name]" lines open (or continue) a section; "key=value" lines
// set a key of the current section, split at the first '='; everything else
// is ignored, including key lines before the first section. There is no
// comment syntax. A file that begins with FF FE is UTF-16LE and its lines are
// turned into the interface language's narrow text before parsing.
//
// Syntax written: 8-bit text, CR LF line ends; per section in byte order of
// the names "[name]", its keys in byte order as "key=value", then an empty
// line. Names and keys are compared byte by byte, case-sensitive.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/files/FileSystem.h"

namespace Glim {

// One INI file held in memory. Not thread-safe by itself; IniStore serialises
// access to the files it keeps.
class IniFile {
public:
    using Section = std::map<std::string, std::string>;
    using SectionMap = std::map<std::string, Section>;

    // No settings file comes near this; a larger one is refused unread.
    static constexpr uint64_t kMaxSettingsBytes = 256 * 1024;

    // Loads a settings file: through the file store when the name is a full
    // path below the store's base folder and the store has the file,
    // otherwise straight from disk. A file that cannot be read (missing, a
    // pipe or device, unreadable) leaves the object empty; so does one larger
    // than kMaxSettingsBytes, which counts as damaged. A UTF-16 file is
    // narrowed into the interface language's encoding.
    explicit IniFile(std::string fileName);
    // A text file of the localisation, of any size, narrowing a UTF-16 file
    // into the encoding of `language` (0 to 12; hxIsWideLanguage and
    // hxLanguageCodePage decide) instead.
    IniFile(std::string fileName, int language);
    // Parses bytes already in memory; nothing is read from disk.
    IniFile(std::string fileName, std::span<const uint8_t> bytes);
    IniFile(std::string fileName, std::span<const uint8_t> bytes, int language);

    // The file held something a rewrite would lose: it was refused for its
    // size, a line that is neither blank, a section nor a key of a section
    // was ignored, a key was given twice in one section, a key of a UTF-16
    // file has blanks the 8-bit rewrite would clean, or the last line was
    // cut short (no line end). The first Save keeps such a file read from
    // disk aside, byte for byte, as its name + ".bad" before it writes over
    // it.
    bool IsDamaged() const { return m_bDamaged; }
    // The file is there but the system would not open it (no permission):
    // it reads as empty and Save never writes over it, since what it holds
    // is unknown. A pipe, device or folder in its place reads as missing.
    bool IsUnreadable() const { return m_bUnreadable; }

    // The value, or the default when the section or the key is missing.
    std::string GetString(std::string section, std::string key, std::string defaultValue) const;
    // The value read leniently as a decimal integer (leading white space, an
    // optional sign, digits up to the first other character; 0 without
    // digits; saturated to 32 bits). A missing value reads the default.
    int GetInt(std::string section, std::string key, int defaultValue) const;
    // The same for a decimal floating-point number. The default goes through
    // its "%f" text, so defaults below 0.0000005 in magnitude read as 0.
    float GetFloat(std::string section, std::string key, float defaultValue) const;

    // Sets the value, creating the section and the key when missing, and
    // rewrites the whole file. False when the file could not be written; the
    // memory copy keeps the new value all the same. Texts that would not read
    // back as given (a CR or LF anywhere, an empty section, a key with '=' or
    // with blanks a read would change, a line that would read as a section)
    // are refused: false and a trace line, nothing changed or written.
    bool SetString(std::string section, std::string key, std::string value);
    // Sets every key of `values` in one section and rewrites the file once.
    // A text SetString would refuse is skipped (traced); the others are set.
    // False when one was skipped or the file could not be written.
    bool SetStrings(const std::string& section, std::span<const std::pair<std::string, std::string>> values);

    // Rewrites the whole file atomically (a temporary file in the same folder,
    // flushed and renamed over it): the old contents or the new, never half a
    // file. An unreadable file is never written (false). A damaged file is kept aside first (see IsDamaged); when that
    // fails nothing is written. A failure is logged and leaves the file on
    // disk as it was. When the
    // file store has an entry for the file, the entry is refreshed afterwards,
    // so saving such a file belongs to the main thread (the store's rule).
    // When the file on disk is still the one this object's last Save put
    // there (same identity, size and time) and holds the very bytes this Save
    // would write, nothing is written: those bytes are already flushed.
    [[nodiscard]] bool Save() const;

    // The exact bytes Save writes.
    std::string Serialize() const;

    const std::string& GetFileName() const { return m_sFileName; }
    // The file was read as UTF-16 (it began with FF FE). It is written back as
    // 8-bit text all the same.
    bool IsWide() const { return m_bWide; }
    const SectionMap& GetSections() const { return m_Sections; }

private:
    IniFile(std::string fileName, int language, uint64_t maxBytes);
    void Parse(std::span<const uint8_t> bytes, int language);
    void ParseLine(const std::string& line, Section*& current);
    [[nodiscard]] bool KeepDamagedOriginal() const;

    // The bytes of the last successful Save and the file they went into.
    struct Written {
        std::string bytes;
        Platform::FileInfo file;
    };

    std::string m_sFileName;
    bool m_bWide = false;
    SectionMap m_Sections;
    mutable std::optional<Written> m_Written;
    bool m_bDamaged = false;
    bool m_bUnreadable = false;
    // The damaged file was read from disk and is not kept aside yet.
    mutable bool m_bOriginalToKeep = false;
};

// The program-wide access point: one IniFile per file name (exact,
// case-sensitive text), created by the first access whether or not the file
// exists and kept until Forget. Reads never touch the disk after the first
// access; a file changed on disk by someone else is not noticed until Forget.
//
// Threads: one lock guards the map and the files in it, so any thread may
// read. SetString of a file the file store has an entry for refreshes that
// entry and so belongs to the main thread (see IniFile::Save).
class IniStore {
public:
    IniStore() = delete;

    static std::string GetString(std::string section, std::string key, std::string defaultValue,
                                 std::string fileName);
    static int GetInt(std::string section, std::string key, int defaultValue, std::string fileName);
    static float GetFloat(std::string section, std::string key, float defaultValue,
                          std::string fileName);
    // False when the file could not be written (see IniFile::SetString).
    static bool SetString(std::string section, std::string key, std::string value,
                          std::string fileName);
    // Several keys of one section, one rewrite (see IniFile::SetStrings).
    static bool SetStrings(const std::string& section, std::span<const std::pair<std::string, std::string>> values,
                           std::string fileName);
    // Drops the cached file; the next access loads it again.
    static void Forget(std::string fileName);
};

} // namespace Glim
