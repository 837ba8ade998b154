/*
 * Parses the directory of a memory-mapped pack into a name table, and forwards opening, seeking,
 * telling and reading to the group file store. Mounting runs in a fixed order: PackPath finds the
 * file, the mapping is opened, ParsePakDirectory checks it, and only then do the collection list
 * and the record table change, so a refused pack leaves both as they were. The published instance
 * sits in one atomic pointer, which constructors and destructors change by compare-and-exchange.
 */
#include "storage/PakInterface.h"

#include "platform/files/FileSystem.h"
#include "platform/files/MappedFile.h"
#include "storage/Common.h"
#include "storage/StringUtil.h"

#include <atomic>
#include <limits>
#include <optional>

namespace Glim {

namespace {

// Any position inside a file of at most this size fits the 32-bit offset and size fields, which is
// what makes the narrowing casts below lossless.
constexpr uint64_t kLargestPak = std::numeric_limits<uint32_t>::max();

// Reads little-endian fields one by one; every read checks the bytes left.
class ByteCursor {
public:
    // Holds a view, not a copy: the bytes must outlive the cursor. A read that fails leaves both
    // the position and the output value unchanged.
    explicit ByteCursor(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    size_t Position() const { return m_position; }
    bool AtEnd() const { return m_position == m_bytes.size(); }

    bool ReadU8(uint8_t& value)
    {
        if (Left() < 1)
            return false;
        value = m_bytes[m_position++];
        return true;
    }

    bool ReadU32(uint32_t& value)
    {
        uint64_t wide = 0;
        if (!ReadLittleEndian(4, wide))
            return false;
        value = static_cast<uint32_t>(wide);
        return true;
    }

    bool ReadU64(uint64_t& value) { return ReadLittleEndian(8, value); }

    bool ReadText(size_t length, std::string& text)
    {
        if (Left() < length)
            return false;
        text.assign(reinterpret_cast<const char*>(m_bytes.data() + m_position), length);
        m_position += length;
        return true;
    }

private:
    // The position never passes the end, so this cannot wrap. Comparing a length with the bytes
    // left also avoids an addition that could overflow.
    size_t Left() const { return m_bytes.size() - m_position; }

    bool ReadLittleEndian(size_t width, uint64_t& value)
    {
        if (Left() < width)
            return false;
        value = 0;
        // The first byte is the lowest: 01 02 00 00 gives 0x0201, that is 513. The result has room
        // for a width of up to 8.
        for (size_t i = 0; i < width; ++i)
            value |= static_cast<uint64_t>(m_bytes[m_position + i]) << (8 * i);
        m_position += width;
        return true;
    }

    std::span<const uint8_t> m_bytes;
    size_t m_position = 0;
};

// Starts from a fresh result, so records collected before the error are dropped and `ok` stays
// false.
PakDirectory Refuse(std::string error)
{
    PakDirectory result;
    result.error = std::move(error);
    return result;
}

// Constant-initialised, so it is ready before any static constructor runs.
constinit std::atomic<PakInterface*> g_published { nullptr };

// Built during static initialisation and never destroyed, so code that runs
// in static destructors can still reach the published instance.
[[maybe_unused]] PakInterface* const g_processInstance = new PakInterface;

// Only a leading '/' marks a full path; every other name, one with a drive letter included, goes
// through ResolveBelow, and no result there makes the mount fail.
std::optional<std::string> PackPath(std::string_view fileName)
{
    if (!fileName.empty() && fileName.front() == '/')
        return std::string(fileName);
    return Platform::ResolveBelow(GroupFileStore::GetBaseFolder(), fileName);
}

} // namespace

// Works in two passes, because body offsets depend on where the directory ends. Example: records
// "A" (10 bytes) and "B" (5 bytes) take 15 directory bytes each, so with the 8-byte header and the
// end flag the directory ends at 39. The first pass gives offsets 0 and 10, the second turns them
// into 39 and 49, and the file must hold at least 54 bytes.
PakDirectory ParsePakDirectory(std::span<const uint8_t> bytes)
{
    if (bytes.size() > kLargestPak)
        return Refuse("larger than 32-bit offsets can address");
    ByteCursor cursor(bytes);
    uint32_t magic = 0;
    uint32_t version = 0;
    if (!cursor.ReadU32(magic) || !cursor.ReadU32(version))
        return Refuse("too short for a header");
    if (magic != kPakMagic)
        return Refuse(FormatString("wrong magic 0x%08X", magic));
    if (version != kPakVersion)
        return Refuse(FormatString("unknown version %u", version));

    PakDirectory result;
    // Offsets run from the directory's end, which is known only at the end.
    uint64_t bodyOffset = 0;
    while (!cursor.AtEnd()) {
        uint8_t flags = 0;
        uint8_t nameLength = 0;
        PakDirectoryRecord record;
        if (!cursor.ReadU8(flags))
            break;
        if (flags & kPakEndOfDirectory)
            break;
        // The reads stand in the order of the stored fields, and the first one that fails stops
        // the rest.
        if (!cursor.ReadU8(nameLength) || !cursor.ReadText(nameLength, record.name) ||
            !cursor.ReadU32(record.size) || !cursor.ReadU64(record.fileTime))
            return Refuse(FormatString("record %zu runs past the end of the file", result.records.size()));
        if (record.name.empty() || record.name.find('\0') != std::string::npos)
            return Refuse(FormatString("record %zu has an invalid name", result.records.size()));
        // Lossless: the check made for the previous record kept the running sum within the file
        // size. The sum itself is 64 bits wide, so adding one more 32-bit size cannot wrap before
        // it is checked.
        record.offset = static_cast<uint32_t>(bodyOffset);
        bodyOffset += record.size;
        // Checked against the whole file now, against the directory end below.
        if (bodyOffset > bytes.size())
            return Refuse(FormatString("body of %s lies beyond the end of the file", record.name.c_str()));
        result.records.push_back(std::move(record));
    }

    const uint64_t directoryEnd = cursor.Position();
    // Bytes left over after the last body are accepted; only a shortage is refused.
    if (directoryEnd + bodyOffset > bytes.size())
        return Refuse("the bodies run past the end of the file");
    for (PakDirectoryRecord& record : result.records)
        record.offset = static_cast<uint32_t>(record.offset + directoryEnd);
    result.ok = true;
    return result;
}

PakInterface::PakInterface()
{
    // The exchange succeeds only while nothing is published, so of several instances constructed
    // at once exactly one wins.
    PakInterface* expected = nullptr;
    g_published.compare_exchange_strong(expected, this);
}

PakInterface::~PakInterface()
{
    // Clears the pointer only if it still names this instance; destroying another one leaves the
    // published instance in place. No other living instance takes over.
    PakInterface* expected = this;
    g_published.compare_exchange_strong(expected, nullptr);
}

PakInterface* PakInterface::GetShared()
{
    return g_published.load();
}

bool PakInterface::MountPackFile(std::string_view fileName)
{
    std::optional<std::string> path = PackPath(fileName);
    if (!path)
        return false;
    std::unique_ptr<Platform::MappedFile> mapping = Platform::MappedFile::Open(*path);
    if (!mapping)
        return false;
    PakDirectory directory = ParsePakDirectory(mapping->Bytes());
    if (!directory.ok) {
        DebugPrintf("PakInterface: %s refused: %s\n", path->c_str(), directory.error.c_str());
        return false;
    }

    // Taken before the push, this is the index the new collection will get. Collections are only
    // ever appended, so indices held by older records stay valid.
    const size_t collection = m_collections.size();
    // Must be read before the mapping is moved away. The cast is lossless because the parser
    // refused anything larger.
    const auto packSize = static_cast<uint32_t>(mapping->Bytes().size());
    m_collections.push_back({ std::move(mapping) });
    // The pack file itself becomes a record covering all its bytes from offset 0. It goes in
    // first, so a directory record with the same upper-case name replaces it.
    m_records[StringToUpper(fileName)] = { collection, std::string(fileName), 0, 0, packSize };
    for (PakDirectoryRecord& record : directory.records) {
        // The key is made before the next line moves the name out of the record.
        std::string key = StringToUpper(record.name);
        m_records[std::move(key)] = { collection, std::move(record.name), record.fileTime, record.offset, record.size };
    }
    return true;
}

bool PakInterface::MountPack(std::string_view)
{
    return false;
}

GroupFileStore::HandlePtr PakInterface::OpenFile(std::string_view fileName, std::string_view)
{
    return GroupFileStore::Open(fileName);
}

// Takes the handle by value, so the caller gives it up; a null handle also returns 0.
int PakInterface::CloseFile(GroupFileStore::HandlePtr file)
{
    file.reset();
    return 0;
}

uint32_t PakInterface::SeekFile(PakFile* file, int64_t offset, int origin)
{
    return GroupFileStore::Seek(file, offset, origin);
}

uint32_t PakInterface::TellFile(const PakFile* file)
{
    return GroupFileStore::Tell(file);
}

size_t PakInterface::ReadFile(void* buffer, size_t elementSize, size_t elementCount, PakFile* file)
{
    if (!buffer || !file)
        return 0;
    // The store clamps to what the file holds, so a product too large for
    // size_t only has to stay large.
    size_t count = std::numeric_limits<size_t>::max();
    // Testing for a zero count first keeps the division valid. Four-byte elements times 100 ask
    // for 400 bytes; a product that would overflow leaves the count at its maximum.
    if (elementCount == 0 || elementSize <= count / elementCount)
        count = elementSize * elementCount;
    return GroupFileStore::Read(buffer, file, count);
}

int PakInterface::ReadChar(PakFile* file)
{
    uint8_t byte = 0;
    if (GroupFileStore::Read(&byte, file, 1) != 1)
        return -1;
    // The sign is extended: 0x80 gives -128, and 0xFF gives -1, the same value as the end of the
    // file.
    return static_cast<int8_t>(byte);
}

int PakInterface::UnreadChar(int, PakFile*)
{
    return 0;
}

char* PakInterface::ReadLine(char* buffer, int, PakFile*)
{
    return buffer;
}

int PakInterface::SpareFileOp(void*, void*, void*)
{
    return 0;
}

bool PakInterface::AtEndOfFile(const PakFile* file)
{
    // A null file counts as ended, so a loop that reads until the end stops at once.
    return !file || GroupFileStore::Tell(file) == GroupFileStore::Size(file);
}

intptr_t PakInterface::BeginFind(std::string_view, PakFindData&)
{
    return -1;
}

bool PakInterface::ContinueFind(intptr_t, PakFindData&)
{
    return false;
}

bool PakInterface::EndFind(intptr_t)
{
    return true;
}

} // namespace Glim
