// The workbook "loc.xml": an XML spreadsheet (one row per entry, one column
// per slot) that translators edit in a spreadsheet program. Three layouts
// exist; the game reads and writes format 3.

#include "engine/localisation/hxLocalization.h"

#include "platform/AsciiText.h"
#include "storage/XmlDocument.h"
#include "storage/TextConversion.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Slots 0 to 18 are written; the scan mark never is.
constexpr size_t kWrittenColumns = 19;
// Column 0 holds the key, so a language's column is one more than its index in kLanguageHeaders:
// Korean has index 5 there and column 6 here. These three are named because their text is not held
// in code page 0.
constexpr size_t kRussianColumn = 2;
constexpr size_t kKoreanColumn = 6;
constexpr size_t kJapaneseColumn = 7;

constexpr std::string_view kWorksheetName = "LocKit";
// Stands for the empty section, the one shared by the whole game, wherever a sheet or a section
// cell needs a name.
constexpr std::string_view kCommon = "Common";
constexpr std::string_view kBanner = "*******************************************";
constexpr std::string_view kLeftOutOfFormat2 = "gamemenu_layout";

// The marker is written into the first cell of the header row, and the loaders skip a row whose
// key equals it. Written and expected text must stay the same, or the header would be taken for an
// entry.
constexpr std::string_view kHeaderMarkerPlain = "Original (DONT EDIT!!!)";
constexpr std::string_view kHeaderMarkerFormat3 = "GAME KEY (DONT EDIT)";
// The order is that of the language columns, starting at column 1.
constexpr std::array<std::string_view, 13> kLanguageHeaders = {
    "ENGLISH", "RUSSIAN", "GERMAN", "FRENCH", "DUTCH", "KOREAN", "JAPANESE", "SPANISH", "PORTUGUESE", "ITALIEN",
    "SWEDISCH", "NORWEGIAN", "FINNISH",
};

std::string_view HeaderMarker(int format)
{
    return format == 3 ? kHeaderMarkerFormat3 : kHeaderMarkerPlain;
}

// The key substitution, one alphabet per case: letter i becomes kScramble[i].
constexpr std::string_view kScramble = "qwertyuiopasdfghjklzxcvbnm";

// Built at compile time by turning the table round: kScramble[0] is 'q', so the place of 'q'
// receives 'a'. This works only while kScramble holds each of the 26 letters exactly once.
constexpr std::array<char, 26> InverseScramble()
{
    std::array<char, 26> inverse{};
    for (size_t i = 0; i < 26; ++i)
        inverse[static_cast<size_t>(kScramble[i] - 'a')] = static_cast<char>('a' + i);
    return inverse;
}
constexpr std::array<char, 26> kUnscramble = InverseScramble();

// Only the letters A to Z of either case change. Digits, blanks and the bytes of multi-byte UTF-8
// characters pass through, so the length stays the same. With kScramble "Play 2" becomes "Hsqn 2",
// and kUnscramble turns it back.
template <class Table>
std::string Substitute(std::string_view key, const Table& table)
{
    std::string result(key);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z')
            c = table[static_cast<size_t>(c - 'a')];
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(table[static_cast<size_t>(c - 'A')] - 'a' + 'A');
    }
    return result;
}

// ---- Reading

// A cell's "ss:Index" as a column (from 0): only a plain decimal number of at
// least 1 counts. Large values saturate; they lie past every kept column.
std::optional<int64_t> CellIndexColumn(const TiXmlElement& cell)
{
    // "18" gives column 17, since the attribute counts from 1. "0", "+5" or a value with a blank
    // gives no column, and the caller goes on counting by itself.
    const char* value = cell.Attribute("ss:Index");
    if (!value || !*value)
        return std::nullopt;
    int64_t number = 0;
    for (const char* c = value; *c; ++c) {
        if (*c < '0' || *c > '9')
            return std::nullopt;
        // The cap is applied at every digit, so even a very long number cannot overflow the 64-bit
        // product.
        number = std::min<int64_t>(number * 10 + (*c - '0'), INT32_MAX);
    }
    if (number < 1)
        return std::nullopt;
    return number - 1;
}

// The text of a cell's "Data": empty without one, or when its first child is
// not text.
std::string_view CellText(const TiXmlElement& cell, bool* hasData = nullptr)
{
    // `hasData` lets a caller tell a cell without "Data" from one whose "Data" is empty; the text
    // is empty in both cases. The view points into the document and lives no longer than it.
    const TiXmlElement* data = cell.FirstChildElement("Data");
    if (hasData)
        *hasData = data != nullptr;
    if (!data)
        return {};
    const char* text = data->GetText();
    return text ? std::string_view(text) : std::string_view();
}

// The row's section text (formats 2 and 3): the first cell at column 17 that
// holds a "Data", unconverted.
std::string SectionCell(const TiXmlElement& row)
{
    // A row may leave out empty cells and give the next one an index, so the column is tracked
    // instead of the cells being counted: a cell with ss:Index="18" is column 17 even if it is the
    // third in its row.
    int64_t column = 0;
    for (const TiXmlElement* cell = row.FirstChildElement("Cell"); cell; cell = cell->NextSiblingElement("Cell")) {
        if (const std::optional<int64_t> index = CellIndexColumn(*cell))
            column = *index;
        bool hasData = false;
        const std::string_view text = CellText(*cell, &hasData);
        if (column == static_cast<int64_t>(kLocSectionSlot) && hasData)
            return std::string(text);
        ++column;
    }
    return {};
}

// Replaces every `from` byte by `to`.
std::string ReplaceByte(std::string text, char from, std::string_view to)
{
    // The search continues behind the inserted text, so a `to` that contains `from` is not
    // replaced again.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, 1, to);
    return text;
}

// A cell's UTF-8 text in the encoding of its slot.
std::string ReadColumn(size_t column, std::string_view utf8)
{
    const std::u16string wide = hxUtf8ToWide(utf8);
    // The key keeps its ellipses and quotation marks, because changing them would alter the text
    // that Find compares.
    if (column == kLocKeySlot)
        return hxWideToCodePage(wide, 0);
    // These two languages are held as UTF-8 in the table, so they take no code page; only the
    // ellipsis character is spelt out as three dots.
    if (column == kKoreanColumn || column == kJapaneseColumn) {
        std::u16string expanded;
        expanded.reserve(wide.size());
        for (char16_t c : wide) {
            if (c == u'\u2026')
                expanded += u"...";
            else
                expanded += c;
        }
        return hxWideToUtf8(expanded);
    }
    // 0x85 and 0x92 are the ellipsis and the right single quotation mark in
    // both code pages.
    std::string narrow = hxWideToCodePage(wide, column == kRussianColumn ? 1 : 0);
    // The byte tests work because the text is now in a single-byte code page; in UTF-8 the same
    // values could be part of a longer character.
    narrow = ReplaceByte(std::move(narrow), '\x85', "...");
    return ReplaceByte(std::move(narrow), '\x92', "'");
}

// The cells of a row by column, converted; `honourIndex` lets "ss:Index"
// move ahead. Columns from kLocSlotCount on are dropped without filling.
hxLocEntry ReadCells(const TiXmlElement& row, bool honourIndex)
{
    // Slots that no cell reaches stay empty. With two plain cells followed by one with
    // ss:Index="18", columns 0, 1 and 17 are filled.
    hxLocEntry entry;
    int64_t column = 0;
    for (const TiXmlElement* cell = row.FirstChildElement("Cell"); cell; cell = cell->NextSiblingElement("Cell")) {
        if (honourIndex) {
            // An index may only move forward. A lower one is ignored, so a cell cannot overwrite a
            // column that has been read already.
            if (const std::optional<int64_t> index = CellIndexColumn(*cell); index && *index > column)
                column = *index;
        }
        // `column` can come from the file and be far too large, so this test guards the access to
        // the entry's slots.
        if (column < static_cast<int64_t>(kLocSlotCount))
            entry[static_cast<size_t>(column)] = ReadColumn(static_cast<size_t>(column), CellText(*cell));
        ++column;
    }
    return entry;
}

// ---- Writing

// TinyXML owns what is linked into a document.
TiXmlElement* AddElement(TiXmlNode& parent, const char* name)
{
    return static_cast<TiXmlElement*>(parent.LinkEndChild(std::make_unique<TiXmlElement>(name).release()));
}

// An empty text still gets its cell and "Data", so the cells of a written row can be matched to
// columns by counting alone. The cell is returned so that the caller can add attributes; a null
// `style` sets none.
TiXmlElement* AddStringCell(TiXmlElement& row, std::string_view text, const char* style)
{
    TiXmlElement* cell = AddElement(row, "Cell");
    if (style)
        cell->SetAttribute("ss:StyleID", style);
    TiXmlElement* data = AddElement(*cell, "Data");
    data->SetAttribute("ss:Type", "String");
    data->LinkEndChild(std::make_unique<TiXmlText>(std::string(text)).release());
    return cell;
}

// Must run before rows are added to the table, so that the column descriptions come first. Format
// 3 gets an extra first column, which is hidden because it holds the scrambled keys, and more
// visible ones after it.
void AddColumns(TiXmlElement& table, int format)
{
    int plainColumns = 4;
    if (format == 3) {
        TiXmlElement* hidden = AddElement(table, "Column");
        hidden->SetAttribute("ss:Width", "300");
        hidden->SetAttribute("ss:StyleID", "s62");
        hidden->SetAttribute("ss:Hidden", "1");
        hidden->SetAttribute("ss:AutoFitWidth", "0");
        plainColumns = 6;
    }
    for (int i = 0; i < plainColumns; ++i) {
        TiXmlElement* column = AddElement(table, "Column");
        column->SetAttribute("ss:Width", "300");
        column->SetAttribute("ss:StyleID", "s62");
    }
}

void AddHeaderRow(TiXmlElement& table, int format)
{
    TiXmlElement* row = AddElement(table, "Row");
    AddStringCell(*row, HeaderMarker(format), "s63");
    for (std::string_view language : kLanguageHeaders)
        AddStringCell(*row, language, "s63");
}

// Adds five rows: blank, stars, caption, stars, blank. The first cell of each is empty and there
// is no section cell, so the loaders skip these rows and a caption never turns into an entry.
void AddBannerRows(TiXmlElement& table, std::string_view caption)
{
    for (std::string_view text : { std::string_view(), kBanner, caption, kBanner, std::string_view() }) {
        TiXmlElement* row = AddElement(table, "Row");
        AddStringCell(*row, {}, "s63");
        AddStringCell(*row, text, "s63");
    }
}

std::string Cp1252ToUtf8(std::string_view text)
{
    return hxWideToUtf8(hxCodePageToWide(text, 0));
}

// Writes the columns in order and without "ss:Index", each converted from the encoding of its slot
// to UTF-8; this is the counterpart of ReadColumn.
void AddEntryRow(TiXmlElement& table, const hxLocEntry& entry, int format)
{
    TiXmlElement* row = AddElement(table, "Row");
    for (size_t column = 0; column < kWrittenColumns; ++column) {
        const std::string& text = entry[column];
        std::string written;
        if (column == kLocKeySlot) {
            written = Cp1252ToUtf8(text);
            // The key is scrambled after its conversion here and unscrambled after the conversion
            // back on loading. The order does not matter, since only ASCII letters are exchanged
            // and both encodings share them.
            if (format == 3)
                written = hxScrambleLocKey(written);
        } else if (column == kKoreanColumn || column == kJapaneseColumn) {
            // Already UTF-8 in the table, so it is written as it is.
            written = text;
        } else if (column == kRussianColumn) {
            written = hxWideToUtf8(hxCodePageToWide(text, 1));
        } else if (column == kLocSectionSlot && text.empty() && format != 1) {
            // In formats 2 and 3 a row with an empty section cell is skipped on reading, so an
            // entry of the shared section needs a name here or it would be lost.
            written = kCommon;
        } else {
            written = Cp1252ToUtf8(text);
        }
        TiXmlElement* cell = AddStringCell(*row, written, nullptr);
        // The link becomes a hyperlink on the key's cell. ReadCells takes only the text of a cell,
        // so this attribute is not read back.
        if (column == kLocKeySlot && !entry[kLocLinkSlot].empty())
            cell->SetAttribute("ss:HRef", Cp1252ToUtf8(entry[kLocLinkSlot]));
    }
}

// Returns the sheet's "Table", with columns and header in place, for the caller to append rows to.
TiXmlElement* AddWorksheet(TiXmlElement& workbook, std::string_view name, int format)
{
    TiXmlElement* worksheet = AddElement(workbook, "Worksheet");
    worksheet->SetAttribute("ss:Name", std::string(name));
    TiXmlElement* table = AddElement(*worksheet, "Table");
    AddColumns(*table, format);
    AddHeaderRow(*table, format);
    return table;
}

// Calls visit(sheetName, row) for every "Row" of every worksheet's "Table",
// the sheet name lower-cased. False when the root is no "Workbook" or a
// worksheet has no table; rows of the worksheets before stay visited.
template <typename Visit>
bool ForEachWorkbookRow(const TiXmlDocument& document, Visit visit)
{
    const TiXmlElement* root = document.RootElement();
    if (!root || root->ValueStr() != "Workbook")
        return false;
    for (const TiXmlElement* worksheet = root->FirstChildElement("Worksheet"); worksheet;
         worksheet = worksheet->NextSiblingElement("Worksheet")) {
        const char* name = worksheet->Attribute("ss:Name");
        // The callers search the name for "common" in lower case, and a format 1 sheet name
        // becomes a section. A missing name is treated as an empty one.
        const std::string sheetName = Platform::AsciiLowerCopy(name ? name : "");
        const TiXmlElement* table = worksheet->FirstChildElement("Table");
        // Rows of earlier sheets have been visited by now, so a caller that gets false may already
        // have changed its table.
        if (!table)
            return false;
        for (const TiXmlElement* row = table->FirstChildElement("Row"); row; row = row->NextSiblingElement("Row"))
            visit(sheetName, *row);
    }
    return true;
}

} // namespace

// The loaders undo this with hxUnscrambleLocKey, so both must keep using the same alphabet, or the
// keys of workbooks already written would no longer match.
std::string hxScrambleLocKey(std::string_view key)
{
    return Substitute(key, kScramble);
}

std::string hxUnscrambleLocKey(std::string_view key)
{
    return Substitute(key, kUnscramble);
}

namespace {

// Cells keep their blanks as written ("Punkte:  ").
bool LoadWorkbookXml(TiXmlDocument& document, std::string_view path)
{
    return Glim::LoadXmlDocument(document, path, TIXML_DEFAULT_ENCODING, Glim::XmlWhiteSpace::Kept);
}

} // namespace

bool hxLocalization::LoadWorkbook(std::string_view path)
{
    TiXmlDocument document;
    return LoadWorkbookXml(document, path) && LoadWorkbookDocument(document);
}

// Adds the rows to what the table already holds; a caller that wants a fresh table clears it
// first, as ReloadWorkbook does.
bool hxLocalization::LoadWorkbookDocument(const TiXmlDocument& document)
{
    const int format = WorkbookFormat();
    const std::string_view marker = HeaderMarker(format);
    return ForEachWorkbookRow(document, [&](const std::string& sheetName, const TiXmlElement& row) {
        std::string section;
        if (format != 1) {
            // Rows without a section cell, such as the banner rows, are not entries in formats 2
            // and 3.
            section = SectionCell(row);
            if (section.empty())
                return;
        }
        hxLocEntry entry = ReadCells(row, format != 1);
        // The marker is written unscrambled, so this comparison has to come before the key is
        // unscrambled.
        if (entry[kLocKeySlot].empty() || entry[kLocKeySlot] == marker)
            return;
        if (format == 3)
            entry[kLocKeySlot] = hxUnscrambleLocKey(entry[kLocKeySlot]);
        const bool sharedSheet = sheetName.find("common") != std::string::npos;
        // In format 1 the lower-cased sheet name is the section; in the others it is the row's
        // section cell. On a sheet with "common" in its name the slot stays as ReadCells filled
        // it.
        if (!sharedSheet)
            entry[kLocSectionSlot] = format == 1 ? sheetName : section;
        AppendEntry(entry);
    });
}

bool hxLocalization::ImportWorkbook(std::string_view path)
{
    TiXmlDocument document;
    return LoadWorkbookXml(document, path) && ImportWorkbookDocument(document);
}

// Takes over only the Russian column, and only for texts the table already knows: unknown keys are
// passed over and no entry is added. The file must be in the same format as the table's own
// workbook, because the marker and the key handling follow that format.
bool hxLocalization::ImportWorkbookDocument(const TiXmlDocument& document)
{
    const int format = WorkbookFormat();
    const std::string_view marker = HeaderMarker(format);
    return ForEachWorkbookRow(document, [&](const std::string& sheetName, const TiXmlElement& row) {
        std::string section;
        if (format == 1) {
            if (sheetName.find("common") == std::string::npos)
                section = sheetName;
        } else {
            section = SectionCell(row);
            if (section.empty())
                return;
            // AddEntryRow writes the empty section as "Common", so it has to be turned back before
            // Find can match the shared entries.
            if (section == kCommon)
                section.clear();
        }
        hxLocEntry cells = ReadCells(row, true);
        if (cells[kLocKeySlot].empty() || cells[kLocKeySlot] == marker)
            return;
        if (format == 3)
            cells[kLocKeySlot] = hxUnscrambleLocKey(cells[kLocKeySlot]);
        // The match gives the place where the copy starts. Entries directly behind it with the
        // same key receive the text too, whatever their section.
        const hxLocEntry* found = Find(cells[kLocKeySlot], section);
        if (!found)
            return;
        // A key that matches only loosely receives nothing: the copy runs
        // while keys are equal byte for byte.
        for (size_t i = static_cast<size_t>(found - m_Entries.data());
             i < m_Entries.size() && m_Entries[i][kLocKeySlot] == cells[kLocKeySlot]; ++i)
            m_Entries[i][kRussianColumn] = cells[kRussianColumn];
    });
}

// Sets the current entries aside and puts them back when loading yields none. What counts is
// whether entries arrived, not the result of LoadWorkbook: a file that fails halfway replaces the
// table with the rows read so far.
void hxLocalization::ReloadWorkbook(std::string_view path)
{
    std::vector<hxLocEntry> entries = std::move(m_Entries);
    std::vector<std::string> folded = std::move(m_FoldedKeys);
    // Both vectors have been moved from, and ClearEntries brings the table to a defined empty
    // state before rows are appended. Entries and folded keys must be taken away and restored
    // together, as they match by index.
    ClearEntries();
    LoadWorkbook(path);
    if (m_Entries.empty()) {
        m_Entries = std::move(entries);
        m_FoldedKeys = std::move(folded);
    }
}

// Builds the whole document in memory and writes it in one go at the end, so the table itself is
// not changed. The result is that of the final write.
bool hxLocalization::SaveWorkbook(std::string_view path) const
{
    const int format = WorkbookFormat();
    TiXmlDocument document;
    document.LinkEndChild(std::make_unique<TiXmlDeclaration>("1.0", "", "").release());
    // TinyXML prints an unknown node as its value between "<" and ">", so the question marks in
    // the value make it a processing instruction.
    auto instruction = std::make_unique<TiXmlUnknown>();
    instruction->SetValue("?mso-application progid=\"Excel.Sheet\"?");
    document.LinkEndChild(instruction.release());

    TiXmlElement* workbook = AddElement(document, "Workbook");
    workbook->SetAttribute("xmlns", "urn:schemas-microsoft-com:office:spreadsheet");
    TiXmlElement* styles = AddElement(*workbook, "Styles");
    // The style names are used as plain text elsewhere: "s62" by AddColumns, "s63" by the header
    // and banner rows. They must agree with the definitions here.
    TiXmlElement* wrapped = AddElement(*styles, "Style");
    wrapped->SetAttribute("ss:ID", "s62");
    TiXmlElement* alignment = AddElement(*wrapped, "Alignment");
    alignment->SetAttribute("ss:Vertical", "Bottom");
    alignment->SetAttribute("ss:WrapText", "1");
    TiXmlElement* bold = AddElement(*styles, "Style");
    bold->SetAttribute("ss:ID", "s63");
    AddElement(*bold, "Font")->SetAttribute("ss:Bold", "1");

    if (format == 1) {
        // Format 1 has one sheet per section and no banners. The sheet's name carries the section,
        // and the shared one is called "Common", which the loaders recognise.
        for (const SectionInOrder& section : SectionOrder(false)) {
            TiXmlElement* table =
                AddWorksheet(*workbook, section.name.empty() ? kCommon : std::string_view(section.name), format);
            // Each section makes a full pass over the entries, so its rows keep the order of the
            // table.
            for (const hxLocEntry& entry : m_Entries) {
                if (entry[kLocSectionSlot] == section.name)
                    AddEntryRow(*table, entry, format);
            }
        }
    } else {
        TiXmlElement* table = AddWorksheet(*workbook, kWorksheetName, format);
        for (const SectionInOrder& section : SectionOrder(true)) {
            // Format 2 leaves this section out entirely, banner included, so its texts are not in
            // a workbook saved that way.
            if (format == 2 && section.name == kLeftOutOfFormat2)
                continue;
            AddBannerRows(*table, section.caption);
            for (const hxLocEntry& entry : m_Entries) {
                if (entry[kLocSectionSlot] == section.name)
                    AddEntryRow(*table, entry, format);
            }
        }
    }
    return Glim::SaveXmlDocument(document, path);
}
