// The export scan: every text the game can show, gathered from the
// localisation calls in the source files, the "Text" values of the layout
// files and the subtitle lines of the trailer text files.
//
// Source literals are taken as bytes, with no escape handling: a
// backslash-escaped quote ends a literal. Lines have no length limit.

#include "engine/localisation/hxLocalization.h"

#include "platform/AsciiText.h"
#include "platform/files/FileSystem.h"
#include "storage/GroupFileStore.h"
#include "storage/TextConversion.h"
#include "storage/XmlDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <optional>

namespace {

// RemoveUnused only asks whether the mark slot is empty, so any non-empty text would serve as the
// mark.
constexpr std::string_view kScanMark = "C";
constexpr std::string_view kScreenMark = "//#*#";
constexpr std::string_view kAddHiddenObject = "AddHiddenObject";

enum class Pattern {
    Get,         // the text, shared
    GetC,        // the text, shared
    HoItem,      // the text in the file's section; the object from AddHiddenObject before it
    String,      // the text in the file's "_msg" section
    PicItem,     // object, text; "inventory"
    ScrString,   // section, text
    HoPicItem,   // object, text; the screen's section
};

// One call to look for and the rule by which ScanSourceText reads the literals that follow it.
struct PatternInfo {
    std::string_view text;
    Pattern pattern;
};

// Searched in this order.
constexpr PatternInfo kPatterns[] = {
    { "Loc.Get(", Pattern::Get },
    { "Loc.GetC(", Pattern::GetC },
    { "LOC_GET_HOITEM", Pattern::HoItem },
    { "LOC_GET_STRING", Pattern::String },
    { "LOC_GET_PICITEM", Pattern::PicItem },
    { "LOC_GET_SCRSTRING", Pattern::ScrString },
    { "LOC_GET_HOPICITEM", Pattern::HoPicItem },
};

bool EndsInSeparator(std::string_view folder)
{
    return !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
}

// An empty folder comes back as a lone "\", and one that already ends in either separator is left
// unchanged.
std::string WithSeparator(std::string_view folder)
{
    std::string result(folder);
    if (!EndsInSeparator(result))
        result += '\\';
    return result;
}

// The entries of a folder worth walking: sorted, no symbolic links, no
// names beginning with '.'.
std::vector<Platform::FolderEntry> WalkableEntries(std::string_view folder)
{
    // A folder that cannot be listed counts as an empty one, so a scan carries on with its
    // neighbours.
    std::optional<std::vector<Platform::FolderEntry>> listed = Platform::ListFolder(Platform::NativePath(folder));
    if (!listed)
        return {};
    std::vector<Platform::FolderEntry> entries = std::move(*listed);
    std::erase_if(entries, [](const Platform::FolderEntry& entry) {
        return entry.isLink || entry.name.empty() || entry.name.front() == '.';
    });
    return entries;
}

// A double-quoted literal read from `from` on. With `sameLine`, a line feed
// before the opening quote ends the search. `stop` is where the reading
// ended: past the closing quote, or at the line feed, or at the end.
std::optional<std::string_view> ReadLiteral(std::string_view text, size_t from, bool sameLine, size_t& stop)
{
    // `sameLine` limits only where the opening quote may stand; the closing quote may still lie on
    // a later line. The result is a view into `text`, so the caller must keep that buffer alive.
    const size_t open = text.find_first_of(sameLine ? std::string_view("\"\n") : std::string_view("\""), from);
    if (open == std::string_view::npos || text[open] != '"') {
        stop = open == std::string_view::npos ? text.size() : open;
        return std::nullopt;
    }
    const size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) {
        // With no closing quote `stop` is the end of the text, so a caller that resumes from there
        // finds no further match of its pattern.
        stop = text.size();
        return std::nullopt;
    }
    stop = close + 1;
    return text.substr(open + 1, close - open - 1);
}

// A path's name below the program folder ('\' between folders, lower case),
// or the whole path so normalised when it lies elsewhere.
std::string LowerStoreName(std::string_view path)
{
    std::string name = Glim::GroupFileStore::IsInitialised() ? Glim::GroupFileStore::RelativeName(path)
                                                             : std::string(path);
    std::replace(name.begin(), name.end(), '/', '\\');
    return Platform::AsciiLowerCopy(name);
}

// Only the space character is trimmed, which is why AddEntry turns line breaks into spaces before
// it calls this. Tabs stay.
std::string_view TrimSpaces(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

} // namespace

// Clears the marks but keeps the entries, so translations survive the scan. The order is
// BeginScan, then the scans, then RemoveUnused: without this step, texts marked by an earlier scan
// would pass as still in use.
void hxLocalization::BeginScan()
{
    for (hxLocEntry& entry : m_Entries)
        entry[kLocScanMarkSlot].clear();
}

// Either refreshes the entry that Find returns for this text and section or appends a new one, and
// marks it in both cases. Line breaks become spaces before trimming: "\nPlay \r\n" is stored as
// "Play", while a "\r\n" inside the text leaves two spaces. A text with nothing but blanks is
// dropped.
void hxLocalization::AddEntry(std::string_view text, std::string_view section, std::string_view link)
{
    std::string flat(text);
    std::replace(flat.begin(), flat.end(), '\r', ' ');
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    const std::string_view trimmed = TrimSpaces(flat);
    if (trimmed.empty())
        return;

    if (const hxLocEntry* found = Find(trimmed, section)) {
        // Find hands back a pointer to const into m_Entries; its distance from the start gives the
        // index of the entry to change.
        hxLocEntry& entry = m_Entries[static_cast<size_t>(found - m_Entries.data())];
        // The key and the language columns are not touched, so a text met again keeps its
        // translations. Section and link take the values of the latest sighting, and an empty link
        // clears an older one.
        entry[kLocSectionSlot] = section;
        entry[kLocLinkSlot] = link;
        entry[kLocScanMarkSlot] = kScanMark;
        return;
    }
    hxLocEntry entry;
    entry[kLocKeySlot] = trimmed;
    // A new text is its own English wording, so the key goes into the column of language 0 as
    // well.
    entry[hxLocLanguageSlot(0)] = trimmed;
    entry[kLocSectionSlot] = section;
    entry[kLocLinkSlot] = link;
    entry[kLocScanMarkSlot] = kScanMark;
    AppendEntry(entry);
}

// Moves the marked entries to the front in their old order, then cuts off the rest. m_FoldedKeys
// runs parallel to m_Entries, so both are moved and cut in step. With entries 0 and 2 of three
// marked, entry 2 moves to place 1 and both vectors shrink to two.
void hxLocalization::RemoveUnused()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        if (m_Entries[i][kLocScanMarkSlot].empty())
            continue;
        // Until the first gap an entry already stands in its place; moving a string onto itself
        // could lose its text.
        if (kept != i) {
            m_Entries[kept] = std::move(m_Entries[i]);
            m_FoldedKeys[kept] = std::move(m_FoldedKeys[i]);
        }
        ++kept;
    }
    m_Entries.resize(kept);
    m_FoldedKeys.resize(kept);
}

// Walks the folder and its subfolders and counts the files that could be read, whether or not they
// held a text. hxRunExport takes a count of 0 as a reason to refuse.
size_t hxLocalization::ScanSources(std::string_view folder)
{
    const std::string base = WithSeparator(folder);
    size_t scanned = 0;
    for (const Platform::FolderEntry& entry : WalkableEntries(base)) {
        const std::string path = base + entry.name;
        if (entry.isFolder) {
            scanned += ScanSources(path + '\\');
            continue;
        }
        const std::string lower = Platform::AsciiLowerCopy(entry.name);
        // The name is cut where ".cpp" begins, in lower case: "Room1.cpp" gives the base name
        // "room1", which becomes the section of the file's texts.
        const size_t extension = lower.find(".cpp");
        if (extension != std::string::npos && ScanSourceFile(path, lower.substr(0, extension)))
            ++scanned;
    }
    return scanned;
}

bool hxLocalization::ScanSourceFile(std::string_view path, std::string_view baseName)
{
    // The buffer must outlive the ScanSourceText call below, which works on views into it.
    const std::optional<std::vector<uint8_t>> bytes = Platform::ReadWholeFile(Platform::NativePath(path));
    if (!bytes)
        return false;
    ScanSourceText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), baseName);
    return true;
}

// Goes through the whole text once per pattern and passes what it finds to AddEntry. `cursor`
// moves along the literals of one match, and `from` is where the next search starts. Each way
// round the loop sets `from` past the start of the current match, which is what makes the loop
// end.
void hxLocalization::ScanSourceText(std::string_view text, std::string_view baseName)
{
    // The first line may name the screen folder the file's pictures live in.
    std::string screenName(baseName);
    const std::string_view firstLine = text.substr(0, text.find('\n'));
    if (firstLine.find(kScreenMark) != std::string_view::npos) {
        // The cut at a carriage return keeps it out of the folder name when the file has "\r\n"
        // line ends.
        const std::string_view line = firstLine.substr(0, firstLine.find_first_of("\r\n"));
        // The name starts five characters into the line, the length of the mark, so the mark has
        // to open the line: "//#*#kitchen" gives "kitchen" and the folder "screen\kitchen". The
        // min keeps the offset inside the line, as substr throws beyond its end.
        screenName = line.substr(std::min(kScreenMark.size(), line.size()));
    }
    const std::string screenFolder = "screen\\" + screenName;
    const std::string fileSection(baseName);
    const std::string messageSection = fileSection + "_msg";
    const std::string programFolder =
        Glim::GroupFileStore::IsInitialised() ? Glim::GroupFileStore::GetBaseFolder() : std::string();

    for (const PatternInfo& info : kPatterns) {
        size_t from = 0;
        for (;;) {
            const size_t at = text.find(info.text, from);
            if (at == std::string_view::npos)
                break;
            size_t cursor = at + info.text.size();
            std::string section;
            std::string link;

            switch (info.pattern) {
            case Pattern::Get:
            case Pattern::GetC:
                break;
            case Pattern::String:
                section = messageSection;
                break;
            // The object's name stands before the match, so the line is searched from its start.
            // In AddHiddenObject("key", LOC_GET_HOITEM("Old key")) the object is "key" and the
            // text "Old key". A match with no such call before it on its line is passed over.
            case Pattern::HoItem: {
                const size_t lineFeed = text.rfind('\n', at);
                const size_t lineStart = lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
                const size_t call = text.substr(lineStart, at - lineStart).find(kAddHiddenObject);
                if (call == std::string_view::npos) {
                    from = at + 1;
                    continue;
                }
                // The object is the first literal opened past "AddHiddenObject(".
                size_t objectEnd = 0;
                // `objectEnd` is thrown away: `cursor` must stay behind the pattern, where the
                // text itself is read below.
                const std::optional<std::string_view> object =
                    ReadLiteral(text, lineStart + call + kAddHiddenObject.size() + 1, false, objectEnd);
                if (object && !object->empty())
                    link = FindWidgetImage(screenFolder, *object);
                section = fileSection;
                break;
            }
            case Pattern::PicItem:
            case Pattern::HoPicItem: {
                const std::optional<std::string_view> object = ReadLiteral(text, cursor, false, cursor);
                // A failed read has set `cursor` to the end of the text, so the read after the
                // switch finds nothing either and this pattern's pass ends.
                if (!object)
                    break;
                if (!object->empty())
                    link = FindWidgetImage(info.pattern == Pattern::PicItem ? std::string("screen\\inventory")
                                                                             : screenFolder, *object);
                section = info.pattern == Pattern::PicItem ? std::string("inventory") : screenName;
                break;
            }
            case Pattern::ScrString: {
                // The section name must open on the line of the call. If it does not, the search
                // goes on from that line's feed. This case adds its entry itself, without a link,
                // and so skips the common reading below the switch.
                const std::optional<std::string_view> named = ReadLiteral(text, cursor, true, cursor);
                if (!named) {
                    from = cursor;
                    continue;
                }
                section = *named;
                // The text may follow on a later line.
                const std::optional<std::string_view> second = ReadLiteral(text, cursor, false, cursor);
                if (second)
                    AddEntry(*second, section, {});
                from = cursor;
                continue;
            }
            }

            // The text must open on the line where `cursor` stands. A call with a variable and no
            // literal after it on that line therefore adds nothing, and the search resumes at the
            // line feed.
            const std::optional<std::string_view> literal = ReadLiteral(text, cursor, true, cursor);
            from = cursor;
            if (!literal)
                continue;
            // Turns the local picture path into a published one: the program folder is cut off,
            // the download address put in front and each "\" made a "/". "screen\kitchen\key.png"
            // below the program folder ends up as the address followed by
            // "screen/kitchen/key.png". With no address set the link stays a local path.
            if (!link.empty() && !m_strDownloadUrl.empty()) {
                std::string_view local = link;
                if (!programFolder.empty() && local.substr(0, programFolder.size()) == programFolder)
                    local.remove_prefix(programFolder.size());
                std::string published = m_strDownloadUrl + std::string(local);
                std::replace(published.begin(), published.end(), '\\', '/');
                link = std::move(published);
            }
            AddEntry(*literal, section, link);
        }
    }
}

// Searches depth first: the subfolders are tried before the folder's own "layout.xml", and the
// first picture found wins. The result is a full path below the store's base folder, or empty when
// no widget of that name has a picture.
std::string hxLocalization::FindWidgetImage(std::string_view folder, std::string_view name) const
{
    if (!Glim::GroupFileStore::IsInitialised())
        return {};
    std::string base(folder);
    // The pattern and the paths below add their own separator, so trailing ones are removed first.
    while (EndsInSeparator(base))
        base.pop_back();

    Glim::GroupFileStore::FolderSearch search;
    search.pattern = base + "\\*";
    for (bool found = Glim::GroupFileStore::FindFirstFolder(search); found;
         found = Glim::GroupFileStore::FindNextFolder(search)) {
        // Each level of the recursion has its own `search`, so the inner calls do not disturb this
        // walk.
        std::string image = FindWidgetImage(base + '\\' + search.found, name);
        if (!image.empty())
            return image;
    }

    TiXmlDocument document;
    if (!Glim::LoadXmlDocument(document, base + "\\layout.xml"))
        return {};
    const TiXmlElement* root = document.FirstChildElement("WidgetLayout");
    if (root == nullptr)
        return {};
    for (const TiXmlElement* widget = root->FirstChildElement("Widget"); widget != nullptr;
         widget = widget->NextSiblingElement("Widget")) {
        const TiXmlElement* image = widget->FirstChildElement("Image");
        const char* widgetName = widget->Attribute("name");
        // Names are compared exactly, upper and lower case included. Widgets without a name or an
        // "Image" are passed over.
        if (image == nullptr || widgetName == nullptr || name != widgetName)
            continue;
        const char* value = image->Attribute("value");
        // The first widget that matches decides for this layout: if its image has no value, later
        // widgets are not tried.
        if (value == nullptr)
            return {};
        // The layout gives the picture without its extension. ".png" is used when the store has
        // such an entry; otherwise ".jpg" is assumed without a look.
        const std::string file(value);
        const bool png = Glim::GroupFileStore::FindEntry(file + ".png") >= 0;
        return Glim::GroupFileStore::GetBaseFolder() + file + (png ? ".png" : ".jpg");
    }
    return {};
}

// Counts only the layouts that were accepted. Trailer text files are read on the same walk but do
// not add to the count, so they alone do not satisfy hxRunExport.
size_t hxLocalization::ScanLayouts(std::string_view folder)
{
    const std::string base = WithSeparator(folder);
    size_t layouts = 0;
    for (const Platform::FolderEntry& entry : WalkableEntries(base)) {
        const std::string path = base + entry.name;
        if (entry.isFolder) {
            layouts += ScanLayouts(path + '\\');
            continue;
        }
        const std::string lower = Platform::AsciiLowerCopy(entry.name);
        if (lower.find(".xml") != std::string::npos) {
            if (ScanLayoutFile(path))
                ++layouts;
        } else if (lower == "text") {
            ScanTextFile(path);
        }
    }
    return layouts;
}

bool hxLocalization::ScanLayoutFile(std::string_view path)
{
    TiXmlDocument document;
    if (!Glim::LoadXmlDocument(document, path))
        return false;
    const TiXmlElement* root = document.RootElement();
    // XML files with another root are not layouts; they add no text and do not count.
    if (root == nullptr || root->ValueStr() != "WidgetLayout")
        return false;

    // The screen folder: the first folder after "screen\".
    std::string section;
    const std::string lower = LowerStoreName(path);
    if (const size_t screen = lower.find("screen\\"); screen != std::string::npos) {
        // Seven is the length of "screen\". For "screen\kitchen\layout.xml" the name runs from 7
        // to the next "\", giving the section "kitchen_layout". A path without "screen\" leaves
        // the section empty.
        const size_t start = screen + 7;
        section = lower.substr(start, lower.find('\\', start) - start) + "_layout";
    }
    for (const TiXmlElement* widget = root->FirstChildElement("Widget"); widget != nullptr;
         widget = widget->NextSiblingElement("Widget")) {
        const TiXmlElement* textElement = widget->FirstChildElement("Text");
        const char* value = textElement != nullptr ? textElement->Attribute("value") : nullptr;
        // The layout's text is UTF-8, while keys are held in code page 0, so it is converted
        // before AddEntry compares it.
        if (value != nullptr)
            AddEntry(hxWideToCodePage(hxUtf8ToWide(value), 0), section, {});
    }
    return true;
}

bool hxLocalization::ScanTextFile(std::string_view path)
{
    const std::optional<std::vector<uint8_t>> bytes = Platform::ReadWholeFile(Platform::NativePath(path));
    if (!bytes)
        return false;

    // The folders between "screen\" and the file, joined by underscores.
    const std::string lower = LowerStoreName(path);
    // For "screen\intro1\trailer\text" `start` is 7 and the last "\" is at 21, so the folders are
    // "intro1\trailer" and the section "trailer_intro1_trailer". For "screen\text" the last "\"
    // lies before `start`, the folders are empty and the section is just "trailer_".
    const size_t screen = lower.find("screen\\");
    const size_t start = screen == std::string::npos ? 0 : screen + 7;
    const size_t fileStart = lower.rfind('\\');
    std::string folders =
        fileStart == std::string::npos || fileStart < start ? std::string() : lower.substr(start, fileStart - start);
    std::replace(folders.begin(), folders.end(), '\\', '_');
    ScanTextLines(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                  "trailer_" + folders);
    return true;
}

void hxLocalization::ScanTextLines(std::string_view text, std::string_view section)
{
    // Lines keep their line feed; of each group of four only the second counts.
    size_t lineNumber = 0;
    for (size_t at = 0; at < text.size(); ++lineNumber) {
        const size_t feed = text.find('\n', at);
        const size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        if (lineNumber % 4 == 1) {
            std::string line(text.substr(at, end - at));
            // The rightmost line break goes; a carriage return before a line
            // feed stays, and AddEntry trims it as a blank.
            if (const size_t last = line.find_last_of("\r\n"); last != std::string::npos)
                line.erase(last, 1);
            if (!line.empty())
                AddEntry(line, section, {});
        }
        // `end` lies past the line feed or at the end of the text, so the loop always advances and
        // a last line without a feed is still read.
        at = end;
    }
}
