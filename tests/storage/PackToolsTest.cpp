/*
 * Exercises ScanFolder, which turns a folder mask into a list of files, and MakeGroup, which packs
 * what the lines of group.cfg select. The fixture writes a small tree with known bodies and time
 * stamps and starts the global GroupFileStore on it, while packs go to a second folder. The
 * round-trip test then restarts the store on that second folder and compares what it serves with
 * the originals. Failing runs are judged by the captured trace and by what is left on disk.
 */
#include "storage/PackTools.h"

#include "platform/files/FileSystem.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"
#include "storage/GroupPack.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace PackToolsCases {

using namespace Glim::GroupFileStore;

// Whole seconds since 1601 (in 2022) for the first test file; the next ones
// count up. Stamps keep the low 32 bits.
constexpr uint64_t kFirstSeconds = 13300000000u;

class PackToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder extra.ogg matches a file mask and .hidden begins with a dot; the recursive
        // cases below depend on both.
        const char* files[] = {
            "sounds/a.ogg", "sounds/b.wav", "sounds/music/c.ogg", "sounds/extra.ogg/d.ogg",
            "images/x.png", "images/sub/y.png", "images/.hidden/z.png", "docs/readme.txt",
        };
        uint64_t seconds = kFirstSeconds;
        for (const char* name : files) {
            m_base.Write(name, std::string("body of ") + name);
            SetSeconds(name, seconds++);
        }
        Glim::GroupFileStore::Init(m_base.ProgramPath());
    }
    // Runs before the TempFolder members are destroyed, so the store is shut down while its folder
    // still exists.
    void TearDown() override { Glim::GroupFileStore::Shutdown(); }

    void SetSeconds(const std::string& name, uint64_t seconds)
    {
        // The platform call takes 100-nanosecond units, hence the factor of 10,000,000. A failed
        // ASSERT returns from this helper only, not from the calling test.
        ASSERT_TRUE(Platform::SetLastWriteTime((m_base.Path() / name).string(), seconds * 10000000u));
    }

    static std::vector<std::string> Names(const std::vector<ScanRecord>& records)
    {
        std::vector<std::string> names;
        for (const ScanRecord& record : records)
            names.push_back(record.name);
        return names;
    }

    std::string PackPath() const { return (m_output.Path() / "newgrp.grp").string(); }

    TestSupport::TempFolder m_base;
    TestSupport::TempFolder m_output;
};

TEST_F(PackToolsTest, ScanFolderMasks)
{
    m_base.Write("group.cfg", "");
    struct Case {
        const char* mask;
        bool recursive;
        std::vector<std::string> names;
    };
    // Results are upper case, relative to the base folder, and compared in order. With
    // sounds\*.ogg and recursion, the music folder fails the mask, so c.ogg is not reached, while
    // extra.ogg passes and yields d.ogg.
    const Case cases[] = {
        { "sounds\\*.ogg", false, { "SOUNDS\\A.OGG" } },
        // Only sub-folders matching the mask are entered.
        { "sounds\\*.ogg", true, { "SOUNDS\\A.OGG", "SOUNDS\\EXTRA.OGG\\D.OGG" } },
        // "*.*" enters every sub-folder but those beginning with '.'.
        { "images\\*.*", true, { "IMAGES\\SUB\\Y.PNG", "IMAGES\\X.PNG" } },
        { "images\\*.*", false, { "IMAGES\\X.PNG" } },
        { "IMAGES\\*.PNG", false, { "IMAGES\\X.PNG" } },
        { "Sounds\\Music\\*", false, { "SOUNDS\\MUSIC\\C.OGG" } },
        { "*.cfg", false, { "GROUP.CFG" } },
        { "\\*.cfg", false, { "GROUP.CFG" } },
        { "missing\\*.*", true, {} },
        { "..\\*.*", true, {} },
    };
    for (const Case& c : cases) {
        std::vector<ScanRecord> records;
        ScanFolder(records, c.mask, c.recursive);
        EXPECT_EQ(Names(records), c.names) << c.mask << (c.recursive ? " r" : "");
    }
}

TEST_F(PackToolsTest, ScanFolderRecordsSizeAndTimeStamp)
{
    std::vector<ScanRecord> records;
    ScanFolder(records, "docs\\*.txt", false);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].size, std::string("body of docs/readme.txt").size());
    // readme.txt is the eighth file written, so its stamp is kFirstSeconds + 7; the cast keeps
    // 13300000007 modulo 2^32, which is 415098119.
    EXPECT_EQ(records[0].timeStamp, static_cast<uint32_t>(kFirstSeconds + 7));
}

TEST_F(PackToolsTest, MadePackReadsBackAsTheScannedFiles)
{
    // Blanks and tabs are cleaned; a file reached twice is stored twice; the
    // empty line ends the list.
    m_base.Write("group.cfg",
        "  sounds\\*.ogg \t r \r\n"
        "images\\*.* r\n"
        "images\\x.png\n"
        "\n"
        "docs\\*.*\n");
    // SetUp started the store before group.cfg existed, so it is started again with the file in
    // place.
    Glim::GroupFileStore::Init(m_base.ProgramPath());
    ASSERT_TRUE(MakeGroup(PackPath()));

    // Repeats by hand the lines above the empty one, with r as true. That gives five records,
    // IMAGES\X.PNG among them twice.
    std::vector<ScanRecord> scanned;
    ScanFolder(scanned, "sounds\\*.ogg", true);
    ScanFolder(scanned, "images\\*.*", true);
    ScanFolder(scanned, "images\\x.png", false);

    auto pack = Platform::ReadWholeFile(PackPath());
    ASSERT_TRUE(pack);
    GroupDirectory directory = ParseGroupPack(*pack);
    ASSERT_EQ(directory.status, PackStatus::Ok) << directory.error;
    std::vector<std::string> packed;
    for (const DirectoryRecord& record : directory.records)
        packed.push_back(record.name);
    // The directory comes out in name order, not in the order of the group.cfg lines, and keeps
    // the duplicate as two neighbouring records.
    EXPECT_EQ(packed, (std::vector<std::string> { "IMAGES\\SUB\\Y.PNG", "IMAGES\\X.PNG", "IMAGES\\X.PNG",
                          "SOUNDS\\A.OGG", "SOUNDS\\EXTRA.OGG\\D.OGG" }));

    // The store started on a folder holding only the pack serves every
    // scanned file with its size, time stamp and bytes.
    Glim::GroupFileStore::Init(m_output.ProgramPath());
    for (const ScanRecord& record : scanned) {
        const Entry* entry = GetEntry(FindEntry(record.name));
        ASSERT_NE(entry, nullptr) << record.name;
        EXPECT_EQ(entry->packNumber, 1) << record.name;
        EXPECT_EQ(entry->size, record.size) << record.name;
        EXPECT_EQ(entry->timeStamp, record.timeStamp) << record.name;
        EXPECT_EQ(ReadAll(record.name), Platform::ReadWholeFile(record.path)) << record.name;
    }
    EXPECT_EQ(FindEntry("DOCS\\README.TXT"), -1);
    EXPECT_EQ(GetEntryCount(), 5);   // four files and the pack itself
}

TEST_F(PackToolsTest, MissingInputLeavesNoPack)
{
    m_output.Write("newgrp.grp", "previous pack");
    // A link to a missing target is still listed by the scan but cannot be opened, which makes
    // MakeGroup fail after the file has been selected.
    std::filesystem::create_symlink(m_base.Path() / "nowhere.ogg", m_base.Path() / "sounds" / "lost.ogg");
    m_base.Write("group.cfg", "sounds\\*.ogg\n");
    Glim::GroupFileStore::Init(m_base.ProgramPath());

    Platform::ScopedTraceCapture trace;
    EXPECT_FALSE(MakeGroup(PackPath()));
    EXPECT_NE(trace.Text().find("Error: file SOUNDS\\LOST.OGG can not be opened"), std::string::npos) << trace.Text();
    EXPECT_EQ(m_output.Read("newgrp.grp"), "previous pack");
    // A single entry means the failed run left no temporary beside the untouched old pack.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_output.Path()), {}), 1);
}

TEST_F(PackToolsTest, MasksWithANulByteReachNoFolder)
{
    using namespace std::string_literals;
    // As a C string the folder is "images\.." : the base folder itself.
    std::vector<ScanRecord> scanned;
    // The s suffix keeps the bytes after the NUL; a plain literal would be cut there when
    // converted to a string.
    ScanFolder(scanned, "images\\..\0x\\*.*"s, true);
    EXPECT_TRUE(scanned.empty()) << scanned.size();

    m_base.Write("group.cfg", "docs\\*.*\nimages\\..\0x\\*.* r\n"s);
    Platform::ScopedTraceCapture trace;
    EXPECT_FALSE(MakeGroup(PackPath()));
    EXPECT_NE(trace.Text().find("line 2 of group.cfg holds a NUL byte"), std::string::npos) << trace.Text();
    EXPECT_FALSE(std::filesystem::exists(PackPath()));
}

TEST_F(PackToolsTest, TemporariesOfUnfinishedSavesAreNotPacked)
{
    // Matches docs\*.* just as readme.txt does, so its absence from the result comes from its
    // temporary-style name and not from the mask.
    m_base.Write("docs/readme.txt.tmp77_3", "half a save");
    std::vector<ScanRecord> scanned;
    ScanFolder(scanned, "docs\\*.*", false);
    EXPECT_EQ(Names(scanned), std::vector<std::string> { "DOCS\\README.TXT" });
}

TEST_F(PackToolsTest, MissingConfigurationWritesNothing)
{
    Platform::ScopedTraceCapture trace;
    EXPECT_FALSE(MakeGroup(PackPath()));
    EXPECT_NE(trace.Text().find("group.cfg"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(PackPath()));
}

} // namespace
