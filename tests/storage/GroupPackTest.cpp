/*
 * Checks the group pack writer, the pack parser and the reader that takes a directory in blocks,
 * then the capture of a sound's header and the sound list format. Malformed packs come from
 * RawPack: a test takes a well-formed one, breaks a field, and Build serialises and scrambles the
 * result, so a refusal can be traced to its cause. The writer tests go through real files in a
 * temporary folder and read them back with the parser. The sound tests build WAV bytes with
 * MakeWav and look at fixed offsets of the captured header. Refused packs and lists must come back
 * with no records at all.
 */
#include "storage/GroupPack.h"

#include "platform/files/FileSystem.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace GroupPackCases {

using namespace Glim::GroupFileStore;

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Writes the low 16 bits, low byte first, so 200 becomes C8 00. The parameter is 32 bits wide to
// take RawRecord::nameLength as it is; anything above 65535 would lose its upper half.
void PutU16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Low byte first: 1000 becomes E8 03 00 00.
void PutU32(Bytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutText(Bytes& out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// A pack laid out by hand, so that a test can break any field the writer
// would never get wrong.
struct RawRecord {
    std::string name;
    uint32_t nameLength;   // as written; normally name.size()
    // Counted from the start of the file, not from the end of the directory. Layout fills it in.
    uint32_t offset;
    uint32_t size;
    uint32_t timeStamp;
};

// The counts and lengths here are independent of the records: Build writes them as they stand, and
// only Layout derives directoryLength and the offsets. A test can therefore let the header and the
// records contradict each other.
struct RawPack {
    std::string magic = "FPRG";
    // Layout does not touch this, so a test that adds or removes records has to set it itself.
    uint32_t fileCount = 0;
    uint32_t directoryLength = 0;
    std::vector<RawRecord> records;
    Bytes bodies;
    // Appended after the last record but not counted by Layout; a test that wants them inside the
    // directory must raise directoryLength by hand.
    Bytes extraDirectoryBytes;
    size_t cutTo = SIZE_MAX;   // the finished file is cut to this length

    // Two well-formed records with bodies "alpha" and "beta!".
    static RawPack Valid()
    {
        RawPack pack;
        // The zero offsets are placeholders. Layout makes the directory 19 + 23 = 42 bytes, so the
        // bodies start at 58 and 63 and the whole file is 68 bytes long. The damage cases below
        // rely on these numbers.
        pack.records = { { "A.TXT", 5, 0, 5, 100 }, { "DIR\\B.TXT", 9, 0, 5, 200 } };
        pack.bodies = ToBytes("alphabeta!");
        pack.fileCount = 2;
        pack.Layout();
        return pack;
    }
    // Directory length and body offsets from the records as they stand.
    void Layout()
    {
        // Starts again from zero so that a test may call Layout a second time after changing a
        // name.
        directoryLength = 0;
        // Beside its name a record takes 14 bytes: 2 for the name length and 4 each for offset,
        // size and time stamp. The stated nameLength is used, not name.size(), so the two must
        // agree for the layout to match what Build writes.
        for (const RawRecord& record : records)
            directoryLength += record.nameLength + 14;
        // The header is 16 bytes: the magic and three 32-bit fields. Bodies follow the directory
        // back to back in record order, which is the order `bodies` must be in.
        uint32_t offset = 16 + directoryLength;
        for (RawRecord& record : records) {
            record.offset = offset;
            offset += record.size;
        }
    }
    Bytes Build() const
    {
        // The directory is gathered on its own first because its real size, not the claimed
        // directoryLength, decides how many bytes are scrambled.
        Bytes directory;
        for (const RawRecord& record : records) {
            PutU16(directory, record.nameLength);
            PutText(directory, record.name);
            PutU32(directory, record.offset);
            PutU32(directory, record.size);
            PutU32(directory, record.timeStamp);
        }
        directory.insert(directory.end(), extraDirectoryBytes.begin(), extraDirectoryBytes.end());
        Bytes pack;
        PutText(pack, magic);
        PutU32(pack, 1);
        PutU32(pack, fileCount);
        PutU32(pack, directoryLength);
        size_t directoryStart = pack.size();
        pack.insert(pack.end(), directory.begin(), directory.end());
        pack.insert(pack.end(), bodies.begin(), bodies.end());
        // The cut comes before the scrambling because the length of the finished file is the
        // scrambling seed. Scrambling first would leave a cut file with a directory that
        // unscrambles to noise.
        if (cutTo < pack.size())
            pack.resize(cutTo);
        // Both ends are clamped to what the cut left. With cutTo 10 the start falls from 16 to 10
        // and the count to 0, giving an empty span instead of one past the buffer.
        std::span<uint8_t> scrambled(pack.data() + std::min(directoryStart, pack.size()),
            std::min(directory.size(), pack.size() - std::min(directoryStart, pack.size())));
        ScrambleDirectory(pack.size(), scrambled);
        return pack;
    }
};

// One function both scrambles and unscrambles, so applying it twice with the same length must give
// the input back. The two checks in between rule out a function that does nothing and one that
// ignores the length.
TEST(GroupPackScramble, IsItsOwnInverseAndDependsOnTheLength)
{
    Bytes original = ToBytes("A\\DIRECTORY\\OF\\NAMES.PNG and some more bytes");
    Bytes bytes = original;
    ScrambleDirectory(12345, bytes);
    EXPECT_NE(bytes, original);
    Bytes otherSeed = original;
    ScrambleDirectory(12346, otherSeed);
    EXPECT_NE(otherSeed, bytes);
    ScrambleDirectory(12345, bytes);
    EXPECT_EQ(bytes, original);
}

// Takes inputs through WriteGroupPack to disk and back through ParseGroupPack, and compares names,
// time stamps and bodies.
TEST(GroupPackWriter, WritesWhatTheReaderReadsBack)
{
    TestSupport::TempFolder folder;
    std::string source = folder.Write("source.bin", "from a file").string();
    // The inputs are deliberately out of order and in mixed case. A body is given either as bytes
    // or as the path of a file to read, and an empty body is a valid entry.
    std::vector<PackInput> inputs = {
        { "zeta\\last.txt", 30, ToBytes("last") },
        { "Images\\Door.png", 10, source },
        { "images\\door.png", 20, ToBytes("newer copy") },   // same name: kept, newest first
        { "empty.dat", 5, Bytes {} },
    };
    std::string packPath = (folder.Path() / "out.grp").string();
    WritePackResult result = WriteGroupPack(packPath, inputs);
    ASSERT_TRUE(result.Ok());

    auto pack = Platform::ReadWholeFile(packPath);
    ASSERT_TRUE(pack);
    GroupDirectory directory = ParseGroupPack(*pack);
    ASSERT_EQ(directory.status, PackStatus::Ok) << directory.error;
    struct Expected {
        std::string name;
        uint32_t timeStamp;
        std::string body;
    };
    // Names come back in upper case and sorted. Between the two doors the time stamp decides: 20
    // stands before 10, although 10 was given first.
    std::vector<Expected> expected = {
        { "EMPTY.DAT", 5, "" },
        { "IMAGES\\DOOR.PNG", 20, "newer copy" },
        { "IMAGES\\DOOR.PNG", 10, "from a file" },
        { "ZETA\\LAST.TXT", 30, "last" },
    };
    // Has to stop the test when it fails, since the loop indexes directory.records by the expected
    // count.
    ASSERT_EQ(directory.records.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const DirectoryRecord& record = directory.records[i];
        EXPECT_EQ(record.name, expected[i].name);
        EXPECT_EQ(record.timeStamp, expected[i].timeStamp);
        // The sum is taken in 64 bits so that it cannot wrap and slip under the file size. It is
        // an assertion because the next check forms iterators from these numbers.
        ASSERT_LE(uint64_t { record.offset } + record.size, pack->size());
        EXPECT_EQ(std::string(pack->begin() + record.offset, pack->begin() + record.offset + record.size),
            expected[i].body);
    }
}

// With no inputs there is neither directory nor body, and the parser must accept such a file as a
// valid pack with no records.
TEST(GroupPackWriter, AnEmptyPackIsItsHeaderAlone)
{
    TestSupport::TempFolder folder;
    std::string packPath = (folder.Path() / "empty.grp").string();
    ASSERT_TRUE(WriteGroupPack(packPath, {}).Ok());
    auto pack = Platform::ReadWholeFile(packPath);
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->size(), kGroupHeaderSize);
    GroupDirectory directory = ParseGroupPack(*pack);
    EXPECT_EQ(directory.status, PackStatus::Ok);
    EXPECT_TRUE(directory.records.empty());
}

// A failed write must not touch the pack already there, whether the cause is a source that cannot
// be read or a name that is not allowed.
TEST(GroupPackWriter, FailsWholeAndLeavesAnOldPackAlone)
{
    TestSupport::TempFolder folder;
    std::string packPath = folder.Write("out.grp", "old pack").string();
    std::string missing = (folder.Path() / "missing.bin").string();

    // The readable input comes first, so the writer has a good entry in hand when it meets the
    // missing one. The result must name the input at fault, not the pack.
    std::vector<PackInput> unreadable = { { "A.TXT", 1, ToBytes("a") }, { "B.TXT", 2, missing } };
    WritePackResult result = WriteGroupPack(packPath, unreadable);
    EXPECT_EQ(result.failure, WritePackResult::Failure::SourceUnreadable);
    EXPECT_EQ(result.name, "B.TXT");

    std::vector<PackInput> badName = { { "..\\escape.txt", 1, ToBytes("a") } };
    EXPECT_EQ(WriteGroupPack(packPath, badName).failure, WritePackResult::Failure::InvalidName);

    EXPECT_EQ(folder.Read("out.grp"), "old pack");
    // Only out.grp may be in the folder: missing.bin was never created, so a second entry could
    // only come from the writer.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << "a temporary file was left";
}

TEST(GroupPackReader, SaysWhyAFileIsNoPack)
{
    // The last two texts are 16 bytes, as long as a whole header, so length cannot be what refuses
    // them. The lower-case one shows that the magic is compared with regard to case.
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        { "", "it is empty" },
        { "FPR", "it is too short to be a pack" },
        { "ZIP!000000000000", "it does not begin as a pack does" },
        { "fprg000000000000", "it does not begin as a pack does" },
    };
    for (const auto& c : cases) {
        GroupDirectory directory = ParseGroupPack(ToBytes(c.text));
        EXPECT_EQ(directory.status, PackStatus::NotAPack) << c.text;
        EXPECT_EQ(directory.error, c.why) << c.text;
        EXPECT_TRUE(directory.records.empty());
    }
}

// The counts stay zero here and Layout is not called, so the 16-byte header is followed directly
// by 18 bytes that belong to no record. The parser lets such bytes pass.
TEST(GroupPackReader, AnEmptyDirectoryFollowedByBytesHoldsNoFiles)
{
    RawPack pack;
    pack.bodies = ToBytes("bytes nobody names");
    GroupDirectory directory = ParseGroupPack(pack.Build());
    EXPECT_EQ(directory.status, PackStatus::Ok);
    EXPECT_TRUE(directory.records.empty());
}

// Each case spoils a fresh valid pack. A file that begins as a pack but contradicts itself must be
// Damaged, not NotAPack, and must yield no records, not even the good ones before the fault.
TEST(GroupPackReader, RefusesADamagedPackWhole)
{
    struct Case {
        const char* what;
        std::function<void(RawPack&)> damage;
    };
    // Replacement names keep the old length of 5 or 9 bytes, so that the name is the only fault.
    // Most body cases turn on the 68-byte file: offset 63 with size 6 ends at 69; with size
    // 0xFFFFFFFF a 32-bit sum wraps to 62 and would look fine; offset 20 lies within the
    // directory, which spans 16 to 57; and dropping a body byte leaves 67 where the second body
    // needs 68.
    const Case cases[] = {
        { "header cut short", [](RawPack& p) { p.cutTo = 10; } },
        { "directory past the end", [](RawPack& p) { p.directoryLength = 1000; } },
        { "file count past the directory", [](RawPack& p) { p.fileCount = 3; } },
        { "huge file count", [](RawPack& p) { p.fileCount = 0xFFFFFFFF; } },
        { "bytes after the last record",
            [](RawPack& p) {
                p.extraDirectoryBytes = { 0, 0, 0 };
                // The length grows from 42 to 45 and each offset moves by 3, so bounds and bodies
                // still agree. What remains wrong is that two records do not use up the directory.
                p.directoryLength += 3;
                for (RawRecord& r : p.records)
                    r.offset += 3;
            } },
        { "name length runs past the directory", [](RawPack& p) { p.records[1].nameLength = 200; } },
        { "empty name", [](RawPack& p) { p.records[0] = { "", 0, 0, 5, 1 }; p.Layout(); } },
        { "name over 511 bytes",
            [](RawPack& p) {
                // 512 is the first length over the limit and still fits the 16-bit length field.
                // Layout then moves the offsets, so nothing but the length is at fault.
                p.records[0].name = std::string(512, 'A');
                p.records[0].nameLength = 512;
                p.Layout();
            } },
        { "absolute name", [](RawPack& p) { p.records[0].name = "\\A.TX"; } },
        { "parent component", [](RawPack& p) { p.records[1].name = "..\\BB.TXT"; } },
        { "dot component", [](RawPack& p) { p.records[1].name = "DIR\\.\\B.T"; } },
        { "empty component", [](RawPack& p) { p.records[1].name = "DIR\\\\B.TX"; } },
        { "trailing separator", [](RawPack& p) { p.records[1].name = "DIR\\B.TX\\"; } },
        { "drive letter", [](RawPack& p) { p.records[1].name = "C:\\B.TXTX"; } },
        { "forward slash", [](RawPack& p) { p.records[1].name = "DIR/B.TXT"; } },
        { "control byte", [](RawPack& p) { p.records[0].name = std::string("A\0TXT", 5); } },
        { "body past the end", [](RawPack& p) { p.records[1].size = 6; } },
        { "body offset past the end", [](RawPack& p) { p.records[0].offset = 0x7FFFFFFF; } },
        { "offset plus size wraps 32 bits", [](RawPack& p) { p.records[1].size = 0xFFFFFFFF; } },
        { "body inside the directory", [](RawPack& p) { p.records[0].offset = 20; } },
        { "body file cut short", [](RawPack& p) { p.bodies.pop_back(); } },
    };
    // Shows that the untouched pack is accepted; otherwise the refusals below could have a cause
    // other than the damage.
    ASSERT_EQ(ParseGroupPack(RawPack::Valid().Build()).status, PackStatus::Ok);
    for (const Case& c : cases) {
        RawPack pack = RawPack::Valid();
        c.damage(pack);
        GroupDirectory directory = ParseGroupPack(pack.Build());
        EXPECT_EQ(directory.status, PackStatus::Damaged) << c.what;
        EXPECT_FALSE(directory.error.empty()) << c.what;
        EXPECT_TRUE(directory.records.empty()) << c.what;
    }
}

// A pack whose head claims a directory of gigabytes: its declared sizes are
// checked against what a pack of its length can hold before anything else
// is read; a directory that fits is read a block at a time, refused at its
// first bad record, and the stop test is asked before each block. The
// reader stands for a sparse file: its header, then zeros, counting what is
// asked of it.
TEST(GroupPackReader, AHugeDirectoryIsRefusedOrStoppedBeforeItIsRead)
{
    constexpr uint64_t kGiB = uint64_t { 1 } << 30;
    // The magic, then the whole header: what is read before the directory.
    constexpr uint64_t kHead = 4 + 16;
    struct Case {
        const char* what;
        uint64_t packLength;
        uint32_t fileCount;
        uint32_t directoryLength;
        bool stop;
        PackStatus status;
        // Null where the wording of the error is not checked, only the status.
        const char* error;
        uint64_t mostRead;   // bytes the reader may be asked for
    };
    // In the two 4 GiB cases the directory fills everything after the 16-byte header, so the
    // declared sizes agree and reading has to begin. They may cost up to 1 MiB beyond the head, or
    // nothing beyond it when the stop test says so. The other two are refused from the header
    // alone.
    const Case cases[] = {
        { "64 GiB claiming a directory of 4 GiB", 64 * kGiB, 1000, 0xFFFFFF00u, false, PackStatus::Damaged,
            "it is longer than a pack can be", kHead },
        { "4 GiB claiming a directory of its length", 0xFFFFFFFFu, 1000, 0xFFFFFFFFu - 16, false,
            PackStatus::Damaged, nullptr, kHead + (1 << 20) },
        { "the same, the program ending", 0xFFFFFFFFu, 1000, 0xFFFFFFFFu - 16, true, PackStatus::Stopped, nullptr,
            kHead },
        { "a directory past the pack", 1 << 20, 10, 2 << 20, false, PackStatus::Damaged,
            "the directory runs past the end of the pack", kHead },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes header;
        PutText(header, "FPRG");
        PutU32(header, 1);
        PutU32(header, c.fileCount);
        PutU32(header, c.directoryLength);
        uint64_t asked = 0;
        const ByteReader read = [&](uint64_t offset, void* buffer, size_t count) -> size_t {
            // Counts what was asked for, not what was delivered, so an oversized request shows up
            // even near the end of the pack.
            asked += count;
            const size_t available = static_cast<size_t>(std::min<uint64_t>(count, c.packLength - offset));
            auto* bytes = static_cast<uint8_t*>(buffer);
            for (size_t i = 0; i < available; ++i)
                bytes[i] = offset + i < header.size() ? header[offset + i] : 0;
            return available;
        };
        int asks = 0;
        const StopTest stop = [&] {
            ++asks;
            return c.stop;
        };
        GroupDirectory directory = ReadGroupDirectory(read, c.packLength, stop);
        EXPECT_EQ(directory.status, c.status) << directory.error;
        if (c.error != nullptr) {
            EXPECT_EQ(directory.error, c.error);
        }
        EXPECT_TRUE(directory.records.empty());
        EXPECT_LE(asked, c.mostRead);
        // The stop test belongs to the directory blocks: it must be asked in the two cases that
        // get that far, and not at all when the header already settles the matter.
        EXPECT_EQ(asks > 0, c.mostRead > kHead || c.stop);
    }
}

// A WAV file: RIFF header, a format chunk of `formatLength` bytes, the given
// chunks, then a "data" chunk of `dataLength` bytes (its body omitted).
Bytes MakeWav(uint32_t formatLength, const std::vector<std::pair<std::string, uint32_t>>& chunks, uint32_t dataLength)
{
    Bytes wav;
    PutText(wav, "RIFF");
    // A fixed value that does not match the real length of these files, so the expectations below
    // cannot rest on it.
    PutU32(wav, 1000);
    PutText(wav, "WAVE");
    PutText(wav, "fmt ");
    PutU32(wav, formatLength);
    Bytes format;
    // The fields agree with each other: 2 channels of 16 bits make a block of 4 bytes, and 22050
    // blocks a second make 88200 bytes.
    PutU16(format, 1);       // PCM
    PutU16(format, 2);       // channels
    PutU32(format, 22050);   // sample rate
    PutU32(format, 88200);   // byte rate
    PutU16(format, 4);       // block alignment
    PutU16(format, 16);      // bits per sample
    // Pads a longer format chunk with zeros; at 18 bytes the two extra ones are an extension size
    // of 0.
    format.resize(formatLength, 0);
    wav.insert(wav.end(), format.begin(), format.end());
    for (const auto& [id, length] : chunks) {
        PutText(wav, id);
        PutU32(wav, length);
        wav.insert(wav.end(), length, 0x55);
    }
    PutText(wav, "data");
    PutU32(wav, dataLength);
    return wav;
}

uint32_t HeaderU32(const SoundHeader& header, size_t at)
{
    // The top byte is widened before the shift because a plain byte would be promoted to int,
    // where a shift by 24 can reach the sign bit.
    return header[at] | (header[at + 1] << 8) | (header[at + 2] << 16) | (uint32_t { header[at + 3] } << 24);
}

// Offset 36 is where the first chunk after a 16-byte format begins, with its length at 40. The
// captured header keeps the id and length there whatever chunks the sound really has.
std::string HeaderId(const SoundHeader& header)
{
    return std::string(header.begin() + 36, header.begin() + 40);
}

// When the walk finds "data", its id and length land at 36 and 40. When it ends early, the id is
// that of the last chunk header it read, or zeros if it read none, and the length is 0.
TEST(SoundHeaderCapture, WalksTheChunksAfterTheFormatChunk)
{
    struct Case {
        const char* what;
        Bytes sound;
        std::string id;
        uint32_t dataLength;
    };
    Bytes truncated = MakeWav(16, { { "LIST", 10 } }, 777);
    // The 62-byte file shrinks to 56, leaving two bytes of the data chunk's header, so LIST is the
    // last chunk read whole.
    truncated.resize(truncated.size() - 6);   // the data chunk's header cut
    Bytes hugeFormat = MakeWav(16, {}, 9);
    // Offset 16 holds the length of the format chunk. At 0xFFFFFFFF there is no next chunk to go
    // to, hence the id of zeros.
    std::fill_n(hugeFormat.begin() + 16, 4, 0xFF);
    Bytes hugeChunk = MakeWav(16, { { "JUNK", 4 } }, 9);
    // Offset 40 holds the length of the JUNK chunk, the first after the format. Its id has been
    // read by then and stays in the header.
    std::fill_n(hugeChunk.begin() + 40, 4, 0xFF);
    // The walk looks at no more than four chunk headers: with three chunks in front, "data" is the
    // fourth and is found; with four in front, it stops at "smpl". The data lengths reach past the
    // end of these files and are reported all the same.
    const Case cases[] = {
        { "data right after a 16-byte format", MakeWav(16, {}, 4000), "data", 4000 },
        { "18-byte format with extension size", MakeWav(18, {}, 4001), "data", 4001 },
        { "LIST chunk before data", MakeWav(16, { { "LIST", 26 } }, 4002), "data", 4002 },
        { "three chunks before data", MakeWav(16, { { "LIST", 4 }, { "fact", 4 }, { "cue ", 8 } }, 4003), "data", 4003 },
        { "four chunks before data", MakeWav(16, { { "LIST", 4 }, { "fact", 4 }, { "cue ", 8 }, { "smpl", 2 } }, 4004),
            "smpl", 0 },
        { "data header cut short", truncated, "LIST", 0 },
        { "format length beyond the file", hugeFormat, std::string(4, '\0'), 0 },
        { "chunk length beyond the file", hugeChunk, "JUNK", 0 },
        { "not a WAV at all", ToBytes("Ogg"), std::string(4, '\0'), 0 },
    };
    for (const Case& c : cases) {
        SoundHeader header = CaptureSoundHeader(c.sound);
        EXPECT_EQ(HeaderId(header), c.id) << c.what;
        EXPECT_EQ(HeaderU32(header, 40), c.dataLength) << c.what;
        // The first 36 bytes are copied as they are, or as many as the sound has: three for "Ogg".
        size_t kept = std::min<size_t>(36, c.sound.size());
        EXPECT_TRUE(std::equal(c.sound.begin(), c.sound.begin() + static_cast<ptrdiff_t>(kept), header.begin()))
            << c.what;
    }
    // The sample rate and byte rate stay where the sound code reads them.
    SoundHeader header = CaptureSoundHeader(MakeWav(18, {}, 1));
    EXPECT_EQ(HeaderU32(header, 24), 22050u);
    EXPECT_EQ(HeaderU32(header, 28), 88200u);
}

TEST(SoundHeaderCapture, ReadsNothingBeyondTheSound)
{
    // A packed sound is followed by other files' bytes; a chunk walk that
    // leaves the sound must not find a "data" chunk there.
    Bytes sound = MakeWav(16, { { "LIST", 8 } }, 50);
    // The sound is 60 bytes with its data header and 52 without it. That header stays in the
    // buffer right behind the span, so a walk that overruns would find it and report 50 instead of
    // 0.
    size_t soundSize = sound.size() - 8;   // the "data" header lies beyond the sound
    SoundHeader header = CaptureSoundHeader(std::span<const uint8_t>(sound.data(), soundSize));
    EXPECT_EQ(HeaderU32(header, 40), 0u);

    // The same sound again, 100 bytes into a larger buffer and read through a callback. Offsets
    // given to the callback count from the start of the sound, so it adds the 100 itself.
    Bytes padded(100, 0xEE);
    padded.insert(padded.end(), sound.begin(), sound.end());
    int reads = 0;
    header = CaptureSoundHeader(
        [&](uint64_t offset, void* buffer, size_t count) -> size_t {
            ++reads;
            EXPECT_LE(offset + count, soundSize);
            std::memcpy(buffer, padded.data() + 100 + offset, count);
            return count;
        },
        soundSize);
    // Without a read, the bounds check inside the callback would have proved nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(HeaderU32(header, 40), 0u);
}

// Fills the whole header with one byte value, so a test can tell whose header it got back.
SoundListRecord Record(std::string name, uint32_t timeStamp, uint8_t fill)
{
    SoundListRecord record;
    record.name = std::move(name);
    record.timeStamp = timeStamp;
    record.header.fill(fill);
    return record;
}

TEST(SoundListFormat, RoundTripsSortedByName)
{
    std::vector<SoundListRecord> records = {
        Record("SOUNDS\\Z.WAV", 3, 0x33),
        Record("MUSIC\\THEME.OGG", 1, 0x11),
        Record("SOUNDS\\A.WAV", 2, 0x22),
    };
    Bytes bytes = SerializeSoundList(records);
    // A 4-byte count, the fixed part of three records, and the lengths of the three names.
    EXPECT_EQ(bytes.size(), 4 + 3 * kSoundListRecordFixedSize + 12 + 15 + 12);
    SoundList list = ParseSoundList(bytes);
    ASSERT_TRUE(list.ok) << list.error;
    ASSERT_EQ(list.records.size(), 3u);
    EXPECT_EQ(list.records[0].name, "MUSIC\\THEME.OGG");
    EXPECT_EQ(list.records[1].name, "SOUNDS\\A.WAV");
    EXPECT_EQ(list.records[2].name, "SOUNDS\\Z.WAV");
    EXPECT_EQ(list.records[1].timeStamp, 2u);
    // The input had this record last, so the check shows that the header moved together with its
    // name when the list was sorted.
    EXPECT_EQ(list.records[1].header, Record("", 0, 0x22).header);
}

// The count is taken as signed: 0xFFFFFFFF is -1 and 0x80000000 the lowest 32-bit value. Nothing
// follows it here; the same negative count with records behind it is refused in the next test.
TEST(SoundListFormat, ACountOfZeroOrLessMeansNoRecords)
{
    for (uint32_t count : { 0u, 0xFFFFFFFFu, 0x80000000u }) {
        Bytes bytes;
        PutU32(bytes, count);
        SoundList list = ParseSoundList(bytes);
        EXPECT_TRUE(list.ok) << count;
        EXPECT_TRUE(list.records.empty());
    }
}

TEST(SoundListFormat, RefusesADamagedCache)
{
    Bytes valid = SerializeSoundList({ Record("A.WAV", 1, 1), Record("B.WAV", 2, 2) });
    auto withCount = [&](uint32_t count) {
        Bytes bytes = valid;
        bytes[0] = static_cast<uint8_t>(count);
        bytes[1] = static_cast<uint8_t>(count >> 8);
        bytes[2] = static_cast<uint8_t>(count >> 16);
        bytes[3] = static_cast<uint8_t>(count >> 24);
        return bytes;
    };
    auto cut = [&](size_t length) { return Bytes(valid.begin(), valid.begin() + static_cast<ptrdiff_t>(length)); };
    // The serialiser sorts the records, so the names are in order wherever the bad one falls, and
    // only the name itself can cause the refusal.
    auto withName = [&](const std::string& first) {
        return SerializeSoundList({ Record(first, 1, 1), Record("Z.WAV", 2, 2) });
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes trailing = valid;
    trailing.push_back(0);
    Bytes negativeWithBytes = withCount(0xFFFFFFFF);
    Bytes outOfOrder = valid;
    // Offset 6 is the first name, after the 4-byte count and a 2-byte name length. The second lies
    // 5 name bytes, 48 bytes of time stamp and header, and another 2-byte length further on, at
    // 61.
    std::swap(outOfOrder[6], outOfOrder[6 + 5 + 48 + 2]);   // "A.WAV" and "B.WAV" trade first letters
    // The order must be strictly rising, so a repeated name is refused as well. The list must also
    // end exactly where its last record does: one byte missing and one byte over are both damage.
    const Case cases[] = {
        { "count cut short", cut(3) },
        { "more records counted than present", withCount(3) },
        { "huge count", withCount(0x7FFFFFFF) },
        { "record cut short", cut(valid.size() - 1) },
        { "bytes after the last record", trailing },
        { "records but a negative count", negativeWithBytes },
        { "out of name order", outOfOrder },
        { "name twice", SerializeSoundList({ Record("A.WAV", 1, 1), Record("A.WAV", 2, 2) }) },
        { "empty name", withName("") },
        { "parent component", withName("..\\A.WAV") },
        { "absolute name", withName("\\A.WAV") },
    };
    for (const Case& c : cases) {
        SoundList list = ParseSoundList(c.bytes);
        EXPECT_FALSE(list.ok) << c.what;
        EXPECT_FALSE(list.error.empty()) << c.what;
        EXPECT_TRUE(list.records.empty()) << c.what;
    }
}

} // namespace
