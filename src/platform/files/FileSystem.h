#pragma once

// Files and folders. The rest of the program names files with '\' (or '/')
// between folders and in any letter case; this module is the only place that
// turns such names into Linux paths.
//
// A path or name holding a NUL byte is refused by every function here (an
// empty result, nullopt, null or false): as a C string it would name a
// shorter path than the one checked.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// File times are 100-nanosecond units since 1 January 1601 (UTC).
using FileTime = uint64_t;

FileTime FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);
int64_t UnixSecondsFromFileTime(FileTime time);

// Whole seconds since 1601, low 32 bits: the stamp the file store compares.
inline uint32_t FileTimeSeconds32(FileTime time)
{
    return static_cast<uint32_t>(time / 10000000u);
}

// A program path ('\' or '/' between folders) as a Linux path: every '\'
// becomes '/'. Letter case is left alone.
std::string NativePath(std::string_view path);

// Resolves a relative name below a root folder. Each component that exists
// is matched without regard to case (an exact match is preferred); the
// components from the first missing one on are kept as given, so the result
// can name a file about to be created. Refuses (nullopt) an absolute name, a
// drive-letter name, any "." or ".." component and a NUL byte, so no name
// climbs out of the root. The guarantee is on names only: a symbolic link
// below the root is followed wherever it points, since packagers link data
// folders on purpose.
std::optional<std::string> ResolveBelow(std::string_view root, std::string_view name);

// True for a name that contains a NUL byte.
bool HasNulByte(std::string_view text);

// Where a file or folder lives on disk; equal for every path (link or not)
// that reaches it.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
    auto operator<=>(const FileIdentity&) const = default;
};

struct FileInfo {
    bool isFolder = false;
    bool isLink = false;   // the name itself is a symbolic link
    bool isSpecial = false;   // neither a regular file nor a folder: a pipe, socket or device
    uint64_t size = 0;
    FileTime lastWrite = 0;
    FileIdentity identity;   // of the target, for a link that has one
};

// Facts about a path without following a final symbolic link (a link that
// points at a file or folder reports isLink and the target's kind, size and
// identity).
std::optional<FileInfo> GetFileInfo(std::string_view path);

struct FolderEntry {
    std::string name;
    bool isFolder = false;
    bool isLink = false;
    uint64_t size = 0;
    FileTime lastWrite = 0;
    FileIdentity identity;   // as in FileInfo
};

// The entries of a folder, sorted by name in unsigned byte order, without "."
// and "..". nullopt when the folder cannot be listed; LastListFailure then
// says why.
std::optional<std::vector<FolderEntry>> ListFolder(std::string_view path);
// Why the calling thread's last ListFolder failed, in the system's words
// ("Permission denied"); empty after a success.
std::string LastListFailure();
// Whether the calling thread's last ListFolder failed because no folder is
// there by that name.
bool LastListMissedTheFolder();

// What a path is good for, to the user the program runs as; links are
// followed. Only looks (stat, lstat, readlink): nothing is opened, made or
// changed, so a pipe there never blocks it.
enum class PathUse {
    EnterFolder,   // a folder passed through on the way to others
    ListFolder,    // a folder whose files are listed and read
    ReadFile,      // a regular file to read
};

enum class PathState {
    Missing,       // nothing there
    Usable,
    WrongKind,     // a file where a folder should be, a folder where a file should be
    Special,       // a pipe, socket or device (itself or a link's target) where a file or folder should be
    BrokenLink,    // a link, at the end or on the way, whose target is not there (a disk not mounted)
    Shut,          // of the right kind, but its mode or owner keeps the user out
    Unreachable,   // a folder above will not let the user look
    LinkLoop,      // a link that leads round in a loop
};

struct PathCheck {
    PathState state = PathState::Missing;
    // What stands there belongs to the user; false when it cannot be told.
    bool ownedByUser = false;
    // The system's words for what is wrong; empty for Missing and Usable.
    std::string reason;
    // WrongKind and Special: what stands there ("a named pipe", "a device",
    // "a socket", "a file", "a folder").
    std::string what;
    // BrokenLink: the link whose target is missing, the path itself or a
    // folder on its way. WrongKind and Special: the path, when it is a link.
    std::string link;
    // The link's target as the link names it (relative ones joined to the
    // link's folder); for a BrokenLink the end of a chain of links, which
    // is not there.
    std::string target;
};

PathCheck CheckPath(std::string_view path, PathUse use);

enum class OpenMode {
    Read,        // existing file, reading
    ReadWrite,   // existing file, reading and writing
    Create,      // created or truncated, writing (and reading)
};

// An open file. ReadAt and WriteAt use pread/pwrite and touch no shared
// position, so several threads may read one File at once. Read, Write, Seek
// and Tell use the file's own position and belong to one thread.
class File {
public:
    // Only a regular file opens (a link to one too); a folder, pipe, socket
    // or device gives null, and opening one never waits (a pipe without a
    // writer would block a plain open for ever).
    // Null on failure; LastOpenFailure then says why.
    static std::unique_ptr<File> Open(std::string_view path, OpenMode mode);
    ~File();

    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Bytes delivered; fewer than asked at the end of the file or on error.
    size_t ReadAt(uint64_t offset, void* buffer, size_t count) const;
    [[nodiscard]] bool WriteAt(uint64_t offset, const void* buffer, size_t count);

    size_t Read(void* buffer, size_t count);
    [[nodiscard]] bool Write(const void* buffer, size_t count);
    void Seek(uint64_t position) { m_position = position; }
    uint64_t Tell() const { return m_position; }

    uint64_t Size() const;
    FileTime LastWriteTime() const;
    [[nodiscard]] bool Flush();

private:
    friend class AtomicFile;
    explicit File(int descriptor) : m_descriptor(descriptor) {}
    int m_descriptor;
    uint64_t m_position = 0;
};

// Why the calling thread's last File::Open failed, in the system's words
// ("Permission denied", "Not a regular file"); empty after a success.
std::string LastOpenFailure();
// Whether the calling thread's last File::Open failed because nothing is
// there by that name (no file, or a folder on its way missing), as opposed
// to something there that would not open.
bool LastOpenMissedTheFile();

// Whole-file helpers.
std::optional<std::vector<uint8_t>> ReadWholeFile(std::string_view path);

// Writes a file so that it is never half written: the bytes go to a temporary
// file in the same folder, which is flushed and renamed over the target.
// False (and the target untouched) on any failure.
[[nodiscard]] bool WriteFileAtomically(std::string_view path, std::span<const uint8_t> bytes);

// Whether AtomicFile::Commit flushes a file and its folder to the disk
// before and after the rename (it does unless told otherwise). A tool that
// writes thousands of files it can make again turns it off for its run; the
// rename still puts each file in place whole. Returns the setting before.
bool SetDurableWrites(bool durable);

// True for the name (without its folder) of a temporary file that AtomicFile
// makes beside a target: "<target>.tmp<process>_<number>".
bool IsTemporaryFileName(std::string_view name);

// A file built piece by piece and put in place whole: writes go to a
// temporary file beside the target; Commit flushes it and renames it over the
// target. Destroyed without a successful Commit, it removes the temporary.
//
// A process killed while writing leaves its temporary behind. The writer
// holds a lock on its temporary from creation to rename, and Create first
// removes every temporary of the same target that no live writer holds, so
// at most one temporary per target ever remains, and the next save of that
// target removes it. Several writers of one target, in one process or many,
// do not disturb each other's temporaries.
class AtomicFile {
public:
    static std::unique_ptr<AtomicFile> Create(std::string_view path);
    ~AtomicFile();

    File& GetFile() { return *m_file; }
    [[nodiscard]] bool Write(const void* buffer, size_t count);
    [[nodiscard]] bool Commit();

private:
    AtomicFile(std::string target, std::string temporary, std::unique_ptr<File> file);
    std::string m_target;
    std::string m_temporary;
    std::unique_ptr<File> m_file;
    bool m_failed = false;
    bool m_committed = false;
};

// Each returns true on success; they never follow a final symbolic link
// except where a path names a folder to create in.
bool RemoveFile(std::string_view path);
bool RemoveFolder(std::string_view path);          // an empty folder
bool MakeFolder(std::string_view path);            // true when it exists afterwards
bool RenameFile(std::string_view from, std::string_view to);   // replaces `to`
// Puts the bytes of the regular file `from` at `to` (replacing it) and leaves
// `from` as it is: a second name for the same file where the file system
// allows, else a copy written atomically. False, and `to` untouched, when
// neither works.
bool KeepCopy(std::string_view from, std::string_view to);
bool SetLastWriteTime(std::string_view path, FileTime time);

} // namespace Platform
