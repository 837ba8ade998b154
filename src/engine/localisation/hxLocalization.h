#pragma once

// The localisation table: every text the game shows, in thirteen languages,
// looked up by its English wording (the key) and usually a section: the
// messages of one source file ("cursor_msg"), the texts of one layout screen
// ("menu_layout"), the inventory item names ("inventory"). A lookup never
// fails: a text without an entry, or an entry without a translation in the
// current language, comes back as its key.
//
// The table is filled at start-up from the workbook "loc.xml" and the chosen
// language's INI file, and reloaded between frames when those files change.
// Texts are bytes in the encoding of their slot: code page 1251 for Russian,
// UTF-8 for Korean and Japanese, code page 1252 for the key, the section, the
// link and every other language.
//
// Threads: the table belongs to the main thread and has no lock. Lookups
// return copies, so a reload between frames never leaves a caller holding
// freed text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TiXmlDocument;

// One row of the table.
inline constexpr size_t kLocSlotCount = 20;
using hxLocEntry = std::array<std::string, kLocSlotCount>;

inline constexpr size_t kLocKeySlot = 0;         // the English text as written in code or layout
inline constexpr size_t kLocSectionSlot = 17;    // empty: shared
inline constexpr size_t kLocLinkSlot = 18;       // address of a picture of the named object
inline constexpr size_t kLocScanMarkSlot = 19;   // "C" when the last export scan found the text
// Slots 14 to 16 mean nothing; they travel with the row.

// Languages 0 to 12 (0 English, 1 Russian, ... 12 Finnish); language L keeps
// its texts in slot L + 1.
inline constexpr int kLocLanguageCount = 13;
constexpr size_t hxLocLanguageSlot(int language)
{
    return static_cast<size_t>(language) + 1;
}

// The per-language INI file of a language ("loc_eng.ini", ...), empty
// outside 0 to 12.
std::string_view hxLanguageIniFile(int language);

// A caption for a section in the exported files, and its place in their order.
struct hxSectionNote {
    std::string m_strSection;
    std::string m_strNote;
};

// The current language as a member: reads and writes the interface
// language byte storage keeps (hxGetLanguage, hxSetLanguage); it holds no
// copy, so copying a table never changes the language.
class hxLanguageByte {
public:
    operator uint8_t() const;
    hxLanguageByte& operator=(uint8_t language);
    hxLanguageByte() = default;
    hxLanguageByte(const hxLanguageByte&) = default;
    hxLanguageByte& operator=(const hxLanguageByte&) = default;
};

class hxLocalization {
public:
    hxLocalization() = default;

    // ---- Lookups (hxLocalization.cpp)

    // The entry's text for the current language in `section` (empty: any),
    // else the first entry of any section with a matching key, else `text`.
    // In show-original mode a hit in the section gives its key.
    std::string GetText(std::string_view text, std::string_view section) const;
    // Lookup in any section; searches even for an empty text.
    std::string GetString(std::string_view text) const;
    // An inventory item name; "XXX" in an untranslated name becomes three blanks.
    std::string GetItemName(std::string_view text) const;
    // The first entry whose key matches (KeysMatch) in `section` (empty:
    // any; otherwise compared byte for byte), or null. The pointer is valid
    // until the table next changes.
    const hxLocEntry* Find(std::string_view key, std::string_view section) const;
    // Keys match when their ASCII letters, digits and the characters
    // ( ) + - = _ agree in order, letters without regard to case; every other
    // byte is ignored. The C locale is never consulted.
    static bool KeysMatch(std::string_view a, std::string_view b);

    void AddSectionNote(std::string section, std::string note);
    void SetDownloadUrl(std::string address);

    // ---- The workbook "loc.xml" (hxLocalizationWorkbook.cpp)

    // Appends the rows of the workbook, read by the current format. A file
    // that does not load, or has no root "Workbook", changes nothing. False
    // when the workbook could not be read whole: no such file, no document,
    // no root "Workbook", or a worksheet without "Table" (the rows before it
    // stay).
    bool LoadWorkbook(std::string_view path);
    bool LoadWorkbookDocument(const TiXmlDocument& document);
    // Writes the whole table as a workbook of the current format, whole or
    // not at all. False when it could not be written.
    [[nodiscard]] bool SaveWorkbook(std::string_view path) const;
    // Copies the Russian column of a workbook of the current format into the
    // entries whose key is the row's key byte for byte; adds no entry. False
    // when the workbook could not be read whole, as for LoadWorkbook.
    bool ImportWorkbook(std::string_view path);
    bool ImportWorkbookDocument(const TiXmlDocument& document);
    // Replaces the table by the workbook's rows; keeps it when they are none.
    // Texts an INI file had put into the table are lost: re-applying the
    // file would put them on the wrong entries once rows moved, since INI
    // keys are table positions.
    void ReloadWorkbook(std::string_view path);

    // ---- The per-language INI files (hxLocalizationIni.cpp)

    // Writes language L's column as UTF-16 with a byte-order mark, keyed by
    // table position, whole or not at all. A text holding a line break is
    // left out (and traced): it would split its line. False when nothing
    // was written (no such language, or the file could not be written).
    [[nodiscard]] bool SaveIni(std::string_view path, int language) const;
    // Reads the file afresh, narrowed into language L's encoding, and sets
    // language L's slot of every entry that has a line in it. Nothing for a
    // language outside 0 to 12 or a missing file.
    void LoadIni(std::string_view path, int language);
    // LoadIni into the English column, whatever the current language.
    void ReloadIni(std::string_view path);

    // ---- The export scan (hxLocalizationScan.cpp)
    //
    // Rebuilds the table from the game's sources and screen folders: texts
    // found keep their entries (and translations), new ones are appended,
    // and RemoveUnused drops what was not found. Folders end in '\' (or
    // '/'); walks go in byte order of the names, skip names beginning with
    // '.' and follow no symbolic link. Files that cannot be read are skipped.

    // Clears every scan mark.
    void BeginScan();
    // Scans every ".cpp" file below the folder (a disk path). Returns how
    // many source files were read: 0 for a missing or empty folder.
    size_t ScanSources(std::string_view folder);
    // Scans one source file for the localisation calls; `baseName` is its
    // lower-cased name up to ".cpp". False when it could not be read.
    bool ScanSourceFile(std::string_view path, std::string_view baseName);
    // The same scan over a source file's bytes.
    void ScanSourceText(std::string_view text, std::string_view baseName);
    // Scans every layout file (a name holding ".xml") and trailer text file
    // (named "text") below the folder. Returns how many layout files were
    // read as layouts (root "WidgetLayout").
    size_t ScanLayouts(std::string_view folder);
    // The "Text" values of a layout file's widgets, into the section of its
    // screen folder. False when it is no layout file.
    bool ScanLayoutFile(std::string_view path);
    // The subtitle lines of a trailer text file: the second line of each
    // group of four.
    bool ScanTextFile(std::string_view path);
    // The same over a text file's bytes, into `section`.
    void ScanTextLines(std::string_view text, std::string_view section);
    // The picture of the widget `name` in the layouts at or below the store
    // folder `folder` (sub-folders first): the program folder, the widget's
    // "Image" value and ".png" when the store has that file, else ".jpg".
    // Empty when no layout there has such a widget with an image.
    std::string FindWidgetImage(std::string_view folder, std::string_view name) const;
    // Marks the entry of `text` in `section` (empty: any) as found and moves
    // it to `section` with `link`, or appends a new entry. Line breaks count
    // as blanks, and blanks around the text are dropped; an empty text adds
    // nothing.
    void AddEntry(std::string_view text, std::string_view section, std::string_view link);
    // Removes every entry the scan did not mark; the rest keep their order.
    void RemoveUnused();

    // ---- Start-up (hxLocalizationStartup.cpp)

    // The table's start-up, before the application object exists: download
    // address, workbook format 3, the two intro notes, "loc.xml", the
    // language from "game.ini" (section "Game", key "Language") and that
    // language's INI file. `programFolder` ends in '\'. The download address
    // is the developer setting "LocDownloadUrl" of section "Tools" in
    // "game.ini" (empty when absent). A "Language" outside
    // 0 to 12 selects English and loads no INI file; in editor mode the
    // language is 0 with show-original on, while the configured language's
    // file is still loaded into its own column. Returns the "Language" value.
    int StartUp(std::string_view programFolder, bool editorMode);

    // ---- The rows

    const std::vector<hxLocEntry>& GetEntries() const { return m_Entries; }
    void AppendEntry(const hxLocEntry& entry);

private:
    struct SectionInOrder {
        std::string name;
        std::string caption;
    };

    // Distinct sections of the table: with notes, the noted ones first in
    // note order (matched without regard to case), then the rest in byte
    // order; captions "Common" for the empty section, else the note or the
    // name.
    std::vector<SectionInOrder> SectionOrder(bool withNotes) const;
    // Position of the first entry whose folded key is `folded` in `section`,
    // or npos.
    size_t FindFolded(std::string_view folded, std::string_view section) const;
    // The current language's text of an entry, or its key when untranslated.
    const std::string& LanguageTextOrKey(const hxLocEntry& entry) const;
    int WorkbookFormat() const;
    void ClearEntries();

    std::vector<hxLocEntry> m_Entries;   // insertion order; the first match wins

public:
    hxLanguageByte m_iLanguage;
    bool m_bShowOriginal = false;
    // Set by StartUp when "loc.xml" exists but could not be read whole: the
    // tools then refuse to write it over with what little was read.
    bool m_bWorkbookUnreadable = false;
    int32_t m_iWorkbookFormat = 1;   // 1, 2, any other value 3
    std::vector<hxSectionNote> m_SectionNotes;
    std::string m_strDownloadUrl;

private:
    // The key of each entry with only its significant bytes, letters in
    // lower case: two keys match exactly when these are equal.
    std::vector<std::string> m_FoldedKeys;
};

// The program's table: built during static initialisation, freed at exit.
extern hxLocalization g_Localization;

// GetText in the section of the calling source file's base name followed by
// "_msg". Callers name the source file whose section holds the text
// ("GameApp.cpp" looks in "gameapp_msg").
std::string hxGetMsg(std::string_view sourcePath, std::string_view text);
// GetText in the section of the source file's base name.
std::string hxGetFileString(std::string_view sourcePath, std::string_view text);
std::string hxGetItemName(std::string_view text);
// GetString, but an empty text comes back at once.
std::string hxTranslate(std::string_view text);

// The base name of a source path: the file name after the last '\' or '/',
// without any full stop and with what follows the last one dropped, ASCII
// capitals lowered ("src/game/Cursor.cpp" gives "cursor", "x.y.cpp" gives
// "xy"); empty without a full stop.
std::string hxSourceBaseName(std::string_view path);

// The fixed letter substitution that hides the keys of a format-3 workbook
// from translators: every ASCII letter becomes another of the same case,
// other bytes stay. Reader, importer, writer and the demo-data generator use
// these two; a workbook written with another substitution does not read back.
std::string hxScrambleLocKey(std::string_view key);
std::string hxUnscrambleLocKey(std::string_view key);
