#pragma once

// The file layer every data file is read through: the entries of the group
// packs (".grp") lying in the program folder and every loose file below it,
// in one table sorted by upper-case name. A name is relative to the program
// folder, '\' between folders, in any letter case; where a name exists more
// than once the copy with the later time stamp wins.
//
// Threads: Init, Shutdown, RegisterFile, DeleteFile and RenameFile belong to
// the main thread and must not run while another thread uses the store.
// FindEntry, Open, Read, Seek, Tell, Size, ReadLine, Close, LoadIntoMemory,
// PreloadMatching and ListMatching may run on several threads at once (the main menu's preload
// thread reads beside the main thread); a Handle belongs to one thread.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {
class File;
}

namespace Glim::GroupFileStore {

// Longest name (and base folder) the store accepts, in bytes.
constexpr size_t kMaxNameLength = 511;
constexpr size_t kSoundHeaderSize = 44;
using SoundHeader = std::array<uint8_t, kSoundHeaderSize>;

struct Entry {
    std::string name;            // upper case, '\' between folders
    uint32_t startOffset = 0;    // inside the pack; 0 for a loose file
    uint32_t size = 0;
    uint32_t timeStamp = 0;      // whole seconds since 1601, low 32 bits
    SoundHeader soundHeader{};   // WAV header of ".WAV"/".OGG" entries, else zeros
    uint8_t packNumber = 0;      // 1-based pack, 0 for a loose file
    bool deleted = false;        // hidden from lookups
    int32_t openCount = 0;       // open handles on a loose entry
    std::shared_ptr<Platform::File> sharedHandle;                   // loose file, while open
    std::shared_ptr<const std::vector<uint8_t>> memoryCopy;         // whole file, when preloaded
};

struct GroupFile {
    std::string path;   // full path of the pack
    // One descriptor shared by every thread (reads use pread); opened at
    // first use under the store's lock, which also guards every access.
    mutable std::shared_ptr<Platform::File> file;
    // Why Init left the pack out of the table (it is no pack or a damaged
    // one; for an unreadable pack the system's reason); empty for a pack
    // whose files are in the table.
    std::string skipped;
    // The pack could not be opened for reading at all (no permission, a
    // dangling link, a pipe): `skipped` holds the system's reason.
    bool unreadable = false;
};

// An open file. Opaque; made by Open and closed when the pointer goes. It
// keeps what it reads from (the loose file, the pack or the memory copy), so
// no later change of the table, not even Init, disturbs it.
struct Handle;
struct HandleCloser {
    void operator()(Handle* handle) const;
};
using HandlePtr = std::unique_ptr<Handle, HandleCloser>;

struct FolderSearch {
    std::string found;     // the sub-folder found last
    std::string pattern;   // folder and mask joined by '\', set before FindFirstFolder
    int index = 0;         // table index where the last folder was found
};

// Which names are one file: the rule by which every cache of data files by
// name keys (documents, layout sets, animations, pictures, fonts, sounds),
// so that two spellings of one file never make two copies. ASCII letter
// case and the way a separator leans do not count; every other byte does.
// (FindEntry itself finds names in any letter case but with '\' only.)
constexpr char FoldNameChar(char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    return c == '/' ? '\\' : c;
}
// A name in the store's own form: upper case, '\' between folders.
std::string NameKey(std::string_view name);
bool SameName(std::string_view a, std::string_view b);
// Orders names by their store form. Transparent: a map keyed by it is
// searched with any spelling and keeps the spelling its entry was made with.
struct NameKeyLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// Asked by a long walk whether to give up (the program is ending).
using StopTest = std::function<bool()>;

// Builds the table from the packs and the loose files of the base folder.
// May be called again; it rebuilds everything. Links to folders are followed,
// each folder on disk walked once; the temporaries of unfinished saves
// (Platform::IsTemporaryFileName) are no entries. `stop`, when given, is
// asked before each pack, each block of a pack's directory, folder,
// file-name message and sound header the walk reads: once it says so, the walk ends, the store is left as
// Shutdown leaves it, the sound list is not rewritten, and the result is
// false.
bool Init(std::string_view baseFolder, const StopTest& stop = {});
void Shutdown();
bool IsInitialised();
const std::string& GetBaseFolder();   // ends in '\'

// A name given as a full path that begins with the base folder, reduced to
// the store's relative form; other names are returned unchanged.
std::string RelativeName(std::string_view name);

int FindEntry(std::string_view name);   // -1 when absent
int GetEntryCount();
// Null outside the table. Main thread; the pointer is valid until the table
// next changes (Init, RegisterFile, DeleteFile, RenameFile).
const Entry* GetEntry(int index);

HandlePtr Open(std::string_view name);  // null when absent or unreadable
size_t Read(void* buffer, Handle* handle, size_t count);
uint32_t Seek(Handle* handle, int64_t offset, int origin);   // 0 start, 1 current, 2 end
uint32_t Tell(const Handle* handle);
uint32_t Size(const Handle* handle);
// One text line, at most 511 bytes kept; empty at the end of the file.
std::string ReadLine(Handle* handle);
void LoadIntoMemory(Handle* handle);

// The whole file, or nullopt when the store cannot open it.
std::optional<std::vector<uint8_t>> ReadAll(std::string_view name);

// Why a file the program needs cannot be used, in the words a message
// gives it after the file's name: "is missing" (nothing of that name),
// "cannot be read (<the system's reason>)" (a file the system will not
// open, a folder in its place, or a folder on its way that cannot be
// listed, so nothing below it was seen), "is empty" (no bytes), else "is damaged"
// (its bytes are not what they should be). Main thread.
std::string FaultOf(std::string_view name);
// A name as the data spells it, '\' between folders: the letter case of the
// loose file on disk, or of the folders of it that are there; as given
// where the disk has nothing of it (a packed or a missing file).
std::string SpelledName(std::string_view name);

// Copies one file of the store byte for byte to a disk file (a path of the
// system, '\' or '/' between folders), replacing it whole. Nothing happens
// when the file is missing or cannot be read completely, or when the target
// cannot be written; a failed copy leaves no partial file behind.
void ExtractToFile(std::string_view name, std::string_view path);

// `stop`, when given, is checked before each file: set, the walk ends.
void PreloadMatching(std::string_view text, const std::atomic<bool>* stop = nullptr);
// The names of the entries whose upper-case name holds both texts (compared
// upper-cased), in table order, copied under the store's lock: a thread
// other than the main one asks this instead of walking GetEntry.
std::vector<std::string> ListMatching(std::string_view text, std::string_view alsoText);
int RegisterFile(std::string_view name);   // 0 when the file cannot be opened
void DeleteFile(std::string_view name);
// Moves the file on disk (replacing a file of the new name) and then in the
// table. False, with a trace line and the table as it was, when the store
// has no such file, the new name is invalid or the move fails (a file only
// inside a pack cannot move); also false when the moved file cannot be read
// under its new name.
[[nodiscard]] bool RenameFile(std::string_view newName, std::string_view oldName);

bool FindFirstFolder(FolderSearch& search);
bool FindNextFolder(FolderSearch& search);

int GetGroupCount();
const GroupFile* GetGroup(int number);             // 0-based; valid until the next Init
Platform::File* GetGroupHandle(const GroupFile& group);
size_t ReadAt(uint64_t offset, const Platform::File* file, void* buffer, size_t count);

} // namespace Glim::GroupFileStore
