// The per-language INI files ("loc_eng.ini", ...): one language column of the
// table as UTF-16 text, one "KEY%06d=text" line per entry under its section,
// where the number is the entry's position in the whole table. A file fits
// only the table it was written from.

#include "engine/localisation/hxLocalization.h"

#include "platform/files/FileSystem.h"
#include "storage/Common.h"
#include "storage/GroupFileStore.h"
#include "storage/IniStore.h"
#include "storage/TextConversion.h"

#include <span>

namespace {

constexpr std::string_view kNotFound = "###STRINGISNOFOUND###";

bool HoldsLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string LineKey(size_t position)
{
    return Glim::FormatString("KEY%06zu", position);
}

// Text of a language's column as UTF-16: those columns hold UTF-8 for the
// wide languages, else their code page.
std::u16string LanguageToWide(std::string_view text, int language)
{
    return hxIsWideLanguage(language) ? hxUtf8ToWide(text) : hxCodePageToWide(text, language);
}

// The store's name for a path below its base folder, or empty.
std::string StoreName(std::string_view path)
{
    if (!Glim::GroupFileStore::IsInitialised())
        return {};
    std::string relative = Glim::GroupFileStore::RelativeName(path);
    return relative == path ? std::string() : relative;
}

} // namespace

bool hxLocalization::SaveIni(std::string_view path, int language) const
{
    if (language < 0 || language >= kLocLanguageCount) {
        Glim::DebugPrintf("SaveIni: language %d has no column; %.*s not written\n", language,
            static_cast<int>(path.size()), path.data());
        return false;
    }
    const size_t slot = hxLocLanguageSlot(language);

    // Keys, sections and captions are code page 1252; each text converts
    // from its own column's encoding, or from 1252 where the key stands in.
    std::u16string text;
    for (const SectionInOrder& section : SectionOrder(true)) {
        if (HoldsLineBreak(section.name) || HoldsLineBreak(section.caption)) {
            Glim::DebugPrintf("SaveIni: section \"%s\" holds a line break; its texts are not written\n",
                section.name.c_str());
            continue;
        }
        text += u"\r\n[";
        text += hxCodePageToWide(section.name, 0);
        text += u"]\r\n;";
        text += hxCodePageToWide(section.caption, 0);
        text += u"\r\n";
        for (size_t position = 0; position < m_Entries.size(); ++position) {
            const hxLocEntry& entry = m_Entries[position];
            if (entry[kLocSectionSlot] != section.name)
                continue;
            const bool untranslated = entry[slot].empty();
            const std::string& value = untranslated ? entry[kLocKeySlot] : entry[slot];
            const std::string key = LineKey(position);
            if (HoldsLineBreak(value)) {
                Glim::DebugPrintf("SaveIni: the text of %s holds a line break; not written\n", key.c_str());
                continue;
            }
            text += hxCodePageToWide(key, 0);
            text += u'=';
            text += untranslated ? hxCodePageToWide(value, 0) : LanguageToWide(value, language);
            text += u"\r\n";
        }
    }

    std::vector<uint8_t> bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.push_back(0xFF);
    bytes.push_back(0xFE);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    if (!Platform::WriteFileAtomically(path, std::span<const uint8_t>(bytes))) {
        Glim::DebugPrintf("SaveIni: cannot write %.*s\n", static_cast<int>(path.size()), path.data());
        return false;
    }
    // Later reads through the store must see the new file.
    if (const std::string name = StoreName(path); !name.empty())
        Glim::GroupFileStore::RegisterFile(name);
    return true;
}

void hxLocalization::LoadIni(std::string_view path, int language)
{
    if (language < 0 || language >= kLocLanguageCount)
        return;
    const size_t slot = hxLocLanguageSlot(language);

    // A loose file changed since the store recorded it would read cut or
    // stale; a file the store does not know is read from disk anyway.
    if (const std::string name = StoreName(path); !name.empty() && Glim::GroupFileStore::FindEntry(name) >= 0)
        Glim::GroupFileStore::RegisterFile(name);
    // Read afresh rather than through the INI store's kept copy, and in the
    // language's own encoding rather than the interface language's.
    const Glim::IniFile file{ std::string(path), language };

    // Every entry belongs to one section, so one walk asks each entry once,
    // as a walk section by section would.
    for (size_t position = 0; position < m_Entries.size(); ++position) {
        hxLocEntry& entry = m_Entries[position];
        std::string value = file.GetString(entry[kLocSectionSlot], LineKey(position), std::string(kNotFound));
        if (value != kNotFound)
            entry[slot] = std::move(value);
    }
}

void hxLocalization::ReloadIni(std::string_view path)
{
    LoadIni(path, 0);
}
