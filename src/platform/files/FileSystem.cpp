/*
 * Gives the platform layer its file operations over POSIX calls: finding, inspecting, listing,
 * reading, writing, replacing and removing. Paths arrive with either slash, are refused if they
 * hold a NUL byte, and pass through NativePath before the system sees them. Failed opens and
 * listings leave their reason in per-thread variables, so it must be read on the same thread
 * before the next such call. AtomicFile writes into a locked temporary beside the target and
 * renames it over the target on Commit. Those locks tell a live temporary from an abandoned one,
 * which the next writer or KeepCopy call for that target removes.
 */
#include "platform/files/FileSystem.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600;

FileTime FileTimeFromStat(const struct stat& info)
{
    return FileTimeFromUnix(info.st_mtim.tv_sec, static_cast<uint32_t>(info.st_mtim.tv_nsec));
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Device and inode together identify a file, since an inode number is unique only within one file
// system. Hard links to one file therefore give equal identities.
FileIdentity IdentityFromStat(const struct stat& info)
{
    return { static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino) };
}

} // namespace

// The system calls take C strings, which end at the first NUL. Without this check a path of "a",
// NUL, "b" would quietly act on "a".
bool HasNulByte(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}

// A FileTime counts steps of 100 nanoseconds from 1601. For 1 second and 500000000 nanoseconds the
// result is 11644473601 * 10000000 + 5000000 = 116444736015000000. Times before 1601 become 0,
// because the sum would be negative before the cast.
FileTime FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds)
{
    if (seconds < -kEpochDifference)
        return 0;
    return static_cast<FileTime>(seconds + kEpochDifference) * 10000000u + nanoseconds / 100u;
}

// Drops the part below a second; SetLastWriteTime recovers it from the remainder. Dividing before
// subtracting rounds towards the past: half a second before 1970 gives -1, with a remainder of
// half a second to add forward.
int64_t UnixSecondsFromFileTime(FileTime time)
{
    return static_cast<int64_t>(time / 10000000u) - kEpochDifference;
}

std::string NativePath(std::string_view path)
{
    std::string result(path);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

// Turns a relative name with either slash into a path under root, matching each part without
// regard to ASCII case where no exact match exists. Absolute names, "." and ".." parts, and names
// with no parts give nullopt. A result does not mean that the file exists.
std::optional<std::string> ResolveBelow(std::string_view root, std::string_view name)
{
    if (name.empty() || IsSeparator(name.front()) || HasNulByte(name) || HasNulByte(root))
        return std::nullopt;
    // A drive prefix such as "C:" would make the name something other than relative to root, so a
    // colon in second place is refused.
    if (name.size() >= 2 && name[1] == ':')
        return std::nullopt;

    std::vector<std::string_view> parts;
    size_t start = 0;
    // The bound includes name.size() so that a trailing separator yields one last empty part,
    // which ends the loop. "a//b/" gives "a" and "b"; the views point into name and are used only
    // during this call.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        std::string_view part = name.substr(start, end - start);
        if (part == "." || part == "..")
            return std::nullopt;
        if (part.empty()) {
            // A doubled or trailing separator names nothing new.
            if (end < name.size()) {
                start = end + 1;
                continue;
            }
            break;
        }
        parts.push_back(part);
        start = end + 1;
    }
    if (parts.empty())
        return std::nullopt;

    std::string path = NativePath(root);
    if (path.empty())
        path = ".";
    bool missing = false;
    for (std::string_view part : parts) {
        if (path.back() != '/')
            path += '/';
        // Once one part is missing, nothing below it can be looked up, so the remaining parts are
        // appended as the caller spelled them. This lets the result serve as the path of a file
        // yet to be created.
        if (!missing) {
            std::string exact = path + std::string(part);
            struct stat info;
            // The exact spelling is tried first: it spares a folder scan and wins over names that
            // differ only in case. lstat lets a link count as present even when its target is
            // gone.
            if (lstat(exact.c_str(), &info) == 0) {
                path = std::move(exact);
                continue;
            }
            std::string found;
            if (DIR* folder = opendir(path.c_str())) {
                // Of several names equal without regard to case, the first in
                // byte order wins, so the choice does not depend on the disk.
                while (dirent* entry = readdir(folder)) {
                    std::string_view candidate = entry->d_name;
                    if (EqualNoCaseAscii(candidate, part) && (found.empty() || candidate < found))
                        found = candidate;
                }
                closedir(folder);
            }
            if (!found.empty()) {
                path += found;
                continue;
            }
            missing = true;
        }
        path += part;
    }
    return path;
}

std::optional<FileInfo> GetFileInfo(std::string_view path)
{
    if (HasNulByte(path))
        return std::nullopt;
    std::string native = NativePath(path);
    struct stat info;
    if (lstat(native.c_str(), &info) != 0)
        return std::nullopt;
    FileInfo result;
    // For a link, size, time and identity describe the target if it can be reached, while isLink
    // still records the link. When it cannot, they describe the link itself.
    if (S_ISLNK(info.st_mode)) {
        result.isLink = true;
        struct stat target;
        if (stat(native.c_str(), &target) == 0)
            info = target;
    }
    result.isFolder = S_ISDIR(info.st_mode);
    // A link whose target is missing is no special file.
    result.isSpecial = !S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode);
    result.size = static_cast<uint64_t>(info.st_size);
    result.lastWrite = FileTimeFromStat(info);
    result.identity = IdentityFromStat(info);
    return result;
}

namespace {

// What a mode stands for, in words.
const char* KindWords(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISREG(mode))
        return "a file";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a device";
}

// What a link names, joined to the link's folder when relative; "" when it
// cannot be read.
std::string LinkTarget(const std::string& link)
{
    std::string target(4096, '\0');
    const ssize_t length = readlink(link.c_str(), target.data(), target.size());
    // readlink cuts off a long target without an error, so a result that fills the buffer may be
    // incomplete and counts as unreadable.
    if (length <= 0 || static_cast<size_t>(length) >= target.size())
        return {};
    target.resize(static_cast<size_t>(length));
    const size_t slash = link.rfind('/');
    // A relative target is relative to the link's own folder, not to the working folder:
    // "/mnt/save" naming "disk/save" gives "/mnt/disk/save".
    if (target.front() != '/' && slash != std::string::npos)
        target = link.substr(0, slash + 1) + target;
    return target;
}

// The end of a chain of links: the first target that is no link itself.
std::string EndOfLinks(const std::string& link)
{
    std::string at = link;
    // The bound on hops ends the walk when links point round in a circle. A missing target also
    // ends it, and is returned, since for a broken chain that is the name worth reporting.
    for (int hop = 0; hop < 40; ++hop) {
        std::string target = LinkTarget(at);
        struct stat info;
        if (target.empty() || lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;
        at = std::move(target);
    }
    return at;
}

// For a path that stat finds missing: the first link on its way, or at its
// end, whose target is missing; "" when a plain name is missing instead.
std::string BrokenLinkOnTheWay(const std::string& path)
{
    // Tries ever longer prefixes: for "/a/b/c" these are "/a", "/a/b" and "/a/b/c". Searching from
    // 1 skips the root slash, and when no slash is left substr takes the whole path, which is the
    // last round.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string prefix = path.substr(0, end);
        struct stat own;
        if (lstat(prefix.c_str(), &own) != 0)
            return {};
        struct stat target;
        if (S_ISLNK(own.st_mode) && stat(prefix.c_str(), &target) != 0 && errno == ENOENT)
            return prefix;
        if (end == std::string::npos)
            return {};
    }
}

} // namespace

// Sorts a path by what stands in the way of the given use. The order matters: existence first,
// then kind, then permission, so that a wrong kind is not reported as a lack of rights. A plain
// missing name returns with the state PathCheck starts with.
PathCheck CheckPath(std::string_view path, PathUse use)
{
    PathCheck check;
    if (HasNulByte(path)) {
        check.state = PathState::Shut;
        check.reason = std::strerror(EINVAL);
        return check;
    }
    std::string native = NativePath(path);
    // A trailing slash would make lstat follow a final link and hide it from the link checks
    // below. The length test keeps "/" itself.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    struct stat info;
    if (stat(native.c_str(), &info) != 0) {
        // Kept at once, because the calls that follow may overwrite errno.
        const int error = errno;
        if (error == ENOENT) {
            // A disk not mounted or a folder moved leaves its link behind:
            // what is missing is elsewhere, and the link must stay.
            const std::string link = BrokenLinkOnTheWay(native);
            if (!link.empty()) {
                struct stat own;
                check.state = PathState::BrokenLink;
                // The owner reported here is that of the broken link, taken with lstat, as there
                // is no target to ask.
                check.ownedByUser = lstat(link.c_str(), &own) == 0 && own.st_uid == geteuid();
                check.reason = std::strerror(ENOENT);
                check.link = link;
                check.target = EndOfLinks(link);
            }
            return check;
        }
        if (error == ENOTDIR)
            return check;
        check.state = error == ELOOP ? PathState::LinkLoop : error == EACCES ? PathState::Unreachable : PathState::Shut;
        check.reason = std::strerror(error);
        return check;
    }
    check.ownedByUser = info.st_uid == geteuid();
    const bool wantsFolder = use != PathUse::ReadFile;
    const bool special = !S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode);
    // Reading a folder as a file gives WrongKind, as does entering or listing a regular file.
    // Anything that is neither kind gives Special whatever the use.
    if (special || wantsFolder != S_ISDIR(info.st_mode)) {
        // A pipe, socket or device holds no file's bytes and no folder's
        // files: it is named, never read (a pipe would block the reader).
        check.state = special ? PathState::Special : PathState::WrongKind;
        check.reason = std::strerror(wantsFolder ? ENOTDIR : EISDIR);
        check.what = KindWords(info.st_mode);
        struct stat own;
        if (lstat(native.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
            check.link = native;
            check.target = LinkTarget(native);
        }
        return check;
    }
    // Entering a folder needs search permission alone. Listing needs read permission for the names
    // and search permission to stat each entry, as ListFolder does.
    const int access = use == PathUse::EnterFolder ? X_OK : use == PathUse::ListFolder ? R_OK | X_OK : R_OK;
    // AT_EACCESS tests the effective user, the one a later open is judged by; by default the call
    // tests the real user. This agrees with the geteuid comparison above.
    if (faccessat(AT_FDCWD, native.c_str(), access, AT_EACCESS) != 0) {
        check.state = PathState::Shut;
        check.reason = std::strerror(errno);
        return check;
    }
    check.state = PathState::Usable;
    return check;
}

namespace {
// Kept per thread so that listings running at once do not overwrite each other's reasons.
// ListFolder resets both variables on entry, so they speak of the latest call on this thread.
thread_local std::string t_listFailure;
thread_local bool t_listMissed = false;
}

std::string LastListFailure()
{
    return t_listFailure;
}

bool LastListMissedTheFolder()
{
    return t_listMissed;
}

// Returns nullopt when the folder cannot be opened and an empty vector when it holds nothing.
// LastListMissedTheFolder then tells an absent folder from one that is there but cannot be opened.
std::optional<std::vector<FolderEntry>> ListFolder(std::string_view path)
{
    t_listFailure.clear();
    t_listMissed = false;
    if (HasNulByte(path)) {
        t_listFailure = std::strerror(EINVAL);
        return std::nullopt;
    }
    std::string native = NativePath(path);
    if (native.empty())
        native = ".";
    DIR* folder = opendir(native.c_str());
    if (!folder) {
        t_listMissed = errno == ENOENT || errno == ENOTDIR;
        t_listFailure = std::strerror(errno);
        return std::nullopt;
    }
    // This descriptor belongs to the DIR and is closed by closedir, so it must not be closed
    // separately. Looking entries up through it keeps them tied to the opened folder even if that
    // folder is renamed meanwhile.
    int descriptor = dirfd(folder);
    std::vector<FolderEntry> entries;
    while (dirent* entry = readdir(folder)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        FolderEntry item;
        item.name = name;
        struct stat info;
        // An entry may vanish between readdir and this call; it is left out and the listing goes
        // on.
        if (fstatat(descriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISLNK(info.st_mode)) {
            item.isLink = true;
            struct stat target;
            if (fstatat(descriptor, entry->d_name, &target, 0) == 0)
                info = target;
        }
        item.isFolder = S_ISDIR(info.st_mode);
        item.size = static_cast<uint64_t>(info.st_size);
        item.lastWrite = FileTimeFromStat(info);
        item.identity = IdentityFromStat(info);
        entries.push_back(std::move(item));
    }
    closedir(folder);
    // readdir gives no fixed order, so sorting by bytes makes the result the same on every disk.
    std::sort(entries.begin(), entries.end(),
        [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

namespace {
thread_local std::string t_openFailure;
thread_local bool t_openMissed = false;
}

std::string LastOpenFailure()
{
    return t_openFailure;
}

bool LastOpenMissedTheFile()
{
    return t_openMissed;
}

// Opens regular files only and hands the descriptor to the File, whose destructor closes it. Read
// and ReadWrite need an existing file; Create makes one or empties the one there at once, before
// any new bytes are written.
std::unique_ptr<File> File::Open(std::string_view path, OpenMode mode)
{
    t_openFailure.clear();
    t_openMissed = false;
    if (HasNulByte(path)) {
        t_openFailure = std::strerror(EINVAL);
        return nullptr;
    }
    std::string native = NativePath(path);
    // Without O_NONBLOCK, opening a pipe waits for its other end.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
    case OpenMode::Read:
        flags |= O_RDONLY;
        break;
    case OpenMode::ReadWrite:
        flags |= O_RDWR;
        break;
    case OpenMode::Create:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    int descriptor;
    do {
        descriptor = open(native.c_str(), flags, 0644);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        // ENOTDIR counts as missing too: a file standing where a parent folder should be means the
        // path names nothing.
        t_openMissed = errno == ENOENT || errno == ENOTDIR;
        t_openFailure = std::strerror(errno);
        return nullptr;
    }
    // Zeroed so that a failed fstat leaves a mode that is no folder, and the message below does
    // not depend on stray memory.
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        t_openFailure = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "Not a regular file";
        close(descriptor);
        return nullptr;
    }
    // O_NONBLOCK was needed only until the kind was known. Failure to clear it is ignored, since
    // it has no effect on reads and writes of regular files.
    const int status = fcntl(descriptor, F_GETFL);
    if (status != -1)
        (void)fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK);
    return std::unique_ptr<File>(new File(descriptor));
}

File::~File()
{
    close(m_descriptor);
}

// Leaves m_position alone. One pread may return less than asked, so the loop goes on until count
// is reached, the file ends or an error occurs. A short result covers both of the last two.
size_t File::ReadAt(uint64_t offset, void* buffer, size_t count) const
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t got = pread(m_descriptor, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// Repeats after partial writes and interruptions. False can come after some bytes have already
// reached the file, so a failed range must be taken as unknown.
bool File::WriteAt(uint64_t offset, const void* buffer, size_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        ssize_t put = pwrite(m_descriptor, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

size_t File::Read(void* buffer, size_t count)
{
    size_t got = ReadAt(m_position, buffer, count);
    m_position += got;
    return got;
}

// Unlike Read, which advances by what it got, this advances only after a complete write. A failed
// call can thus be repeated from the same position.
bool File::Write(const void* buffer, size_t count)
{
    if (!WriteAt(m_position, buffer, count))
        return false;
    m_position += count;
    return true;
}

uint64_t File::Size() const
{
    struct stat info;
    if (fstat(m_descriptor, &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

FileTime File::LastWriteTime() const
{
    struct stat info;
    if (fstat(m_descriptor, &info) != 0)
        return 0;
    return FileTimeFromStat(info);
}

bool File::Flush()
{
    return fsync(m_descriptor) == 0;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(std::string_view path)
{
    auto file = File::Open(path, OpenMode::Read);
    if (!file)
        return std::nullopt;
    // Sized from the file, then cut to what was read: if it shrinks from 100 to 60 bytes in
    // between, 60 are returned. Bytes added after Size was asked are not included. An empty file
    // gives an empty vector, not nullopt.
    std::vector<uint8_t> bytes(file->Size());
    bytes.resize(file->ReadAt(0, bytes.data(), bytes.size()));
    return bytes;
}

namespace {

constexpr std::string_view kTemporaryMark = ".tmp";

// The process number separates programs and the atomic counter separates threads within one:
// "save.dat" may give "save.dat.tmp120_3". The name stays in the target's folder because rename
// cannot cross file systems. IsTemporaryOf parses this format, so the two must change together.
std::string TemporaryNameFor(const std::string& target)
{
    static std::atomic<unsigned> counter { 0 };
    return target + std::string(kTemporaryMark) + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True when `name` is `base` followed by ".tmp", digits, '_' and digits.
bool IsTemporaryOf(std::string_view name, std::string_view base)
{
    if (name.size() <= base.size() + kTemporaryMark.size() || !name.starts_with(base) ||
        name.substr(base.size(), kTemporaryMark.size()) != kTemporaryMark)
        return false;
    // For "save.dat.tmp120_3" and base "save.dat" the rest is "120_3", split into "120" and "3". A
    // second underscore fails the digit test, so names that merely resemble a temporary are kept.
    std::string_view rest = name.substr(base.size() + kTemporaryMark.size());
    size_t underscore = rest.find('_');
    return underscore != std::string_view::npos && AllDigits(rest.substr(0, underscore)) &&
        AllDigits(rest.substr(underscore + 1));
}

// True when `descriptor` is still the file the path names.
bool StillNamedBy(int descriptor, const std::string& path)
{
    struct stat open;
    struct stat named;
    return fstat(descriptor, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
        open.st_ino == named.st_ino;
}

// Removes the temporaries of `target` that no live writer holds: a writer
// keeps its temporary locked until it is renamed or removed, and the system
// drops the lock of a killed process.
void RemoveAbandonedTemporaries(const std::string& target)
{
    // "dir/save.dat" splits into "dir/" and "save.dat". A bare name is searched for in ".", but
    // its temporaries are then opened without a prefix.
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string_view base = slash == std::string::npos ? std::string_view(target)
                                                             : std::string_view(target).substr(slash + 1);
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return;
    while (dirent* entry = readdir(listing)) {
        if (!IsTemporaryOf(entry->d_name, base))
            continue;
        const std::string path = (slash == std::string::npos ? std::string() : folder) + entry->d_name;
        // O_NOFOLLOW skips links, and O_NONBLOCK keeps a pipe with a matching name from stalling
        // the clean-up.
        int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (descriptor < 0)
            continue;
        // A lock that cannot be had at once means a live writer, so the file is passed over. The
        // name is checked after locking because the writer may have renamed its file since the
        // open, and unlink works by name, not by descriptor.
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && StillNamedBy(descriptor, path))
            unlink(path.c_str());
        close(descriptor);
    }
    closedir(listing);
}

} // namespace

bool IsTemporaryFileName(std::string_view name)
{
    // Searching from the end allows a base that itself contains the mark: "a.tmp.tmp1_2" is split
    // into "a.tmp" and ".tmp1_2". A mark at position 0 has no base and is refused.
    const size_t mark = name.rfind(kTemporaryMark);
    return mark != std::string_view::npos && mark > 0 && IsTemporaryOf(name, name.substr(0, mark));
}

AtomicFile::AtomicFile(std::string target, std::string temporary, std::unique_ptr<File> file)
    : m_target(std::move(target))
    , m_temporary(std::move(temporary))
    , m_file(std::move(file))
{
}

// Returns a writer whose temporary exists and is locked, or null. The target is not touched before
// Commit.
std::unique_ptr<AtomicFile> AtomicFile::Create(std::string_view path)
{
    if (HasNulByte(path))
        return nullptr;
    std::string target = NativePath(path);
    RemoveAbandonedTemporaries(target);
    // Another writer's clean-up may remove a new temporary in the moment
    // before it is locked, and a file left by an earlier process of the same
    // number may stand in the way; then a fresh name is taken.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::string temporary = TemporaryNameFor(target);
        int descriptor;
        do {
            // O_EXCL makes the open fail if the name is taken, so two writers cannot share one
            // temporary.
            descriptor = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        } while (descriptor < 0 && errno == EINTR);
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor < 0)
            return nullptr;
        int locked;
        do {
            // Waits instead of giving up, as a clean-up may hold the lock for a moment. If it
            // removed the file meanwhile, the name check below fails and another attempt starts.
            locked = flock(descriptor, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked == 0 && StillNamedBy(descriptor, temporary)) {
            // target is moved from only on this returning path, so later attempts can still build
            // names from it.
            return std::unique_ptr<AtomicFile>(new AtomicFile(
                std::move(target), std::move(temporary), std::unique_ptr<File>(new File(descriptor))));
        }
        close(descriptor);
    }
    return nullptr;
}

// The body runs before the members are destroyed, so m_file still holds the lock during the
// unlink. A writer dropped without a successful Commit leaves the target as it was.
AtomicFile::~AtomicFile()
{
    // Removed while still locked, so no other writer's clean-up races it.
    if (!m_committed)
        unlink(m_temporary.c_str());
}

bool AtomicFile::Write(const void* buffer, size_t count)
{
    // The first failure sticks: later writes are refused, and so is Commit, since data with a gap
    // must not replace the target. Write must not follow a successful Commit, which has released
    // m_file.
    if (!m_failed && !m_file->Write(buffer, count))
        m_failed = true;
    return !m_failed;
}

namespace {
std::atomic<bool> g_durableWrites{true};
}

// Applies to the whole process and returns the former setting, so that a caller can put it back.
bool SetDurableWrites(bool durable)
{
    return g_durableWrites.exchange(durable);
}

bool AtomicFile::Commit()
{
    if (m_committed)
        return true;
    // Read once, so that the flush and the later folder sync follow the same choice even if
    // another thread changes the setting in between.
    const bool durable = g_durableWrites.load();
    // The bytes go to disk before the rename. In the other order, a power loss could leave the
    // target's name on a file whose contents were not yet stored.
    if (m_failed || (durable && !m_file->Flush()))
        return false;
    // Renamed while still open and locked: until it carries the target's
    // name it must not look abandoned.
    if (rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return false;
    m_committed = true;
    m_file.reset();
    if (!durable)
        return true;
    // Make the rename itself durable.
    std::string folder = m_target.substr(0, m_target.find_last_of('/') + 1);
    // A rename changes the folder, so the folder is what gets synced; a target without a slash
    // lies in ".". Failure here is not reported, because the new contents already stand under the
    // target's name.
    int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
    return true;
}

bool WriteFileAtomically(std::string_view path, std::span<const uint8_t> bytes)
{
    auto file = AtomicFile::Create(path);
    if (!file)
        return false;
    // If either step fails, the AtomicFile's destructor removes the temporary on return.
    return file->Write(bytes.data(), bytes.size()) && file->Commit();
}

bool RemoveFile(std::string_view path)
{
    return !HasNulByte(path) && unlink(NativePath(path).c_str()) == 0;
}

bool RemoveFolder(std::string_view path)
{
    return !HasNulByte(path) && rmdir(NativePath(path).c_str()) == 0;
}

// Makes one level only; the parent must exist. A folder already there, or a link to one, counts as
// success, while a file of that name does not.
bool MakeFolder(std::string_view path)
{
    if (HasNulByte(path))
        return false;
    std::string native = NativePath(path);
    if (mkdir(native.c_str(), 0755) == 0)
        return true;
    struct stat info;
    // errno is tested first because stat may overwrite it.
    return errno == EEXIST && stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool RenameFile(std::string_view from, std::string_view to)
{
    if (HasNulByte(from) || HasNulByte(to))
        return false;
    return rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

// Where hard links work, both names then share one file. Replacing the source by rename leaves the
// old bytes under the copy's name, while writing into the source in place changes both.
bool KeepCopy(std::string_view from, std::string_view to)
{
    if (HasNulByte(from) || HasNulByte(to))
        return false;
    const std::string source = NativePath(from);
    const std::string target = NativePath(to);
    struct stat info;
    if (stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // A kill between a link and its rename leaves the link behind: the next
    // copy kept clears it, as the next write clears a writer's temporary.
    RemoveAbandonedTemporaries(target);
    // The names of one file share its lock: held while the link stands
    // under its temporary name, it keeps another clean-up from taking it.
    const int held = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Does not wait, and the result is ignored: if another holder has the lock, a clean-up is kept
    // away just the same.
    if (held >= 0)
        (void)flock(held, LOCK_EX | LOCK_NB);
    // Closes the descriptor, and with it drops the lock, on every way out, after the link has been
    // renamed or removed.
    const struct Closer {
        int descriptor;
        ~Closer()
        {
            if (descriptor >= 0)
                close(descriptor);
        }
    } closer{held};
    // A second name, made under a temporary name and renamed over the
    // target, so that a target already there is replaced whole or not at all.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::string temporary = TemporaryNameFor(target);
        // AT_SYMLINK_FOLLOW links to the file itself when the source is a symbolic link. A taken
        // name leads to a fresh one; any other error leads to the copy below.
        if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        if (rename(temporary.c_str(), target.c_str()) == 0)
            return true;
        unlink(temporary.c_str());
        return false;
    }
    // File systems without hard links: a copy.
    std::unique_ptr<File> input = File::Open(from, OpenMode::Read);
    // Created only once the source is open, so a source that cannot be read leaves no temporary
    // behind. The copy replaces the target only at Commit.
    std::unique_ptr<AtomicFile> output = input ? AtomicFile::Create(to) : nullptr;
    if (!output)
        return false;
    std::vector<uint8_t> buffer(1 << 16);
    for (uint64_t offset = 0;;) {
        const size_t got = input->ReadAt(offset, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (!output->Write(buffer.data(), got))
            return false;
        offset += got;
    }
    return output->Commit();
}

bool SetLastWriteTime(std::string_view path, FileTime time)
{
    if (HasNulByte(path))
        return false;
    int64_t seconds = UnixSecondsFromFileTime(time);
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time unchanged; only the write time is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    // Units left over from whole seconds become nanoseconds: a remainder of 5000000 gives
    // 500000000. It stays below one second, as utimensat requires.
    times[1].tv_nsec = static_cast<long>((time % 10000000u) * 100u);
    // Given a link, this sets the time of the link itself, whereas GetFileInfo reports the
    // target's time when it can be reached.
    return utimensat(AT_FDCWD, NativePath(path).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace Platform
