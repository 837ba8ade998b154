/*
 * Reads and writes the packs that hold many files in one, and the sound list, which keeps captured
 * sound headers by name. Reading goes through a ByteReader, so one directory parser and one header
 * capture serve both disk files and bytes in memory. A pack is a header, a directory scrambled
 * with a generator seeded from the pack's total length, then the bodies. That seed fixes the
 * writer's order: bodies first, and the directory only once the length is known. The parsers treat
 * their input as untrusted: each count, length, name and offset is checked before use, and a fault
 * is returned as text instead of thrown.
 */
#include "storage/GroupPack.h"

#include "platform/files/FileSystem.h"
#include "platform/system/Random.h"
#include "storage/StringUtil.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace Glim::GroupFileStore {

namespace {

// Stored as bytes because it is compared with the four id bytes just as they stand in the file.
constexpr std::array<uint8_t, 4> kDataChunkId = { 'd', 'a', 't', 'a' };
// The chunk headers examined after the format chunk: the first and three more.
constexpr int kMaxChunkHeaders = 4;
constexpr size_t kCopyBlock = 1 << 20;
constexpr size_t kDirectoryBlock = 1 << 20;
// Offsets and sizes are 32-bit, so no pack is longer.
constexpr uint64_t kLargestPack = UINT32_MAX;

// Lowest byte first, whatever the machine's own order: 78 56 34 12 gives 0x12345678. The casts
// come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t LoadU32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
        (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// The casts keep the low eight bits of each shifted value, so the result is what LoadU32 reads
// back.
void StoreU32(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

void AppendU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    StoreU32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// Sequential little-endian reads from a span; every read checks the bytes left
// and fails instead of running past the end.
class SpanReader {
public:
    explicit SpanReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    size_t Position() const { return m_position; }
    // Cannot wrap below zero: m_position moves only after a read has checked that the bytes are
    // there.
    size_t Remaining() const { return m_bytes.size() - m_position; }

    bool ReadU16(uint16_t& value)
    {
        if (Remaining() < 2)
            return false;
        value = static_cast<uint16_t>(m_bytes[m_position] | (m_bytes[m_position + 1] << 8));
        m_position += 2;
        return true;
    }
    bool ReadU32(uint32_t& value)
    {
        if (Remaining() < 4)
            return false;
        value = LoadU32(m_bytes.data() + m_position);
        m_position += 4;
        return true;
    }
    // Hands out a view, not a copy, so the result is valid only while the bytes under the reader
    // live. A failed read leaves the position where it was.
    bool ReadBytes(size_t count, std::span<const uint8_t>& bytes)
    {
        if (Remaining() < count)
            return false;
        bytes = m_bytes.subspan(m_position, count);
        m_position += count;
        return true;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_position = 0;
};

std::string_view AsText(std::span<const uint8_t> bytes)
{
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

// The directory of a pack, unscrambled as it is read, a block at a time.
// Every read checks the directory's bytes left; `stop` is asked before each
// block.
class DirectoryStream {
public:
    // The reader and the stop test are kept as references, so both must outlive the stream. The
    // generator takes the low 32 bits of the pack's length, the seed ScrambleDirectory uses too.
    DirectoryStream(const ByteReader& read, uint64_t packLength, uint32_t length, const StopTest& stop)
        : m_read(read), m_generator(static_cast<uint32_t>(packLength)), m_length(length), m_stop(stop)
    {
    }

    // Counts what has not been handed out, including bytes already waiting in the block, so it
    // does not depend on where blocks end.
    uint64_t Remaining() const { return m_length - m_consumed; }
    bool Stopped() const { return m_stopped; }
    bool Failed() const { return m_failed; }

    bool ReadU16(uint16_t& value)
    {
        uint8_t bytes[2];
        if (!Take(bytes, 2))
            return false;
        value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        return true;
    }
    bool ReadU32(uint32_t& value)
    {
        uint8_t bytes[4];
        if (!Take(bytes, 4))
            return false;
        value = LoadU32(bytes);
        return true;
    }
    // The length is checked before the string grows. A length of 0 succeeds without touching the
    // block; IsValidStoreName then refuses the empty name.
    bool ReadText(size_t count, std::string& text)
    {
        if (Remaining() < count)
            return false;
        text.resize(count);
        return Take(reinterpret_cast<uint8_t*>(text.data()), count);
    }

private:
    // A field may straddle two blocks: with one byte left, a 4-byte field takes that byte, fills
    // the block anew and takes three more. A false result may leave the output partly written.
    bool Take(uint8_t* out, size_t count)
    {
        if (Remaining() < count)
            return false;
        while (count > 0) {
            // True on the first call too, when both are 0, so nothing is read until a field is
            // wanted.
            if (m_at == m_block.size() && !Fill())
                return false;
            const size_t part = std::min(count, m_block.size() - m_at);
            std::memcpy(out, m_block.data() + m_at, part);
            m_at += part;
            m_consumed += part;
            out += part;
            count -= part;
        }
        return true;
    }
    // Runs only when the block is used up and bytes are still owed, so the size below is at least
    // 1. After a false result the block and m_at no longer match, so the caller must give up the
    // stream, as ReadGroupDirectory does.
    bool Fill()
    {
        if (m_stop && m_stop()) {
            m_stopped = true;
            return false;
        }
        const size_t size = static_cast<size_t>(std::min<uint64_t>(kDirectoryBlock, m_length - m_filled));
        m_block.resize(size);
        if (m_read(kGroupHeaderSize + m_filled, m_block.data(), size) != size) {
            m_failed = true;
            return false;
        }
        // One generator step per byte, carried on from block to block. Seeding it anew for each
        // block, or skipping bytes, would garble everything after the first block.
        for (uint8_t& byte : m_block)
            byte ^= static_cast<uint8_t>(m_generator.Next() & 0xFF);
        m_filled += size;
        m_at = 0;
        return true;
    }

    const ByteReader& m_read;
    Platform::Random m_generator;
    uint64_t m_length;
    const StopTest& m_stop;
    std::vector<uint8_t> m_block;
    size_t m_at = 0;
    uint64_t m_filled = 0;     // directory bytes read so far
    uint64_t m_consumed = 0;   // of them, handed out
    bool m_stopped = false;
    bool m_failed = false;
};

// This result and the one from Damaged start afresh, so records collected before the walk ended
// are dropped, not returned as a partial list.
GroupDirectory Stopped()
{
    GroupDirectory result;
    result.status = PackStatus::Stopped;
    return result;
}

GroupDirectory Damaged(std::string error)
{
    GroupDirectory result;
    result.status = PackStatus::Damaged;
    result.error = std::move(error);
    return result;
}

// Reads from bytes in memory. An empty read copies nothing: the buffer of an
// empty read may be null.
ByteReader MemoryReader(std::span<const uint8_t> bytes)
{
    // The lambda copies the span, not the bytes, so the memory must outlive the reader. A read
    // across the end is shortened: asking for 8 bytes at offset 6 of 10 returns 4.
    return [bytes](uint64_t offset, void* buffer, size_t count) -> size_t {
        if (offset >= bytes.size())
            return 0;
        const size_t available = static_cast<size_t>(std::min<uint64_t>(count, bytes.size() - offset));
        if (available > 0)
            std::memcpy(buffer, bytes.data() + offset, available);
        return available;
    };
}

bool NameLess(std::string_view a, std::string_view b)
{
    // std::string_view compares chars as unsigned bytes.
    return a.compare(b) < 0;
}

} // namespace

// Letter case is not checked, and bytes from 0x80 up pass. Refusing empty, "." and ".." parts, '/'
// and ':' keeps a name below the folder it is joined to.
bool IsValidStoreName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    size_t componentStart = 0;
    // Runs one step past the last character so that the final part is checked as well: "A\B\" ends
    // in an empty part and is refused.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '\\') {
            std::string_view component = name.substr(componentStart, i - componentStart);
            if (component.empty() || component == "." || component == "..")
                return false;
            componentStart = i + 1;
            continue;
        }
        // Where char is signed, a byte of 0x80 or more would be negative and fail the test for
        // control characters without this cast.
        auto c = static_cast<uint8_t>(name[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == ':')
            return false;
    }
    return true;
}

// XOR undoes itself, so the same call scrambles and restores. The bytes must start at the
// directory's beginning and the length must be that of the finished pack.
void ScrambleDirectory(uint64_t packLength, std::span<uint8_t> bytes)
{
    Platform::Random generator(static_cast<uint32_t>(packLength));
    for (uint8_t& byte : bytes)
        byte ^= static_cast<uint8_t>(generator.Next() & 0xFF);
}

GroupDirectory ReadGroupDirectory(const ByteReader& read, uint64_t packLength, const StopTest& stop)
{
    std::array<uint8_t, kGroupHeaderSize> header{};
    // Input that does not even begin as a pack keeps the default status and gets only an error
    // text; from the magic number on, faults are reported as Damaged.
    GroupDirectory none;
    if (packLength == 0)
        none.error = "it is empty";
    else if (packLength < 4 || read(0, header.data(), 4) != 4)
        none.error = "it is too short to be a pack";
    else if (LoadU32(header.data()) != kGroupMagic)
        none.error = "it does not begin as a pack does";
    if (!none.error.empty())
        return none;
    if (packLength < kGroupHeaderSize || read(0, header.data(), kGroupHeaderSize) != kGroupHeaderSize)
        return Damaged("the header is cut short");
    // Offsets and sizes are 32-bit: no pack the writer makes is longer.
    if (packLength > kLargestPack)
        return Damaged("it is longer than a pack can be");

    uint32_t fileCount = LoadU32(header.data() + 8);
    // The subtraction below cannot wrap, since the length was checked against the header size.
    // Dividing in the count test avoids an overflowing product: fixed fields of 2 + 4 + 4 + 4 = 14
    // bytes and a one-byte name make 15, so 30 bytes allow two records at most.
    uint32_t directoryLength = LoadU32(header.data() + 12);
    if (directoryLength > packLength - kGroupHeaderSize)
        return Damaged("the directory runs past the end of the pack");
    // Every record holds at least a one-byte name.
    if (fileCount > directoryLength / (kDirectoryRecordFixedSize + 1))
        return Damaged("the file count does not fit the directory");

    // Read, unscrambled and walked a block at a time: a directory that claims
    // gigabytes is refused at its first bad record, and an end request is
    // answered between blocks, without the whole directory in memory.
    DirectoryStream reader(read, packLength, directoryLength, stop);
    // Bodies may not overlap the header or directory. The sums are made in 64 bits, so an offset
    // near the 32-bit limit plus a size cannot wrap to a small number and pass. An empty body may
    // sit exactly at the pack's end.
    const uint64_t bodiesStart = kGroupHeaderSize + uint64_t { directoryLength };
    GroupDirectory result;
    for (uint32_t i = 0; i < fileCount; ++i) {
        uint16_t nameLength = 0;
        std::string name;
        DirectoryRecord record;
        const bool whole = reader.ReadU16(nameLength) && reader.ReadText(nameLength, name) &&
                           reader.ReadU32(record.offset) && reader.ReadU32(record.size) &&
                           reader.ReadU32(record.timeStamp);
        // Asked before `whole`, because a stop makes the read fail as well and would otherwise be
        // reported as damage.
        if (reader.Stopped())
            return Stopped();
        if (!whole)
            return Damaged(reader.Failed() ? "the directory cannot be read whole"
                                           : "record " + std::to_string(i) + " runs past the directory");
        record.name = std::move(name);
        if (!IsValidStoreName(record.name))
            return Damaged("record " + std::to_string(i) + " has an invalid name");
        if (record.offset < bodiesStart || uint64_t { record.offset } + record.size > packLength)
            return Damaged("the body of record " + std::to_string(i) + " lies outside the pack");
        result.records.push_back(std::move(record));
    }
    // The records must fill the directory exactly, so a count that is too low is caught here.
    if (reader.Remaining() != 0)
        return Damaged("bytes are left over after the last directory record");
    result.status = PackStatus::Ok;
    return result;
}

GroupDirectory ReadGroupDirectory(const ByteReader& read, uint64_t packLength)
{
    return ReadGroupDirectory(read, packLength, {});
}

GroupDirectory ReadGroupDirectory(const Platform::File& pack, const StopTest& stop)
{
    return ReadGroupDirectory(
        [&pack](uint64_t offset, void* buffer, size_t count) { return pack.ReadAt(offset, buffer, count); },
        pack.Size(), stop);
}

GroupDirectory ParseGroupPack(std::span<const uint8_t> pack)
{
    return ReadGroupDirectory(MemoryReader(pack), pack.size());
}

// Builds a header whose bytes 36 to 43 describe the data chunk, wherever it lies in the file. A
// format chunk of 16 bytes puts the first chunk examined at 20 + 16 = 36. Bytes a short sound
// lacks stay zero.
SoundHeader CaptureSoundHeader(const ByteReader& read, uint64_t size)
{
    SoundHeader header{};
    read(0, header.data(), static_cast<size_t>(std::min<uint64_t>(header.size(), size)));

    // The format chunk's length decides where the first chunk after it starts.
    uint64_t chunkPosition = 20 + uint64_t { LoadU32(header.data() + 16) };
    std::array<uint8_t, 4> lastId{};
    uint32_t dataLength = 0;
    for (int i = 0; i < kMaxChunkHeaders; ++i) {
        std::array<uint8_t, 8> chunk{};
        if (chunkPosition + chunk.size() > size || read(chunkPosition, chunk.data(), chunk.size()) != chunk.size())
            break;
        std::copy_n(chunk.begin(), 4, lastId.begin());
        uint32_t length = LoadU32(chunk.data() + 4);
        if (lastId == kDataChunkId) {
            dataLength = length;
            break;
        }
        // Steps over the 8-byte chunk header and its contents: a chunk at 36 with length 26 leads
        // to 36 + 8 + 26 = 70. The position is 64-bit, so large lengths cannot wrap it back into
        // the file.
        chunkPosition += chunk.size() + uint64_t { length };
    }
    // Without a data chunk among those examined, the id of the last chunk read stays here (zeros
    // if there was none) with a length of 0.
    std::copy(lastId.begin(), lastId.end(), header.begin() + 36);
    StoreU32(header.data() + 40, dataLength);
    return header;
}

SoundHeader CaptureSoundHeader(std::span<const uint8_t> sound)
{
    return CaptureSoundHeader(MemoryReader(sound), sound.size());
}

// Chunk positions count from the sound's first byte; adding `start` lets a sound inside a pack be
// read as if it were a file of its own.
SoundHeader CaptureSoundHeader(const Platform::File& file, uint64_t start, uint64_t size)
{
    return CaptureSoundHeader(
        [&file, start](uint64_t offset, void* buffer, size_t count) { return file.ReadAt(start + offset, buffer, count); },
        size);
}

bool CompareSoundListRecords(const SoundListRecord& a, const SoundListRecord& b)
{
    return NameLess(a.name, b.name);
}

// Takes the key first and the record second, the argument order std::upper_bound expects. It must
// order names as CompareSoundListRecords does, or searches would miss.
bool CompareSoundListKey(std::string_view name, const SoundListRecord& record)
{
    return NameLess(name, record.name);
}

// All or nothing: `ok` is set only after the last check, and each failure leaves the records
// empty.
SoundList ParseSoundList(std::span<const uint8_t> bytes)
{
    SoundList result;
    SpanReader reader(bytes);
    uint32_t rawCount = 0;
    if (!reader.ReadU32(rawCount)) {
        result.error = "the record count is cut short";
        return result;
    }
    auto count = static_cast<int32_t>(rawCount);
    if (count > 0) {
        // Checked before the reserve, so a false count cannot claim memory the file could never
        // fill.
        if (static_cast<uint64_t>(count) > reader.Remaining() / (kSoundListRecordFixedSize + 1)) {
            result.error = "the record count does not fit the file";
            return result;
        }
        result.records.reserve(static_cast<size_t>(count));
    }
    for (int32_t i = 0; i < count; ++i) {
        uint16_t nameLength = 0;
        std::span<const uint8_t> name;
        std::span<const uint8_t> header;
        SoundListRecord record;
        if (!reader.ReadU16(nameLength) || !reader.ReadBytes(nameLength, name) ||
            !reader.ReadBytes(kSoundHeaderSize, header) || !reader.ReadU32(record.timeStamp)) {
            result.error = "record " + std::to_string(i) + " runs past the end";
            result.records.clear();
            return result;
        }
        record.name = AsText(name);
        std::copy(header.begin(), header.end(), record.header.begin());
        if (!IsValidStoreName(record.name)) {
            result.error = "record " + std::to_string(i) + " has an invalid name";
            result.records.clear();
            return result;
        }
        // Lookups are binary searches, so the order must hold.
        if (!result.records.empty() && !CompareSoundListRecords(result.records.back(), record)) {
            result.error = "record " + std::to_string(i) + " is out of name order";
            result.records.clear();
            return result;
        }
        result.records.push_back(std::move(record));
    }
    if (reader.Remaining() != 0) {
        result.error = "bytes are left over after the last record";
        result.records.clear();
        return result;
    }
    result.ok = true;
    return result;
}

// Takes the list by value, since it sorts its own copy into the order ParseSoundList demands.
std::vector<uint8_t> SerializeSoundList(std::vector<SoundListRecord> records)
{
    std::stable_sort(records.begin(), records.end(), CompareSoundListRecords);
    std::vector<uint8_t> out;
    AppendU32(out, static_cast<uint32_t>(records.size()));
    for (const SoundListRecord& record : records) {
        AppendU16(out, static_cast<uint16_t>(record.name.size()));
        out.insert(out.end(), record.name.begin(), record.name.end());
        out.insert(out.end(), record.header.begin(), record.header.end());
        AppendU32(out, record.timeStamp);
    }
    return out;
}

WritePackResult WriteGroupPack(std::string_view packPath, std::span<const PackInput> inputs)
{
    using Failure = WritePackResult::Failure;

    // Runs parallel to `inputs`: names[i] is the upper-case form of inputs[i].name, and both are
    // reached through `order`.
    std::vector<std::string> names;
    names.reserve(inputs.size());
    uint64_t directoryLength = 0;
    for (const PackInput& input : inputs) {
        names.push_back(StringToUpper(input.name));
        if (!IsValidStoreName(names.back()))
            return { Failure::InvalidName, input.name };
        // Must equal exactly what is appended per file below, as the bodies are placed behind this
        // length. One file "a.txt" of 3 bytes gives 14 + 5 = 19, so its body starts at
        // kGroupHeaderSize + 19 and the pack ends 3 bytes later.
        directoryLength += names.back().size() + kDirectoryRecordFixedSize;
    }
    if (kGroupHeaderSize + directoryLength > kLargestPack)
        return { Failure::TooLarge, {} };

    // Sorts indices instead of the inputs, which may hold whole files. Equal names go newest
    // first, and equal time stamps keep the order given.
    std::vector<size_t> order(inputs.size());
    std::iota(order.begin(), order.end(), size_t { 0 });
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        int byName = names[a].compare(names[b]);
        if (byName != 0)
            return byName < 0;
        return inputs[a].timeStamp > inputs[b].timeStamp;
    });

    auto output = Platform::AtomicFile::Create(packPath);
    if (!output)
        return { Failure::OutputFailed, {} };
    Platform::File& pack = output->GetFile();

    // The bodies go first, behind room for the header and directory, so that
    // each source is read once and its real length becomes the record's size.
    std::vector<uint8_t> directory;
    directory.reserve(directoryLength);
    std::vector<uint8_t> block;
    uint64_t position = kGroupHeaderSize + directoryLength;
    for (size_t index : order) {
        const PackInput& input = inputs[index];
        const uint64_t offset = position;
        if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&input.body)) {
            if (offset + bytes->size() > kLargestPack)
                return { Failure::TooLarge, input.name };
            if (!pack.WriteAt(offset, bytes->data(), bytes->size()))
                return { Failure::OutputFailed, {} };
            position += bytes->size();
        } else {
            auto source = Platform::File::Open(std::get<std::string>(input.body), Platform::OpenMode::Read);
            if (!source)
                return { Failure::SourceUnreadable, input.name };
            block.resize(kCopyBlock);
            // A block that is not full ends the copy. A source of exactly one block needs a second
            // read, which returns 0 and writes nothing.
            for (uint64_t copied = 0;; ) {
                size_t got = source->ReadAt(copied, block.data(), block.size());
                if (position + got > kLargestPack)
                    return { Failure::TooLarge, input.name };
                if (got > 0 && !pack.WriteAt(position, block.data(), got))
                    return { Failure::OutputFailed, {} };
                position += got;
                copied += got;
                if (got < block.size())
                    break;
            }
        }
        AppendU16(directory, static_cast<uint16_t>(names[index].size()));
        directory.insert(directory.end(), names[index].begin(), names[index].end());
        // The casts lose nothing: each body was checked to end within kLargestPack. `position` has
        // already moved past the body, so the difference is its real size.
        AppendU32(directory, static_cast<uint32_t>(offset));
        AppendU32(directory, static_cast<uint32_t>(position - offset));
        AppendU32(directory, input.timeStamp);
    }

    const uint64_t packLength = position;
    // Possible only now, since the seed is the final length and source files showed their sizes
    // only while being copied.
    ScrambleDirectory(packLength, directory);
    std::vector<uint8_t> header;
    AppendU32(header, kGroupMagic);
    AppendU32(header, kGroupVersion);
    AppendU32(header, static_cast<uint32_t>(inputs.size()));
    AppendU32(header, static_cast<uint32_t>(directoryLength));
    // Commit comes last and only after both writes succeed; every failure above returns without
    // reaching it.
    if (!pack.WriteAt(0, header.data(), header.size()) ||
        !pack.WriteAt(kGroupHeaderSize, directory.data(), directory.size()) || !output->Commit())
        return { Failure::OutputFailed, {} };
    return {};
}

} // namespace Glim::GroupFileStore
