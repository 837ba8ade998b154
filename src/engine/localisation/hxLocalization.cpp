/*
 * Finds texts by a folded key: a lookup strips its text to the significant bytes, then walks the
 * folded keys from the front until key and section both fit. The position found indexes the rows
 * as well, so the two lists must grow and shrink together. A chosen row then yields either its key
 * or the current language's column, with the key standing in for an empty one. The free functions
 * at the end run such lookups on the global table, two of them deriving the section from a source
 * path.
 */
#include "engine/localisation/hxLocalization.h"

#include "platform/AsciiText.h"
#include "storage/StringUtil.h"
#include "storage/TextConversion.h"

#include <algorithm>
#include <set>
#include <utility>

hxLocalization g_Localization;

namespace {

constexpr std::string_view kInventorySection = "inventory";

// Bytes above 127 fail every range whether char is signed or not, so accented letters never count
// towards a match.
bool IsSignificant(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '(' || c == ')' ||
        c == '+' || c == '-' || c == '=' || c == '_';
}

// "Ammo: %d (+5)" folds to "ammod(+5)"; a text made only of ignored bytes, such as "...", folds to
// the empty string.
std::string FoldKey(std::string_view key)
{
    std::string folded;
    folded.reserve(key.size());
    for (char c : key) {
        if (IsSignificant(c))
            folded.push_back(Platform::AsciiLower(c));
    }
    return folded;
}

// The blanks are as many as the letters they replace, so the length stays the same; a later "XXX"
// is left alone.
std::string ReplaceFirstXxx(std::string_view text)
{
    std::string result(text);
    const size_t at = result.find("XXX");
    if (at != std::string::npos)
        result.replace(at, 3, "   ");
    return result;
}

} // namespace

hxLanguageByte::operator uint8_t() const
{
    return hxGetLanguage();
}

hxLanguageByte& hxLanguageByte::operator=(uint8_t language)
{
    hxSetLanguage(language);
    return *this;
}

std::string_view hxLanguageIniFile(int language)
{
    // Indexed by language number, so the order must follow the language slots.
    static constexpr std::string_view kFiles[kLocLanguageCount] = {
        "loc_eng.ini", "loc_rus.ini", "loc_ger.ini", "loc_fre.ini", "loc_dut.ini", "loc_kor.ini", "loc_jpn.ini",
        "loc_esp.ini", "loc_por.ini", "loc_ita.ini", "loc_swe.ini", "loc_nor.ini", "loc_fin.ini",
    };
    if (language < 0 || language >= kLocLanguageCount)
        return {};
    return kFiles[language];
}

// Gives the same answer as comparing two FoldKey results, but walks both texts in place and
// allocates nothing.
bool hxLocalization::KeysMatch(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    for (;;) {
        while (i < a.size() && !IsSignificant(a[i]))
            ++i;
        while (j < b.size() && !IsSignificant(b[j]))
            ++j;
        // Ignored bytes at the end of b are already skipped here, so "Exit" matches "exit...".
        if (i == a.size())
            return j == b.size();
        if (j == b.size() || Platform::AsciiLower(a[i]) != Platform::AsciiLower(b[j]))
            return false;
        ++i;
        ++j;
    }
}

size_t hxLocalization::FindFolded(std::string_view folded, std::string_view section) const
{
    const size_t count = m_FoldedKeys.size();
    for (size_t i = 0; i < count; ++i) {
        if (m_FoldedKeys[i] == folded && (section.empty() || m_Entries[i][kLocSectionSlot] == section))
            return i;
    }
    return std::string::npos;
}

const hxLocEntry* hxLocalization::Find(std::string_view key, std::string_view section) const
{
    const size_t found = FindFolded(FoldKey(key), section);
    return found == std::string::npos ? nullptr : &m_Entries[found];
}

// The result refers into the entry itself; GetItemName relies on that to tell a key from a
// translation.
const std::string& hxLocalization::LanguageTextOrKey(const hxLocEntry& entry) const
{
    // A language without a column (the byte can be set to anything) has no
    // translations.
    const int language = m_iLanguage;
    // The byte is never negative, so the upper bound is enough; language 13 would read slot 14,
    // which is no language column.
    if (language < kLocLanguageCount) {
        const std::string& text = entry[hxLocLanguageSlot(language)];
        if (!text.empty())
            return text;
    }
    return entry[kLocKeySlot];
}

std::string hxLocalization::GetText(std::string_view text, std::string_view section) const
{
    // An empty text would fold to an empty key and could hit an entry whose key has only ignored
    // bytes.
    if (text.empty())
        return {};
    const std::string folded = FoldKey(text);
    size_t found = FindFolded(folded, section);
    if (found != std::string::npos) {
        const hxLocEntry& entry = m_Entries[found];
        return m_bShowOriginal ? entry[kLocKeySlot] : LanguageTextOrKey(entry);
    }
    // Any section: with no section asked for, the first walk was that walk.
    if (!section.empty()) {
        // A hit in this wider walk gives the language's text even in show-original mode.
        found = FindFolded(folded, {});
        if (found != std::string::npos)
            return LanguageTextOrKey(m_Entries[found]);
    }
    return std::string(text);
}

std::string hxLocalization::GetString(std::string_view text) const
{
    const size_t found = FindFolded(FoldKey(text), {});
    if (found == std::string::npos)
        return std::string(text);
    const hxLocEntry& entry = m_Entries[found];
    return m_bShowOriginal ? entry[kLocKeySlot] : LanguageTextOrKey(entry);
}

std::string hxLocalization::GetItemName(std::string_view text) const
{
    const size_t found = FindFolded(FoldKey(text), kInventorySection);
    if (found == std::string::npos)
        return ReplaceFirstXxx(text);
    const hxLocEntry& entry = m_Entries[found];
    if (m_bShowOriginal)
        return entry[kLocKeySlot];
    const std::string& translated = LanguageTextOrKey(entry);
    // Compares addresses, not wording: a translation spelled exactly like its key sits in another
    // slot and keeps its "XXX".
    if (&translated == &entry[kLocKeySlot])
        return ReplaceFirstXxx(translated);
    return translated;
}

void hxLocalization::AddSectionNote(std::string section, std::string note)
{
    m_SectionNotes.push_back({ std::move(section), std::move(note) });
}

void hxLocalization::SetDownloadUrl(std::string address)
{
    m_strDownloadUrl = std::move(address);
}

void hxLocalization::AppendEntry(const hxLocEntry& entry)
{
    m_Entries.push_back(entry);
    // Folded once here, so a lookup folds only its own text; both lists must receive the row at
    // the same position.
    m_FoldedKeys.push_back(FoldKey(entry[kLocKeySlot]));
}

void hxLocalization::ClearEntries()
{
    m_Entries.clear();
    m_FoldedKeys.clear();
}

std::vector<hxLocalization::SectionInOrder> hxLocalization::SectionOrder(bool withNotes) const
{
    // std::string orders by unsigned bytes.
    std::set<std::string> remaining;
    for (const hxLocEntry& entry : m_Entries)
        remaining.insert(entry[kLocSectionSlot]);

    std::vector<SectionInOrder> order;
    order.reserve(remaining.size());
    const auto captionOf = [](const std::string& section) { return section.empty() ? std::string("Common") : section; };
    if (withNotes) {
        for (const hxSectionNote& note : m_SectionNotes) {
            // The set sorts by case, so a lookup without regard to case has to walk it. Each note
            // claims one section at most: with "Menu" and "menu" both present, a note for "menu"
            // takes "Menu", which sorts first.
            const auto match = std::find_if(remaining.begin(), remaining.end(), [&](const std::string& section) {
                return Glim::CompareNoCase(section, note.m_strSection) == 0;
            });
            if (match == remaining.end())
                continue;
            // Copy the name before the erase below, which destroys the string that match points
            // to. The empty section keeps "Common" whatever its note says.
            order.push_back({ *match, match->empty() ? captionOf(*match) : note.m_strNote });
            remaining.erase(match);
        }
    }
    for (const std::string& section : remaining)
        order.push_back({ section, captionOf(section) });
    return order;
}

int hxLocalization::WorkbookFormat() const
{
    return m_iWorkbookFormat == 1 || m_iWorkbookFormat == 2 ? m_iWorkbookFormat : 3;
}

std::string hxSourceBaseName(std::string_view path)
{
    const size_t separator = path.find_last_of("\\/");
    const std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    // Searched in the file name alone, so a full stop in a folder name does not count:
    // "v1.2/readme" gives an empty result.
    const size_t lastStop = name.rfind('.');
    if (lastStop == std::string_view::npos)
        return {};
    std::string base;
    base.reserve(lastStop);
    for (char c : name.substr(0, lastStop)) {
        if (c != '.')
            base.push_back(Platform::AsciiLower(c));
    }
    return base;
}

std::string hxGetMsg(std::string_view sourcePath, std::string_view text)
{
    return g_Localization.GetText(text, hxSourceBaseName(sourcePath) + "_msg");
}

std::string hxGetFileString(std::string_view sourcePath, std::string_view text)
{
    // A path without a full stop gives an empty section, which makes GetText search all sections.
    return g_Localization.GetText(text, hxSourceBaseName(sourcePath));
}

std::string hxGetItemName(std::string_view text)
{
    return g_Localization.GetItemName(text);
}

std::string hxTranslate(std::string_view text)
{
    // GetString has no such check and would search for the empty key.
    if (text.empty())
        return {};
    return g_Localization.GetString(text);
}
