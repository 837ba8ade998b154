#pragma once

// The two file formats of the file store: the group pack (".grp"), many data
// files in one with a scrambled directory, and the sound-list cache
// ("cache\sndlist.dat"), which keeps the 44-byte WAV header of every sound so
// that a start need not open the sounds. All numbers are little-endian.
//
// Group pack:
//   0  4  magic "FPRG"          8  4  file count
//   4  4  version (1)          12  4  directory length
//   16    directory, scrambled as a whole (ScrambleDirectory)
//         bodies, one after the other in directory order
// Directory record: u16 name length N, N name bytes (upper case, '\' between
// folders), u32 offset from the start of the pack, u32 size, u32 time stamp.
//
// Sound-list cache: i32 record count, then per record u16 name length N, N
// name bytes, 44-byte sound header, u32 time stamp; sorted by name.
//
// Everything read here is untrusted: the parsers check every field against
// the bytes present and the pack's real length, and refuse the whole file on
// the first fault. Every function is reentrant; none touches the store.

#include "storage/GroupFileStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Platform {
class File;
}

namespace Glim::GroupFileStore {

constexpr uint32_t kGroupMagic = 0x47525046;   // "FPRG" read as a little-endian u32
constexpr uint32_t kGroupVersion = 1;
constexpr size_t kGroupHeaderSize = 16;
constexpr size_t kDirectoryRecordFixedSize = 14;   // every record field but the name
constexpr size_t kSoundListRecordFixedSize = 2 + kSoundHeaderSize + 4;

// True for a name the store may hold: 1..511 bytes, relative, '\' between
// non-empty components, no "." or ".." component, no '/', ':' or control
// byte. Letter case is not checked.
bool IsValidStoreName(std::string_view name);

// XORs `bytes` with a pseudo-random byte stream seeded from the low 32 bits
// of `packLength` (the pack's total length). Its own inverse.
void ScrambleDirectory(uint64_t packLength, std::span<uint8_t> bytes);

struct DirectoryRecord {
    std::string name;   // as stored in the pack
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t timeStamp = 0;
};

enum class PackStatus {
    Ok,
    NotAPack,   // too short for a magic, or the magic is wrong; `error` says which
    Damaged,    // the header or directory is inconsistent; `error` says how
    Stopped,    // the stop test ended the read
};

struct GroupDirectory {
    PackStatus status = PackStatus::NotAPack;
    std::string error;
    std::vector<DirectoryRecord> records;   // empty unless Ok
};

// Reads `count` bytes at `offset` into `buffer`; returns the bytes delivered.
using ByteReader = std::function<size_t(uint64_t offset, void* buffer, size_t count)>;

// The directory of a pack `packLength` bytes long whose bytes `read` gives.
// Only the header and the directory are read. The declared sizes are checked
// against what a pack of that length can hold before anything else is read;
// the directory is then read and walked a block at a time, so a damaged one
// is refused at its first bad record and memory grows only with the records
// found. `stop`, when given, is asked before each block: once it says so
// the result is Stopped.
GroupDirectory ReadGroupDirectory(const ByteReader& read, uint64_t packLength, const StopTest& stop);
GroupDirectory ReadGroupDirectory(const ByteReader& read, uint64_t packLength);
GroupDirectory ReadGroupDirectory(const Platform::File& pack, const StopTest& stop = {});
// A pack held whole in memory.
GroupDirectory ParseGroupPack(std::span<const uint8_t> pack);

// The sound header of a sound whose `size` bytes `read` gives from offset 0:
// its first 44 bytes, then in bytes 36..43 the id and length of the "data"
// chunk, searched for among the first four chunks after the format chunk
// (length 0 when it is not found). Nothing is read beyond `size`.
SoundHeader CaptureSoundHeader(const ByteReader& read, uint64_t size);
SoundHeader CaptureSoundHeader(std::span<const uint8_t> sound);
// A sound stored at `start` in `file` (0 for a loose file, the entry's
// offset inside a pack).
SoundHeader CaptureSoundHeader(const Platform::File& file, uint64_t start, uint64_t size);

struct SoundListRecord {
    SoundHeader header{};
    std::string name;   // upper case, relative to the base folder
    uint32_t timeStamp = 0;
};

// Name order, bytes compared as unsigned values.
bool CompareSoundListRecords(const SoundListRecord& a, const SoundListRecord& b);
bool CompareSoundListKey(std::string_view name, const SoundListRecord& record);

struct SoundList {
    bool ok = false;
    std::string error;                      // why the file was refused
    std::vector<SoundListRecord> records;   // sorted by name, no name twice
};

// Refuses records out of name order or named twice, as well as any field
// that runs past the end and bytes left over after the last record.
SoundList ParseSoundList(std::span<const uint8_t> bytes);
// The cache file for `records` (sorted here).
std::vector<uint8_t> SerializeSoundList(std::vector<SoundListRecord> records);

// One file to put in a pack.
struct PackInput {
    std::string name;          // relative name; stored upper-cased
    uint32_t timeStamp = 0;    // whole seconds since 1601, low 32 bits
    // The body: the path of a file whose bytes are copied when the pack is
    // written, or the bytes themselves.
    std::variant<std::string, std::vector<uint8_t>> body;
};

struct WritePackResult {
    enum class Failure {
        None,
        InvalidName,      // `name` is not a valid store name
        SourceUnreadable, // the body file of `name` cannot be opened or read
        TooLarge,         // the pack would pass 4 GiB, which 32-bit offsets cannot address
        OutputFailed,     // the pack file cannot be created or written
    };
    Failure failure = Failure::None;
    std::string name;   // the input at fault, if any
    bool Ok() const { return failure == Failure::None; }
};

// Writes a pack of `inputs` to `packPath` (a platform path): records sorted by
// name, equal names newest first (duplicates kept), directory scrambled with
// the finished length. The file appears whole or not at all; on failure an
// existing file at `packPath` is left as it was.
[[nodiscard]] WritePackResult WriteGroupPack(std::string_view packPath, std::span<const PackInput> inputs);

} // namespace Glim::GroupFileStore
