#pragma once

// The framework's file interface object: a virtual file API that any part of
// the process can reach through one published instance (GetShared). Every
// file operation is passed on to the group file store.
//
// It can also mount a pack file ("main.pak"): the file is mapped and its
// directory read into a name table. The table is kept for inspection but no
// file operation consults it, so a mounted pack changes nothing a reader sees.
//
// Pack file, all numbers little-endian:
//   0  4  magic 0xBAC04AC0
//   4  4  version 0
//   8     directory records, then the bodies one after the other in
//         directory order, the first at the directory's end
// Directory record: u8 flags (bit 0x80: end of the directory, no further
// fields), u8 name length N, N name bytes, u32 body size, u64 file time.
// A directory may also end at the end of the file.
//
// Threads: MountPackFile belongs to the main thread; GetShared may be called
// from any thread; the file operations follow the store's rules (a handle
// belongs to one thread).

#include "storage/GroupFileStore.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {
class MappedFile;
}

namespace Glim {

constexpr uint32_t kPakMagic = 0xBAC04AC0;
constexpr uint32_t kPakVersion = 0;
constexpr size_t kPakHeaderSize = 8;
constexpr uint8_t kPakEndOfDirectory = 0x80;

struct PakDirectoryRecord {
    std::string name;        // as stored
    uint64_t fileTime = 0;   // 100-ns units since 1601
    uint32_t offset = 0;     // of the body, from the start of the pack file
    uint32_t size = 0;
};

struct PakDirectory {
    bool ok = false;
    std::string error;                          // why the pack was refused
    std::vector<PakDirectoryRecord> records;    // in directory order; empty unless ok
};

// Reads the header and directory of a pack file held in `bytes`. Refuses a
// short or wrong header, a record that runs past the end, an empty name or one
// holding a zero byte, and bodies that do not fit in the file or in 32-bit
// offsets. Reentrant; touches nothing else.
PakDirectory ParsePakDirectory(std::span<const uint8_t> bytes);

using PakFile = GroupFileStore::Handle;

struct PakFindData {
    std::string name;
};

class PakInterfaceBase {
public:
    virtual ~PakInterfaceBase() = default;

    virtual bool MountPack(std::string_view fileName) = 0;
    // The mode text ("rb", ...) is ignored: files are opened for reading.
    virtual GroupFileStore::HandlePtr OpenFile(std::string_view fileName, std::string_view mode) = 0;
    virtual int CloseFile(GroupFileStore::HandlePtr file) = 0;
    virtual uint32_t SeekFile(PakFile* file, int64_t offset, int origin) = 0;
    virtual uint32_t TellFile(const PakFile* file) = 0;
    // Bytes delivered (not elements).
    virtual size_t ReadFile(void* buffer, size_t elementSize, size_t elementCount, PakFile* file) = 0;
    virtual int ReadChar(PakFile* file) = 0;
    virtual int UnreadChar(int character, PakFile* file) = 0;
    virtual char* ReadLine(char* buffer, int size, PakFile* file) = 0;
    virtual int SpareFileOp(void* first, void* second, void* third) = 0;
    virtual bool AtEndOfFile(const PakFile* file) = 0;
    virtual intptr_t BeginFind(std::string_view pattern, PakFindData& data) = 0;
    virtual bool ContinueFind(intptr_t search, PakFindData& data) = 0;
    virtual bool EndFind(intptr_t search) = 0;
};

class PakInterface : public PakInterfaceBase {
public:
    struct PakCollection {
        std::unique_ptr<Platform::MappedFile> mapping;
    };

    struct PakRecord {
        size_t collection = 0;   // index into the collections
        std::string name;        // as stored
        uint64_t fileTime = 0;
        uint32_t startOffset = 0;
        uint32_t size = 0;
    };

    // The first instance constructed in the process publishes itself; later
    // ones do not replace it. An instance unpublishes itself when destroyed.
    PakInterface();
    ~PakInterface() override;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // The published instance, or null. The storage library constructs one
    // during static initialisation that lives until the process ends.
    static PakInterface* GetShared();

    // Maps the pack file (a full path, or a name below the store's base
    // folder) and reads its directory. False, with nothing mounted, when the
    // file is missing or is not a well-formed pack. A later pack's records
    // replace earlier ones of the same upper-case name.
    bool MountPackFile(std::string_view fileName);

    size_t GetCollectionCount() const { return m_collections.size(); }
    // Keyed by upper-case name.
    const std::map<std::string, PakRecord>& GetRecords() const { return m_records; }

    bool MountPack(std::string_view fileName) override;
    GroupFileStore::HandlePtr OpenFile(std::string_view fileName, std::string_view mode) override;
    int CloseFile(GroupFileStore::HandlePtr file) override;
    uint32_t SeekFile(PakFile* file, int64_t offset, int origin) override;
    uint32_t TellFile(const PakFile* file) override;
    size_t ReadFile(void* buffer, size_t elementSize, size_t elementCount, PakFile* file) override;
    // The next byte as a signed 8-bit value, or -1 when none is left.
    int ReadChar(PakFile* file) override;
    int UnreadChar(int character, PakFile* file) override;
    char* ReadLine(char* buffer, int size, PakFile* file) override;
    int SpareFileOp(void* first, void* second, void* third) override;
    bool AtEndOfFile(const PakFile* file) override;
    intptr_t BeginFind(std::string_view pattern, PakFindData& data) override;
    bool ContinueFind(intptr_t search, PakFindData& data) override;
    bool EndFind(intptr_t search) override;

private:
    std::vector<PakCollection> m_collections;
    std::map<std::string, PakRecord> m_records;
};

} // namespace Glim
