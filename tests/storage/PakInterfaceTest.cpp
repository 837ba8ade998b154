/*
 * Checks the parsing of pack files, whose directory of names, sizes and file times comes before
 * the bodies, and the PakInterface class that mounts them. PakBuilder writes such packs byte by
 * byte, well formed or broken. ParsePakDirectory gets the bytes directly, while the mounting tests
 * write them to a temporary folder and start GroupFileStore on it first. Mounted packs merge into
 * one table of records keyed by upper-case name. The last tests cover file reading through the
 * store and the shared instance.
 */
#include "storage/PakInterface.h"

#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace PakInterfaceCases {

using namespace Glim;

using Bytes = std::vector<uint8_t>;

// A pack file laid out field by field, so a test can break any of them.
class PakBuilder {
public:
    explicit PakBuilder(uint32_t magic = kPakMagic, uint32_t version = kPakVersion)
    {
        U32(magic);
        U32(version);
    }

    // Takes 14 bytes plus the name. The name length is a single byte, so names must stay within
    // 255 characters. The size is only a claim: the body is added by Text after End, in record
    // order.
    PakBuilder& Record(std::string_view name, uint32_t size, uint64_t fileTime = 0, uint8_t flags = 0)
    {
        U8(flags);
        U8(static_cast<uint8_t>(name.size()));
        Text(name);
        U32(size);
        U64(fileTime);
        return *this;
    }
    PakBuilder& End() { return U8(kPakEndOfDirectory); }
    PakBuilder& Text(std::string_view text)
    {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    PakBuilder& U8(uint8_t value)
    {
        m_bytes.push_back(value);
        return *this;
    }
    PakBuilder& U32(uint32_t value) { return Little(value, 4); }
    PakBuilder& U64(uint64_t value) { return Little(value, 8); }

    Bytes Build() const { return m_bytes; }
    std::string String() const { return std::string(m_bytes.begin(), m_bytes.end()); }

private:
    // Shifts instead of copying memory, so the low byte comes first on any host: 0x0102 with width
    // 4 gives 02 01 00 00.
    PakBuilder& Little(uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    Bytes m_bytes;
};

// Two files, "alpha" (5 bytes) and "beta!!" (6 bytes).
PakBuilder TwoFilePak()
{
    // The header takes 8 bytes, the records 26 and 19, the end mark 1, so alpha starts at offset
    // 54, beta!! at 59, and the file is 65 bytes long.
    PakBuilder pak;
    pak.Record("images\\a.png", 5, 0x01D0000000000001).Record("B.TXT", 6, 7).End().Text("alphabeta!!");
    return pak;
}

struct RejectedPak {
    const char* what;
    Bytes bytes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RejectedPak; failures then show the description and not the raw bytes.
void PrintTo(const RejectedPak& pak, std::ostream* out)
{
    *out << pak.what;
}

class PakHeaderRejection : public ::testing::TestWithParam<RejectedPak> {};

TEST_P(PakHeaderRejection, IsRefusedWithAReason)
{
    PakDirectory directory = ParsePakDirectory(GetParam().bytes);
    EXPECT_FALSE(directory.ok);
    EXPECT_TRUE(directory.records.empty());
    EXPECT_FALSE(directory.error.empty());
}

Bytes Cut(Bytes bytes, size_t length)
{
    bytes.resize(length);
    return bytes;
}

// Cut lengths add up the fields: 8 for the header, 3 for flags, length and the name A, then 2 of
// the 4 size bytes, or all 4 and 7 of the 8 time bytes. In the wrapping case 0xFFFFFFFF + 2 is 1
// in 32 bits, which would fit the one-byte body, so the sum must be kept wider. The last case
// claims a 1-byte body with nothing left.
INSTANTIATE_TEST_SUITE_P(PakHeader, PakHeaderRejection,
    ::testing::Values(
        RejectedPak { "empty file", {} },
        RejectedPak { "header cut short", Cut(PakBuilder().End().Build(), 7) },
        RejectedPak { "wrong magic", PakBuilder(0xBAC04AC1).End().Build() },
        RejectedPak { "version 1", PakBuilder(kPakMagic, 1).End().Build() },
        RejectedPak { "name longer than the file", PakBuilder().U8(0).U8(40).Text("abc").Build() },
        RejectedPak { "record cut in its size", Cut(PakBuilder().Record("A", 0).Build(), 8 + 3 + 2) },
        RejectedPak { "record cut in its file time", Cut(PakBuilder().Record("A", 0).Build(), 8 + 3 + 4 + 7) },
        RejectedPak { "empty name", PakBuilder().Record("", 0).End().Build() },
        RejectedPak { "name with a zero byte", PakBuilder().Record(std::string_view("A\0B", 3), 0).End().Build() },
        RejectedPak { "body beyond the file", PakBuilder().Record("A", 6).End().Text("12345").Build() },
        RejectedPak { "bodies summing past the file",
            PakBuilder().Record("A", 3).Record("B", 3).End().Text("12345").Build() },
        RejectedPak { "sizes wrapping 32 bits",
            PakBuilder().Record("A", 0xFFFFFFFF).Record("B", 2).End().Text("1").Build() },
        RejectedPak { "directory without an end swallowing a body", PakBuilder().Record("A", 1).Build() }),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "version 1" becomes
        // version_1; two descriptions must not turn into the same name.
        std::string name = info.param.what;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(PakHeader, AcceptsMinimalAndUnterminatedDirectories)
{
    struct Case {
        Bytes bytes;
        size_t records;
    };
    const Case cases[] = {
        { PakBuilder().End().Build(), 0 },
        { PakBuilder().Build(), 0 },                                      // ends at the end of the file
        { PakBuilder().Record("A", 0, 0, 0x7F).Record("B", 0).Build(), 2 },   // other flag bits ignored
    };
    for (const Case& c : cases) {
        PakDirectory directory = ParsePakDirectory(c.bytes);
        EXPECT_TRUE(directory.ok) << directory.error;
        EXPECT_EQ(directory.records.size(), c.records);
    }
}

TEST(PakHeader, OffsetsCountFromTheStartOfTheFile)
{
    const Bytes bytes = TwoFilePak().Build();
    PakDirectory directory = ParsePakDirectory(bytes);
    ASSERT_TRUE(directory.ok) << directory.error;
    ASSERT_EQ(directory.records.size(), 2u);
    // Adds the offset to the start of the whole file; an offset counted from the first body would
    // read header bytes here.
    auto body = [&](const PakDirectoryRecord& record) {
        return std::string(bytes.begin() + record.offset, bytes.begin() + record.offset + record.size);
    };
    EXPECT_EQ(directory.records[0].name, "images\\a.png");
    EXPECT_EQ(directory.records[0].fileTime, 0x01D0000000000001u);
    EXPECT_EQ(body(directory.records[0]), "alpha");
    EXPECT_EQ(directory.records[1].name, "B.TXT");
    EXPECT_EQ(body(directory.records[1]), "beta!!");
}

class PakInterfaceTest : public ::testing::Test {
protected:
    void TearDown() override { GroupFileStore::Shutdown(); }

    void InitStore() { GroupFileStore::Init(m_base.ProgramPath()); }

    TestSupport::TempFolder m_base;
};

TEST_F(PakInterfaceTest, MountReadsTheDirectoryBelowTheBaseFolder)
{
    const std::string pak = TwoFilePak().String();
    m_base.Write("main.pak", pak);
    InitStore();

    PakInterface pakInterface;
    ASSERT_TRUE(pakInterface.MountPackFile("Main.pak"));
    EXPECT_EQ(pakInterface.GetCollectionCount(), 1u);
    const auto& records = pakInterface.GetRecords();
    // Two files plus a record for the pack itself, which starts at 0 and spans the whole file.
    // Keys are upper case, while name keeps the spelling of the mount call or the directory.
    ASSERT_EQ(records.size(), 3u);

    const PakInterface::PakRecord& self = records.at("MAIN.PAK");
    EXPECT_EQ(self.name, "Main.pak");
    EXPECT_EQ(self.startOffset, 0u);
    EXPECT_EQ(self.size, pak.size());

    const PakInterface::PakRecord& image = records.at("IMAGES\\A.PNG");
    EXPECT_EQ(image.name, "images\\a.png");
    EXPECT_EQ(pak.substr(image.startOffset, image.size), "alpha");
    EXPECT_EQ(pak.substr(records.at("B.TXT").startOffset, 6), "beta!!");
}

TEST_F(PakInterfaceTest, LaterPackReplacesRecordsOfTheSameName)
{
    m_base.Write("main.pak", TwoFilePak().String());
    m_base.Write("patch.pak", PakBuilder().Record("b.txt", 3, 99).End().Text("new").String());
    InitStore();

    PakInterface pakInterface;
    ASSERT_TRUE(pakInterface.MountPackFile("main.pak"));
    ASSERT_TRUE(pakInterface.MountPackFile(m_base.ProgramPath() + "patch.pak"));   // full path
    EXPECT_EQ(pakInterface.GetCollectionCount(), 2u);
    // b.txt and B.TXT share one key, so the record from main.pak (6 bytes, time 7) gives way.
    // Collections count from 0 in mount order, so patch.pak is 1.
    const PakInterface::PakRecord& replaced = pakInterface.GetRecords().at("B.TXT");
    EXPECT_EQ(replaced.collection, 1u);
    EXPECT_EQ(replaced.fileTime, 99u);
    EXPECT_EQ(replaced.size, 3u);
}

TEST_F(PakInterfaceTest, BadOrMissingPackMountsNothing)
{
    m_base.Write("version1.pak", PakBuilder(kPakMagic, 1).End().String());
    m_base.Write("cut.pak", PakBuilder().U8(0).U8(9).Text("A").String());
    const std::string whole = TwoFilePak().String();
    // Keeps 64 of 65 bytes: the directory is whole, but the last body lacks its final byte.
    m_base.Write("short.pak", whole.substr(0, whole.size() - 1));
    m_base.Write("empty.pak", "");
    InitStore();

    PakInterface pakInterface;
    for (const char* name : { "version1.pak", "cut.pak", "short.pak", "empty.pak", "missing.pak", "..\\main.pak" }) {
        EXPECT_FALSE(pakInterface.MountPackFile(name)) << name;
        EXPECT_EQ(pakInterface.GetCollectionCount(), 0u) << name;
        EXPECT_TRUE(pakInterface.GetRecords().empty()) << name;
    }
}

TEST_F(PakInterfaceTest, FileOperationsGoToTheStore)
{
    // The literal is split because a hex escape takes every hex digit after it and would swallow
    // 123456789.
    m_base.Write("data/numbers.bin", std::string("\xF0" "123456789", 10));
    InitStore();
    PakInterface pakInterface;

    EXPECT_EQ(pakInterface.OpenFile("data\\missing.bin", "rb"), nullptr);
    GroupFileStore::HandlePtr file = pakInterface.OpenFile("DATA\\NUMBERS.BIN", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(pakInterface.ReadChar(file.get()), -16);   // 0xF0 as a signed byte
    EXPECT_FALSE(pakInterface.AtEndOfFile(file.get()));

    // Origin 2 is the end: 10 - 2 = 8. The read then asks for 4 * 3 = 12 bytes and gets the 2 that
    // are left.
    EXPECT_EQ(pakInterface.SeekFile(file.get(), -2, 2), 8u);
    char buffer[12] = {};
    EXPECT_EQ(pakInterface.ReadFile(buffer, 4, 3, file.get()), 2u);   // bytes, not elements
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(pakInterface.TellFile(file.get()), 10u);
    EXPECT_TRUE(pakInterface.AtEndOfFile(file.get()));
    EXPECT_EQ(pakInterface.ReadChar(file.get()), -1);

    // A product that overflows still reads only what is left.
    pakInterface.SeekFile(file.get(), 9, 0);
    EXPECT_EQ(pakInterface.ReadFile(buffer, SIZE_MAX, 2, file.get()), 1u);

    EXPECT_TRUE(pakInterface.AtEndOfFile(nullptr));
    EXPECT_EQ(pakInterface.TellFile(nullptr), 0u);
    // The handle is moved in, so file owns nothing afterwards; the calls above only borrowed it
    // through get().
    EXPECT_EQ(pakInterface.CloseFile(std::move(file)), 0);
}

TEST(PakInterfaceShared, FirstInstanceStaysPublished)
{
    PakInterface* shared = PakInterface::GetShared();
    ASSERT_NE(shared, nullptr);
    {
        // Built and destroyed inside the block, so the checks cover both its constructor and its
        // destructor, neither of which may change the shared pointer.
        PakInterface later;
        EXPECT_EQ(PakInterface::GetShared(), shared);
    }
    EXPECT_EQ(PakInterface::GetShared(), shared);
}

} // namespace
