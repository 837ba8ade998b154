#pragma once

// Small tables, workbooks and a program folder for the localisation tests.

#include "engine/localisation/hxLocalization.h"
#include "storage/GroupFileStore.h"
#include "storage/TextConversion.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace LocTest {

// Sets the interface language for one test and restores it.
class LanguageGuard {
public:
    explicit LanguageGuard(uint8_t language) : m_previous(hxGetLanguage()) { hxSetLanguage(language); }
    ~LanguageGuard() { hxSetLanguage(m_previous); }
    LanguageGuard(const LanguageGuard&) = delete;
    LanguageGuard& operator=(const LanguageGuard&) = delete;

private:
    uint8_t m_previous;
};

// An entry of key and section with texts by language.
inline hxLocEntry Entry(std::string key, std::string section,
                        std::initializer_list<std::pair<int, std::string>> texts = {})
{
    hxLocEntry entry;
    entry[kLocKeySlot] = std::move(key);
    entry[kLocSectionSlot] = std::move(section);
    for (const auto& [language, text] : texts)
        entry[hxLocLanguageSlot(language)] = text;
    return entry;
}

inline hxLocalization Table(std::initializer_list<hxLocEntry> entries, int format = 3)
{
    hxLocalization table;
    table.m_iWorkbookFormat = format;
    for (const hxLocEntry& entry : entries)
        table.AppendEntry(entry);
    return table;
}

// UTF-16LE bytes of a text, with a byte-order mark in front.
inline std::string Utf16File(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// A cell of a hand-made workbook; index 0 writes no "ss:Index".
inline std::string Cell(const std::string& text, int index = 0)
{
    std::string cell = "<Cell";
    if (index > 0)
        cell += " ss:Index=\"" + std::to_string(index) + "\"";
    return cell + "><Data ss:Type=\"String\">" + text + "</Data></Cell>";
}

inline std::string Row(std::initializer_list<std::string> cells)
{
    std::string row = "<Row>";
    for (const std::string& cell : cells)
        row += cell;
    return row + "</Row>";
}

inline std::string Workbook(const std::string& rows, const std::string& sheetName = "LocKit")
{
    return "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">"
           "<Worksheet ss:Name=\"" + sheetName + "\"><Table>" + rows + "</Table></Worksheet></Workbook>\n";
}

// A program folder with the file store started over it.
class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override { Glim::GroupFileStore::Init(m_folder.ProgramPath()); }
    void TearDown() override { Glim::GroupFileStore::Shutdown(); }

    // The program's full name of a file in the folder.
    std::string PathOf(const std::string& name) const { return m_folder.ProgramPath() + name; }

    TestSupport::TempFolder m_folder;
};

} // namespace LocTest
