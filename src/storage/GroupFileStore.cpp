#include "storage/GroupFileStore.h"

#include "platform/files/FileSystem.h"
#include "platform/window/MessageBox.h"
#include "storage/Common.h"
#include "storage/GroupPack.h"
#include "storage/StringUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

namespace Glim::GroupFileStore {

std::string NameKey(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        c = FoldNameChar(c);
    return key;
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldNameChar(x) == FoldNameChar(y); });
}

bool NameKeyLess::operator()(std::string_view a, std::string_view b) const
{
    // Bytes compare unsigned, as the table sorts its names.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldNameChar(x)) < static_cast<unsigned char>(FoldNameChar(y));
    });
}

struct Handle {
    // Exactly one source is set at Open: the entry's memory copy, or the file
    // (the loose file's shared descriptor, or the pack's).
    std::shared_ptr<Platform::File> file;
    std::shared_ptr<const std::vector<uint8_t>> entryCopy;
    std::unique_ptr<std::vector<uint8_t>> ownCopy;   // LoadIntoMemory
    uint64_t startOffset = 0;
    uint32_t size = 0;
    uint32_t position = 0;
    int entryIndex = -1;
    bool countedOpen = false;   // holds one of the loose entry's open counts
};

namespace {

constexpr size_t kLineLength = 511;
constexpr int kMaxPacks = 255;   // pack numbers are 8-bit
constexpr std::string_view kSoundListName = "cache\\sndlist.dat";

struct ScanRecord {
    std::string name;   // relative to the base folder, as found
    uint32_t startOffset = 0;
    uint32_t size = 0;
    uint32_t timeStamp = 0;
    uint8_t packNumber = 0;
};

// Process-wide state. The lock guards the fields that threads other than the
// main one may change: GroupFile::file, and an entry's sharedHandle,
// openCount and memoryCopy. Everything else changes only on the main thread
// while no other thread uses the store.
struct Store {
    std::mutex lock;
    bool initialised = false;
    std::string baseFolder;
    std::vector<Entry> entries;
    size_t sortedCount = 0;
    std::vector<std::unique_ptr<GroupFile>> groups;
};

Store& TheStore()
{
    // Never destroyed, so handles closed during static destruction still
    // find a live lock.
    static Store* store = new Store;
    return *store;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && CompareNoCase(text.substr(text.size() - suffix.size()), suffix) == 0;
}

bool IsSoundName(std::string_view upperName)
{
    return upperName.find(".WAV") != std::string_view::npos || upperName.find(".OGG") != std::string_view::npos;
}

bool Stopped(const StopTest& stop)
{
    return stop && stop();
}

bool HasNonAsciiByte(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
}

std::optional<std::string> DiskPath(const Store& store, std::string_view name)
{
    return Platform::ResolveBelow(store.baseFolder, name);
}

std::shared_ptr<Platform::File> OpenForReading(const Store& store, std::string_view name)
{
    auto path = DiskPath(store, name);
    if (!path)
        return nullptr;
    return Platform::File::Open(*path, Platform::OpenMode::Read);
}

// Caller holds the lock.
std::shared_ptr<Platform::File> GroupFileLocked(const GroupFile& group)
{
    if (!group.file)
        group.file = Platform::File::Open(group.path, Platform::OpenMode::Read);
    return group.file;
}

// False when `stop` ended the scan.
bool ScanPacks(Store& store, std::vector<ScanRecord>& scan, const StopTest& stop)
{
    auto listing = Platform::ListFolder(store.baseFolder);
    if (!listing)
        return true;
    for (const Platform::FolderEntry& item : *listing) {
        if (item.isFolder || !EndsWithNoCase(item.name, ".grp"))
            continue;
        if (Stopped(stop))
            return false;
        std::string path = store.baseFolder + item.name;
        const std::string shown = ShownPath(path);
        if (store.groups.size() >= kMaxPacks) {
            NoticePrintf("GroupFileStore: too many packs, %s skipped\n", shown.c_str());
            continue;
        }
        // The record comes first so that pack numbers stay in step even when
        // a pack cannot be read.
        store.groups.push_back(std::make_unique<GroupFile>(GroupFile { path, nullptr, {}, false }));
        auto packNumber = static_cast<uint8_t>(store.groups.size());
        std::shared_ptr<Platform::File> file = Platform::File::Open(path, Platform::OpenMode::Read);
        if (!file) {
            store.groups.back()->skipped = Platform::LastOpenFailure();
            store.groups.back()->unreadable = true;
            NoticePrintf("GroupFileStore: pack %s cannot be read: %s\n", shown.c_str(),
                store.groups.back()->skipped.c_str());
            continue;
        }
        // A file named as a pack that is none (empty, or another file's
        // bytes) is told as well: a pack cut to nothing by a full disk or a
        // broken download is one.
        GroupDirectory directory = ReadGroupDirectory(*file, stop);
        if (directory.status == PackStatus::Stopped)
            return false;
        if (directory.status != PackStatus::Ok) {
            store.groups.back()->skipped = directory.error;
            NoticePrintf("GroupFileStore: pack %s is damaged and skipped: %s\n", shown.c_str(), directory.error.c_str());
            continue;
        }
        store.groups.back()->file = std::move(file);
        for (DirectoryRecord& record : directory.records)
            scan.push_back({ std::move(record.name), record.offset, record.size, record.timeStamp, packNumber });
    }
    return true;
}

// A link to a folder met during the walk, followed once the real folders
// are known.
struct FolderLink {
    std::string folder;   // relative, ends in '\'
    Platform::FileIdentity target;
};

// `folder` is relative to the base folder and ends in '\' (empty for the base
// folder itself). Real sub-folders are walked at once; links to folders are
// collected in `links` for ScanLooseFiles. False when `stop` ended the walk.
bool ScanLooseFolder(const Store& store, const std::string& folder, std::vector<ScanRecord>& scan,
    std::set<Platform::FileIdentity>& walked, std::vector<FolderLink>& links, const StopTest& stop)
{
    if (Stopped(stop))
        return false;
    auto listing = Platform::ListFolder(store.baseFolder + folder);
    if (!listing)
        return true;
    for (const Platform::FolderEntry& item : *listing) {
        // A '\' inside a Linux file name would read as a folder separator.
        if (item.name.find('\\') != std::string::npos) {
            DebugPrintf("GroupFileStore: %s%s%s skipped: its name holds a '\\'\n", store.baseFolder.c_str(),
                folder.c_str(), item.name.c_str());
            continue;
        }
        if (item.isFolder) {
            if (item.name.front() == '.')
                continue;
            if (item.isLink)
                links.push_back({ folder + item.name + "\\", item.identity });
            else if (walked.insert(item.identity).second &&
                     !ScanLooseFolder(store, folder + item.name + "\\", scan, walked, links, stop))
                return false;
            continue;
        }
        // What a save killed mid-write left behind is no data file.
        if (Platform::IsTemporaryFileName(item.name))
            continue;
        if (HasNonAsciiByte(item.name)) {
            if (Stopped(stop))
                return false;
            const std::string shown = ShownPath(store.baseFolder + folder + item.name);
            Platform::ShowMessageBox(nullptr,
                FormatString("Incorrect filename <%s>! Please, remove this file, it contains non-english "
                             "symbols and may cause the problems",
                    shown.c_str()),
                "Error", Platform::MB_OK);
        }
        scan.push_back({ folder + item.name, 0, static_cast<uint32_t>(item.size),
            Platform::FileTimeSeconds32(item.lastWrite), 0 });
    }
    return true;
}

// Every loose file below the base folder. Links to folders are followed
// (packagers link data folders on purpose), but each folder on disk is walked
// once: first every real folder under its own name, then the folders that
// links lead to and that were not walked yet, under the link's name. So a
// link loop, or a link back into the tree, adds nothing and cannot make the
// walk go on for ever. False when `stop` ended the walk.
bool ScanLooseFiles(const Store& store, std::vector<ScanRecord>& scan, const StopTest& stop)
{
    std::set<Platform::FileIdentity> walked;
    if (auto root = Platform::GetFileInfo(store.baseFolder))
        walked.insert(root->identity);
    std::vector<FolderLink> links;
    if (!ScanLooseFolder(store, {}, scan, walked, links, stop))
        return false;
    // Walking a linked folder may find further links; they join the queue.
    for (size_t i = 0; i < links.size(); ++i) {
        if (!walked.insert(links[i].target).second)
            continue;
        const std::string folder = links[i].folder;
        if (!ScanLooseFolder(store, folder, scan, walked, links, stop))
            return false;
    }
    return true;
}

SoundHeader CaptureEntrySoundHeader(const Store& store, const Entry& entry)
{
    if (entry.packNumber != 0) {
        const GroupFile& group = *store.groups[entry.packNumber - 1];
        if (!group.file)
            return {};
        return CaptureSoundHeader(*group.file, entry.startOffset, entry.size);
    }
    auto file = OpenForReading(store, entry.name);
    if (!file)
        return {};
    return CaptureSoundHeader(*file, 0, entry.size);
}

// Gives every sound entry its header from the cache, capturing the headers of
// new or changed sounds from their files and rewriting the cache when
// anything changed. Runs on the de-duplicated table, so a sound present twice
// (loose and packed) cannot make the cache change at every start. False, and
// the cache left as it was, when `stop` ended the captures.
bool UpdateSoundHeaders(Store& store, const StopTest& stop)
{
    auto cachePath = DiskPath(store, kSoundListName);
    std::vector<SoundListRecord> records;
    bool changed = false;
    if (cachePath) {
        if (auto bytes = Platform::ReadWholeFile(*cachePath)) {
            SoundList list = ParseSoundList(*bytes);
            if (list.ok) {
                records = std::move(list.records);
            } else {
                DebugPrintf("GroupFileStore: %s is damaged and rebuilt: %s\n", cachePath->c_str(), list.error.c_str());
                changed = true;
            }
        }
    }

    std::vector<SoundListRecord> added;
    for (Entry& entry : store.entries) {
        if (!IsSoundName(entry.name))
            continue;
        auto found = std::lower_bound(records.begin(), records.end(), entry.name,
            [](const SoundListRecord& record, const std::string& name) { return record.name.compare(name) < 0; });
        if (found != records.end() && found->name == entry.name && found->timeStamp == entry.timeStamp) {
            entry.soundHeader = found->header;
            continue;
        }
        if (Stopped(stop))
            return false;
        entry.soundHeader = CaptureEntrySoundHeader(store, entry);
        changed = true;
        if (found != records.end() && found->name == entry.name) {
            found->header = entry.soundHeader;
            found->timeStamp = entry.timeStamp;
        } else {
            added.push_back({ entry.soundHeader, entry.name, entry.timeStamp });
        }
    }

    if (!changed || !cachePath)
        return true;
    records.insert(records.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    // A missing "cache" folder only costs the captures at the next start.
    (void)Platform::WriteFileAtomically(*cachePath, SerializeSoundList(std::move(records)));
    return true;
}

std::string AsUpperKey(std::string_view name)
{
    return StringToUpper(name);
}

HandlePtr OpenIndex(Store& store, int index)
{
    auto handle = std::make_unique<Handle>();
    std::lock_guard guard(store.lock);
    Entry& entry = store.entries[static_cast<size_t>(index)];
    handle->startOffset = entry.startOffset;
    handle->size = entry.size;
    handle->entryIndex = index;
    if (entry.memoryCopy) {
        handle->entryCopy = entry.memoryCopy;
    } else if (entry.packNumber != 0) {
        handle->file = GroupFileLocked(*store.groups[entry.packNumber - 1]);
        if (!handle->file)
            return nullptr;
    } else {
        if (!entry.sharedHandle) {
            entry.sharedHandle = OpenForReading(store, entry.name);
            entry.openCount = 0;
            if (!entry.sharedHandle)
                return nullptr;
        }
        ++entry.openCount;
        handle->file = entry.sharedHandle;
        handle->countedOpen = true;
    }
    return HandlePtr(handle.release());
}

// Resets what an entry holds of its old file; the caller holds the lock.
void ForgetFile(Entry& entry)
{
    entry.sharedHandle.reset();
    entry.openCount = 0;
    entry.memoryCopy.reset();
}

struct FolderPattern {
    std::string_view prefix;   // up to and including the last '\'
    std::string_view mask;
};

FolderPattern SplitFolderPattern(std::string_view pattern)
{
    size_t separator = pattern.rfind('\\');
    if (separator == std::string_view::npos)
        return { {}, pattern };
    return { pattern.substr(0, separator + 1), pattern.substr(separator + 1) };
}

// The sub-folder of `prefix` that holds the entry, if any.
std::optional<std::string_view> SubFolderOf(const Entry& entry, std::string_view prefix)
{
    if (entry.deleted || entry.name.size() < prefix.size() ||
        CompareNoCase(std::string_view(entry.name).substr(0, prefix.size()), prefix) != 0)
        return std::nullopt;
    std::string_view rest = std::string_view(entry.name).substr(prefix.size());
    size_t separator = rest.find('\\');
    if (separator == std::string_view::npos)
        return std::nullopt;
    return rest.substr(0, separator);
}

} // namespace

void HandleCloser::operator()(Handle* handle) const
{
    if (!handle)
        return;
    if (handle->countedOpen) {
        Store& store = TheStore();
        std::lock_guard guard(store.lock);
        // The entry may have moved or been refreshed since Open; only the one
        // that still shares this descriptor counts it.
        auto owns = [handle](const Entry& entry) { return entry.sharedHandle == handle->file; };
        Entry* entry = nullptr;
        auto index = static_cast<size_t>(handle->entryIndex);
        if (index < store.entries.size() && owns(store.entries[index])) {
            entry = &store.entries[index];
        } else {
            auto found = std::find_if(store.entries.begin(), store.entries.end(), owns);
            if (found != store.entries.end())
                entry = &*found;
        }
        if (entry && --entry->openCount < 1) {
            entry->sharedHandle.reset();
            entry->openCount = 0;
        }
    }
    delete handle;
}

bool Init(std::string_view baseFolder, const StopTest& stop)
{
    Shutdown();
    Store& store = TheStore();
    // An empty folder means the current one, never the root.
    store.baseFolder = baseFolder.empty() ? std::string(".") : std::string(baseFolder);
    if (store.baseFolder.back() == '/')
        store.baseFolder.back() = '\\';
    else if (store.baseFolder.back() != '\\')
        store.baseFolder += '\\';

    std::vector<ScanRecord> scan;
    if (!ScanPacks(store, scan, stop) || !ScanLooseFiles(store, scan, stop)) {
        Shutdown();
        return false;
    }

    std::vector<Entry> entries(scan.size());
    for (size_t i = 0; i < scan.size(); ++i) {
        entries[i].name = AsUpperKey(scan[i].name);
        entries[i].startOffset = scan[i].startOffset;
        entries[i].size = scan[i].size;
        entries[i].timeStamp = scan[i].timeStamp;
        entries[i].packNumber = scan[i].packNumber;
    }
    scan.clear();

    // Name order (unsigned bytes), the newest copy of a name first; the
    // stable sort lets the earlier scanned copy win a tie.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        int byName = a.name.compare(b.name);
        if (byName != 0)
            return byName < 0;
        return a.timeStamp > b.timeStamp;
    });
    entries.erase(std::unique(entries.begin(), entries.end(),
                      [](const Entry& a, const Entry& b) { return a.name == b.name; }),
        entries.end());
    store.entries = std::move(entries);
    store.sortedCount = store.entries.size();

    if (!UpdateSoundHeaders(store, stop)) {
        Shutdown();
        return false;
    }
    store.initialised = true;
    return true;
}

void Shutdown()
{
    Store& store = TheStore();
    std::lock_guard guard(store.lock);
    store.entries.clear();
    store.entries.shrink_to_fit();
    store.groups.clear();
    store.sortedCount = 0;
    store.baseFolder.clear();
    store.initialised = false;
}

bool IsInitialised()
{
    return TheStore().initialised;
}

const std::string& GetBaseFolder()
{
    return TheStore().baseFolder;
}

std::string RelativeName(std::string_view name)
{
    const std::string& base = TheStore().baseFolder;
    if (base.empty() || name.size() < base.size())
        return std::string(name);
    for (size_t i = 0; i < base.size(); ++i) {
        if (FoldNameChar(base[i]) != FoldNameChar(name[i]))
            return std::string(name);
    }
    return std::string(name.substr(base.size()));
}

int FindEntry(std::string_view name)
{
    const Store& store = TheStore();
    if (!store.initialised || name.empty() || name.size() > kMaxNameLength)
        return -1;
    // Lookups are frequent; the length check above bounds the key's buffer.
    char keyBuffer[kMaxNameLength];
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        keyBuffer[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const std::string_view key(keyBuffer, name.size());
    auto sortedEnd = store.entries.begin() + static_cast<ptrdiff_t>(store.sortedCount);
    auto found = std::lower_bound(store.entries.begin(), sortedEnd, key,
        [](const Entry& entry, std::string_view wanted) { return entry.name.compare(wanted) < 0; });
    if (found != sortedEnd && found->name == key && !found->deleted)
        return static_cast<int>(found - store.entries.begin());
    for (size_t i = store.sortedCount; i < store.entries.size(); ++i) {
        if (!store.entries[i].deleted && store.entries[i].name == key)
            return static_cast<int>(i);
    }
    return -1;
}

int GetEntryCount()
{
    return static_cast<int>(TheStore().entries.size());
}

const Entry* GetEntry(int index)
{
    const Store& store = TheStore();
    if (index < 0 || static_cast<size_t>(index) >= store.entries.size())
        return nullptr;
    return &store.entries[static_cast<size_t>(index)];
}

HandlePtr Open(std::string_view name)
{
    int index = FindEntry(name);
    if (index < 0)
        return nullptr;
    return OpenIndex(TheStore(), index);
}

size_t Read(void* buffer, Handle* handle, size_t count)
{
    if (!handle || !buffer)
        return 0;
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(count, handle->size - handle->position));
    if (wanted == 0)
        return 0;
    size_t delivered = 0;
    const std::vector<uint8_t>* copy = handle->ownCopy ? handle->ownCopy.get() : handle->entryCopy.get();
    if (copy) {
        if (handle->position < copy->size()) {
            delivered = std::min<size_t>(wanted, copy->size() - handle->position);
            std::memcpy(buffer, copy->data() + handle->position, delivered);
        }
    } else if (handle->file) {
        delivered = handle->file->ReadAt(handle->startOffset + handle->position, buffer, wanted);
    }
    handle->position += static_cast<uint32_t>(delivered);
    return delivered;
}

uint32_t Seek(Handle* handle, int64_t offset, int origin)
{
    if (!handle)
        return 0;
    int64_t from = 0;
    switch (origin) {
    case 0:
        from = 0;
        break;
    case 1:
        from = handle->position;
        break;
    case 2:
        from = handle->size;
        break;
    default:
        // An unknown origin leaves the position alone.
        return handle->position;
    }
    // Positions fit in 32 bits, so clamping the offset first avoids overflow
    // without changing the result.
    constexpr int64_t kReach = int64_t { 1 } << 33;
    int64_t target = from + std::clamp<int64_t>(offset, -kReach, kReach);
    handle->position = static_cast<uint32_t>(std::clamp<int64_t>(target, 0, handle->size));
    return handle->position;
}

uint32_t Tell(const Handle* handle)
{
    return handle ? handle->position : 0;
}

uint32_t Size(const Handle* handle)
{
    return handle ? handle->size : 0;
}

std::string ReadLine(Handle* handle)
{
    if (!handle)
        return {};
    const uint64_t start = handle->position;
    // Read on the stack and return a copy of the line alone: a caller that
    // keeps lines must not hold a full buffer for each.
    char buffer[kLineLength];
    const size_t got = Read(buffer, handle, sizeof buffer);
    const void* newline = std::memchr(buffer, '\n', got);
    size_t kept = newline ? static_cast<size_t>(static_cast<const char*>(newline) - buffer) : got;
    uint64_t lineLength = kept;   // bytes before the '\n', or all of them
    while (kept > 0 && buffer[kept - 1] == '\r')
        --kept;
    std::string line(buffer, kept);
    if (!newline && got == kLineLength) {
        // The rest of a long line is skipped, not returned.
        for (;;) {
            size_t more = Read(buffer, handle, sizeof buffer);
            if (more == 0)
                break;
            const void* end = std::memchr(buffer, '\n', more);
            if (end) {
                lineLength += static_cast<size_t>(static_cast<const char*>(end) - buffer);
                break;
            }
            lineLength += more;
        }
    }
    handle->position = static_cast<uint32_t>(std::min<uint64_t>(start + lineLength + 1, handle->size));
    return line;
}

void LoadIntoMemory(Handle* handle)
{
    if (!handle || handle->ownCopy || handle->entryCopy || !handle->file)
        return;
    auto copy = std::make_unique<std::vector<uint8_t>>(handle->size);
    // Only a complete copy is kept; after a short read the file still serves.
    if (handle->file->ReadAt(handle->startOffset, copy->data(), copy->size()) == copy->size())
        handle->ownCopy = std::move(copy);
}

std::optional<std::vector<uint8_t>> ReadAll(std::string_view name)
{
    HandlePtr handle = Open(name);
    if (!handle)
        return std::nullopt;
    std::vector<uint8_t> bytes(Size(handle.get()));
    bytes.resize(Read(bytes.data(), handle.get(), bytes.size()));
    return bytes;
}

namespace {

// Why a folder on the way to `path` (from the store's base folder down to
// the file's own) could not be listed, for the first that cannot; the walk
// never saw what lies below it. Empty when every one that is there lists.
std::string UnlistedFolderOnTheWay(const Store& store, const std::string& path)
{
    const std::string root = Platform::NativePath(store.baseFolder);
    if (path.compare(0, root.size(), root) != 0)
        return {};
    for (size_t slash = root.size() - 1; slash != std::string::npos && slash < path.size();
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash + 1);
        const std::optional<Platform::FileInfo> info = Platform::GetFileInfo(folder);
        if (!info || !info->isFolder)
            return {};
        if (!Platform::ListFolder(folder))
            return Platform::LastListFailure();
    }
    return {};
}

} // namespace

std::string FaultOf(std::string_view name)
{
    const Store& store = TheStore();
    if (FindEntry(name) < 0) {
        // A folder in a file's place is no entry of the table.
        const std::optional<std::string> path = DiskPath(store, name);
        const std::optional<Platform::FileInfo> info = path ? Platform::GetFileInfo(*path) : std::nullopt;
        if (info && info->isFolder)
            return std::string("cannot be read (") + std::strerror(EISDIR) + ")";
        // Nothing of the name was found where a folder could not be read.
        if (const std::string reason = path ? UnlistedFolderOnTheWay(store, *path) : std::string(); !reason.empty())
            return "cannot be read (" + reason + ")";
        return "is missing";
    }
    HandlePtr handle = Open(name);
    if (!handle) {
        std::string reason = Platform::LastOpenFailure();
        // A loose file gone since the table was built.
        const std::optional<std::string> path = DiskPath(store, name);
        if (GetEntry(FindEntry(name))->packNumber == 0 && (!path || !Platform::GetFileInfo(*path)))
            return "is missing";
        return "cannot be read (" + (reason.empty() ? std::string("it cannot be opened") : reason) + ")";
    }
    return Size(handle.get()) == 0 ? "is empty" : "is damaged";
}

std::string SpelledName(std::string_view name)
{
    const Store& store = TheStore();
    const std::optional<std::string> path = store.initialised ? DiskPath(store, name) : std::nullopt;
    const std::string root = Platform::NativePath(store.baseFolder);
    if (!path || path->size() < name.size() || path->compare(0, root.size(), root) != 0)
        return std::string(name);
    // The resolved path ends in the name's components, spelled as on disk
    // where they are there; a doubled separator may have shortened it.
    std::string spelled = path->substr(path->size() - name.size());
    for (size_t i = 0; i < spelled.size(); ++i) {
        if (spelled[i] == '/')
            spelled[i] = '\\';
        if (FoldNameChar(spelled[i]) != FoldNameChar(name[i]))
            return std::string(name);
    }
    return spelled;
}

void ExtractToFile(std::string_view name, std::string_view path)
{
    HandlePtr handle = Open(name);
    if (!handle)
        return;
    std::vector<uint8_t> bytes(Size(handle.get()));
    if (Read(bytes.data(), handle.get(), bytes.size()) != bytes.size())
        return;   // a short copy would pass for the whole file
    (void)Platform::WriteFileAtomically(path, bytes);
}

void PreloadMatching(std::string_view text, const std::atomic<bool>* stop)
{
    Store& store = TheStore();
    if (!store.initialised)
        return;
    std::string key = AsUpperKey(text);
    for (size_t i = 0; i < store.entries.size(); ++i) {
        if (stop != nullptr && stop->load(std::memory_order_acquire))
            return;
        const Entry& entry = store.entries[i];
        if (entry.deleted || entry.name.find(key) == std::string::npos)
            continue;
        {
            std::lock_guard guard(store.lock);
            if (entry.memoryCopy)
                continue;
        }
        HandlePtr handle = OpenIndex(store, static_cast<int>(i));
        if (!handle)
            continue;
        auto copy = std::make_shared<std::vector<uint8_t>>(handle->size);
        if (Read(copy->data(), handle.get(), copy->size()) != copy->size())
            continue;
        std::lock_guard guard(store.lock);
        if (!store.entries[i].memoryCopy)
            store.entries[i].memoryCopy = std::move(copy);
    }
}

std::vector<std::string> ListMatching(std::string_view text, std::string_view alsoText)
{
    Store& store = TheStore();
    std::vector<std::string> names;
    if (!store.initialised)
        return names;
    const std::string key = AsUpperKey(text);
    const std::string alsoKey = AsUpperKey(alsoText);
    std::lock_guard guard(store.lock);
    for (const Entry& entry : store.entries) {
        if (!entry.deleted && entry.name.find(key) != std::string::npos &&
            entry.name.find(alsoKey) != std::string::npos)
            names.push_back(entry.name);
    }
    return names;
}

int RegisterFile(std::string_view name)
{
    Store& store = TheStore();
    if (!store.initialised || name.empty() || name.size() > kMaxNameLength || Platform::HasNulByte(name))
        return 0;
    int index = FindEntry(name);
    std::shared_ptr<Platform::File> file = OpenForReading(store, name);
    if (!file)
        return 0;

    std::lock_guard guard(store.lock);
    if (index < 0) {
        store.entries.emplace_back();
        store.entries.back().name = AsUpperKey(name);
        index = static_cast<int>(store.entries.size() - 1);
    }
    Entry& entry = store.entries[static_cast<size_t>(index)];
    ForgetFile(entry);
    entry.packNumber = 0;
    entry.startOffset = 0;
    entry.size = static_cast<uint32_t>(file->Size());
    entry.timeStamp = Platform::FileTimeSeconds32(file->LastWriteTime());
    entry.deleted = false;
    // ".OGG" headers are kept as they were; only WAV files are rewritten at
    // run time.
    if (entry.name.find(".WAV") != std::string::npos)
        entry.soundHeader = CaptureSoundHeader(*file, 0, entry.size);
    return index;
}

namespace {

// Drops an entry from the table as DeleteFile does, the disk aside: an entry
// of the sorted part is hidden, an appended one replaced by the last.
void RemoveFromTable(Store& store, int index)
{
    std::lock_guard guard(store.lock);
    auto position = static_cast<size_t>(index);
    if (position < store.sortedCount) {
        Entry& entry = store.entries[position];
        entry.deleted = true;
        ForgetFile(entry);
    } else {
        if (position + 1 != store.entries.size())
            store.entries[position] = std::move(store.entries.back());
        store.entries.pop_back();
    }
}

} // namespace

void DeleteFile(std::string_view name)
{
    Store& store = TheStore();
    int index = FindEntry(name);
    if (index < 0)
        return;
    // Failure is ignored: deleting a packed file only hides it.
    if (auto path = DiskPath(store, name))
        (void)Platform::RemoveFile(*path);
    RemoveFromTable(store, index);
}

bool RenameFile(std::string_view newName, std::string_view oldName)
{
    Store& store = TheStore();
    const std::string newText(newName);
    const std::string oldText(oldName);
    if (FindEntry(oldName) < 0) {
        DebugPrintf("GroupFileStore: %s can not be renamed: the store has no such file\n", oldText.c_str());
        return false;
    }
    if (newName.empty() || newName.size() > kMaxNameLength || Platform::HasNulByte(newName)) {
        DebugPrintf("GroupFileStore: %s can not be renamed to an invalid name\n", oldText.c_str());
        return false;
    }
    // The store's names ignore case, so a rename within one name changes nothing.
    if (CompareNoCase(newName, oldName) == 0)
        return true;
    // The move replaces a file of the new name at once; until it has
    // succeeded the table stays as it was.
    auto from = DiskPath(store, oldName);
    auto to = DiskPath(store, newName);
    if (!from || !to || !Platform::RenameFile(*from, *to)) {
        DebugPrintf("GroupFileStore: %s can not be renamed to %s; nothing changed\n", oldText.c_str(),
            newText.c_str());
        return false;
    }
    if (int replaced = FindEntry(newName); replaced >= 0)
        RemoveFromTable(store, replaced);
    // Removing may have moved the old entry within the appended part.
    const int index = FindEntry(oldName);
    if (index < 0)
        return RegisterFile(newName) != 0;
    const auto position = static_cast<size_t>(index);
    if (position >= store.sortedCount) {
        store.entries[position].name = AsUpperKey(newName);
        return true;
    }
    RemoveFromTable(store, index);
    if (RegisterFile(newName) == 0) {
        DebugPrintf("GroupFileStore: %s was renamed to %s but can not be read there\n", oldText.c_str(),
            newText.c_str());
        return false;
    }
    return true;
}

bool FindFirstFolder(FolderSearch& search)
{
    const Store& store = TheStore();
    FolderPattern pattern = SplitFolderPattern(search.pattern);
    for (size_t i = 0; i < store.entries.size(); ++i) {
        auto folder = SubFolderOf(store.entries[i], pattern.prefix);
        if (!folder)
            continue;
        search.index = static_cast<int>(i);
        if (WildcardMatch(pattern.mask, *folder)) {
            search.found = std::string(*folder);
            return true;
        }
    }
    search.found.clear();
    return false;
}

bool FindNextFolder(FolderSearch& search)
{
    const Store& store = TheStore();
    FolderPattern pattern = SplitFolderPattern(search.pattern);
    for (size_t i = static_cast<size_t>(std::max(search.index + 1, 0)); i < store.entries.size(); ++i) {
        auto folder = SubFolderOf(store.entries[i], pattern.prefix);
        if (!folder || CompareNoCase(*folder, search.found) == 0 || !WildcardMatch(pattern.mask, *folder))
            continue;
        search.found = std::string(*folder);
        search.index = static_cast<int>(i);
        return true;
    }
    search.index = static_cast<int>(store.entries.size());
    return false;
}

int GetGroupCount()
{
    return static_cast<int>(TheStore().groups.size());
}

const GroupFile* GetGroup(int number)
{
    const Store& store = TheStore();
    if (number < 0 || static_cast<size_t>(number) >= store.groups.size())
        return nullptr;
    return store.groups[static_cast<size_t>(number)].get();
}

Platform::File* GetGroupHandle(const GroupFile& group)
{
    Store& store = TheStore();
    std::lock_guard guard(store.lock);
    return GroupFileLocked(group).get();
}

size_t ReadAt(uint64_t offset, const Platform::File* file, void* buffer, size_t count)
{
    if (!file || !buffer)
        return 0;
    return file->ReadAt(offset, buffer, count);
}

} // namespace Glim::GroupFileStore
