/*
 * Runs the file store against real temporary folders, where it merges the contents of .grp packs
 * and loose files into one table looked up by name. A test lays out its files first and then calls
 * Init, which reads the folder once; later changes on disk reach the table through RegisterFile,
 * DeleteFile, RenameFile or another Init. The table is shared by the whole process, so the fixture
 * shuts it down after each test. The second fixture adds sounds, whose headers are kept in the
 * entries and cached in cache/sndlist.dat between starts.
 */
#include "storage/GroupFileStore.h"

#include "platform/files/FileSystem.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Trace.h"
#include "storage/GroupPack.h"
#include "storage/StringUtil.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace Store = Glim::GroupFileStore;

namespace GroupFileStoreCases {

using Bytes = std::vector<uint8_t>;

constexpr int64_t kT0 = 1'700'000'000;   // Unix seconds; every stamp of the tree is near it

// Gives the 32-bit form that entries and pack inputs carry, so expected values compare directly
// with Entry::timeStamp.
uint32_t Stamp(int64_t unixSeconds)
{
    return Platform::FileTimeSeconds32(Platform::FileTimeFromUnix(unixSeconds, 0));
}

Bytes ToBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Writes the lowest byte first: 44 becomes 2C 00 00 00.
void PutU32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>(value >> shift));
}

// A minimal PCM WAV whose "data" chunk claims `dataLength` bytes.
std::string Wav(uint32_t dataLength)
{
    std::string wav = "RIFF";
    // The RIFF size counts what follows the first 8 bytes: 36 bytes of header and 8 of samples, 52
    // bytes in total.
    PutU32(wav, 36 + 8);
    wav += "WAVEfmt ";
    PutU32(wav, 16);
    // The explicit length keeps the zero bytes, which would otherwise end the literal. The fields
    // say PCM and one channel; at 22050 samples of 2 bytes this gives the 44100 bytes per second
    // below.
    wav += std::string("\x01\x00\x01\x00", 4);
    PutU32(wav, 22050);
    PutU32(wav, 44100);
    wav += std::string("\x02\x00\x10\x00", 4);
    wav += "data";
    // This field starts at offset 40. It need not match the 8 sample bytes: tests put a different
    // number in each file and use it to tell whose header was captured.
    PutU32(wav, dataLength);
    wav += "samples!";
    return wav;
}

// Reads the little-endian length at offset 40, the one Wav writes: 05 0D 00 00 gives 5 + 13 * 256
// = 3333. The top byte is widened to unsigned first, as shifting it as an int could run into the
// sign bit.
uint32_t DataLength(const Store::SoundHeader& header)
{
    return header[40] | (header[41] << 8) | (header[42] << 16) | (uint32_t { header[43] } << 24);
}

// The marker keeps a file that cannot be read apart from one that is empty.
std::string ReadAllText(std::string_view name)
{
    auto bytes = Store::ReadAll(name);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<absent>";
}

// Seeks first, so the result does not depend on earlier reads through the handle. The text is cut
// to what was delivered, so asking for 100 bytes returns a short file whole.
std::string ReadFrom(Store::Handle* handle, uint32_t position, size_t count)
{
    Store::Seek(handle, position, 0);
    std::string text(count, '\0');
    text.resize(Store::Read(text.data(), handle, count));
    return text;
}

// Gives each test its own folder and records message boxes instead of showing them.
class GroupFileStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before Init can run, because the walk over the folder may raise a box. The
        // handler captures this fixture, so TearDown has to put the previous one back before the
        // fixture is destroyed.
        m_previousHandler = Platform::SetMessageBoxHandler(
            [this](void*, std::string_view text, std::string_view caption, unsigned flags) {
                m_boxes.push_back({ std::string(text), std::string(caption), flags });
                return Platform::IDOK;
            });
    }
    void TearDown() override
    {
        Store::Shutdown();
        Platform::SetMessageBoxHandler(m_previousHandler);
    }

    // Sets the time explicitly, so that which copy is newer never depends on the clock. The store
    // is not told: after Init a new file stays unknown until RegisterFile.
    std::filesystem::path Loose(const std::string& relative, std::string_view bytes, int64_t time = kT0)
    {
        std::filesystem::path path = m_folder.Write(relative, bytes);
        EXPECT_TRUE(Platform::SetLastWriteTime(path.string(), Platform::FileTimeFromUnix(time, 0)));
        return path;
    }
    // The ASSERT needs a void function and leaves only this helper when it fails.
    void Pack(const std::string& file, const std::vector<Store::PackInput>& inputs)
    {
        ASSERT_TRUE(Store::WriteGroupPack((m_folder.Path() / file).string(), inputs).Ok());
    }

    // Two packs and loose files; "IMAGES\DOOR.PNG" is newer in the pack,
    // "SCRIPT\OLD.TXT" newer loose.
    void BuildTree()
    {
        Pack("data1.grp", {
            { "images\\door.png", Stamp(kT0 + 100), ToBytes("packed door") },
            { "script\\old.txt", Stamp(kT0), ToBytes("packed old") },
            { "text\\packed.txt", Stamp(kT0), ToBytes("in pack one") },
            { "screen\\B\\x.png", Stamp(kT0), ToBytes("x") },
        });
        // Folder A exists both in this pack and loose, which lets the folder search show that it
        // reports such a folder once.
        Pack("data2.grp", {
            { "text\\second.txt", Stamp(kT0), ToBytes("in pack two") },
            { "screen\\A\\packed.png", Stamp(kT0), ToBytes("p") },
        });
        Loose("images/Door.png", "loose door", kT0);
        Loose("script/old.txt", "loose old", kT0 + 100);
        Loose("readme.txt", "readme");
        Loose("screen/A/y.png", "y");
        Loose("screen/A/deep/w.png", "w");
        Loose("screen/B/z.png", "z");
        Loose("screen/c.txt", "c");
        // The sound list is written only if this folder exists; the store does not create it.
        std::filesystem::create_directories(m_folder.Path() / "cache");
    }
    // May be called again within a test to rebuild the table from the folder as it is then.
    void Init() { Store::Init(m_folder.ProgramPath()); }

    struct Box {
        std::string text;
        std::string caption;
        unsigned flags;
    };
    TestSupport::TempFolder m_folder;
    std::vector<Box> m_boxes;
    Platform::MessageBoxHandler m_previousHandler;
};

TEST_F(GroupFileStoreTest, TheNewerCopyWinsWhetherPackedOrLoose)
{
    BuildTree();
    Init();
    struct Case {
        const char* name;
        const char* bytes;
        int packNumber;
    };
    // Pack numbers start at 1 and 0 means a loose file, so pack n is GetGroup(n - 1).
    const Case cases[] = {
        { "images\\door.png", "packed door", 1 },
        { "script\\old.txt", "loose old", 0 },
        { "text\\packed.txt", "in pack one", 1 },
        { "text\\second.txt", "in pack two", 2 },
        { "readme.txt", "readme", 0 },
    };
    for (const Case& c : cases) {
        int index = Store::FindEntry(c.name);
        ASSERT_GE(index, 0) << c.name;
        EXPECT_EQ(Store::GetEntry(index)->packNumber, c.packNumber) << c.name;
        EXPECT_EQ(ReadAllText(c.name), c.bytes) << c.name;
    }
}

TEST_F(GroupFileStoreTest, EveryFileBelowTheFolderIsAnEntryOnce)
{
    BuildTree();
    Pack("zz_empty.grp", {});
    // Four zero bytes form a list with a record count of zero.
    Loose("cache/sndlist.dat", std::string(4, '\0'));
    Init();
    // The packs and the cache file are entries like other files, and a pack without contents still
    // counts as a group.
    for (const char* name : { "DATA1.GRP", "DATA2.GRP", "ZZ_EMPTY.GRP", "CACHE\\SNDLIST.DAT", "SCREEN\\A\\DEEP\\W.PNG" })
        EXPECT_GE(Store::FindEntry(name), 0) << name;
    EXPECT_EQ(Store::GetGroupCount(), 3);

    // Sorted by unsigned bytes, one entry per name, names in upper case.
    for (int i = 1; i < Store::GetEntryCount(); ++i)
        EXPECT_LT(Store::GetEntry(i - 1)->name, Store::GetEntry(i)->name);
    for (int i = 0; i < Store::GetEntryCount(); ++i)
        EXPECT_EQ(Glim::StringToUpper(Store::GetEntry(i)->name), Store::GetEntry(i)->name);
}

TEST_F(GroupFileStoreTest, NamesIgnoreCaseButNotSlashDirection)
{
    BuildTree();
    Init();
    int door = Store::FindEntry("images\\door.png");
    ASSERT_GE(door, 0);
    // The same index must come back, not merely an entry with equal contents.
    for (const char* name : { "images\\Door.png", "IMAGES\\DOOR.PNG", "Images\\DOOR.png" })
        EXPECT_EQ(Store::FindEntry(name), door) << name;
    // Besides the wrong slash, a name without its folder, an empty one and one with a trailing
    // blank must miss: nothing is trimmed or completed.
    for (const char* name : { "images/door.png", "door.png", "", "images\\door.png " }) {
        EXPECT_EQ(Store::FindEntry(name), -1) << name;
        EXPECT_FALSE(Store::Open(name)) << name;
    }
}

TEST_F(GroupFileStoreTest, NamesLongerThan511AreSimplyNotFound)
{
    // 500 letters and the 11 bytes of "\LONG.TXT12" make exactly the longest name that is still
    // found.
    std::string longest = std::string(500, 'A') + "\\LONG.TXT12";   // 511 bytes
    ASSERT_EQ(longest.size(), 511u);
    Pack("long.grp", { { longest, 1, ToBytes("long") } });
    Init();
    EXPECT_EQ(ReadAllText(longest), "long");
    // 70000 does not fit in 16 bits, so a length cut to that size would look acceptable.
    for (size_t length : { size_t { 512 }, size_t { 600 }, size_t { 70000 } }) {
        std::string name = longest + std::string(length - longest.size(), 'X');
        EXPECT_EQ(Store::FindEntry(name), -1) << length;
        EXPECT_FALSE(Store::Open(name)) << length;
        EXPECT_EQ(Store::RegisterFile(name), 0) << length;
    }
}

TEST_F(GroupFileStoreTest, ReadAndSeekStayInsideTheFile)
{
    // "z.txt" shares the pack, so a read that ran past the ten digits could return bytes of
    // another file instead of stopping.
    Pack("data.grp", { { "digits.txt", 1, ToBytes("0123456789") }, { "z.txt", 1, ToBytes("after") } });
    Init();
    Store::HandlePtr handle = Store::Open("digits.txt");
    ASSERT_TRUE(handle);
    EXPECT_EQ(Store::Size(handle.get()), 10u);

    char buffer[100] = {};
    Store::Seek(handle.get(), 7, 0);
    // From position 7 only 3 of the 10 bytes remain, whatever the size of the buffer.
    EXPECT_EQ(Store::Read(buffer, handle.get(), sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(Store::Tell(handle.get()), 10u);
    EXPECT_EQ(Store::Read(buffer, handle.get(), sizeof buffer), 0u);

    struct Case {
        int origin;
        int64_t offset;
        uint32_t expected;   // from position 4
    };
    // Origins are 0 for the start, 1 for the current position and 2 for the end, and the result is
    // kept within 0 and the size. From position 4, origin 1 with -10 would give -6 and becomes 0;
    // origin 2 with -3 gives 10 - 3 = 7. The extreme 64-bit offsets must be held to the same
    // range.
    const Case cases[] = {
        { 0, -5, 0 },
        { 0, 15, 10 },
        { 1, 3, 7 },
        { 1, -10, 0 },
        { 2, -3, 7 },
        { 2, 5, 10 },
        { 0, std::numeric_limits<int64_t>::max(), 10 },
        { 1, std::numeric_limits<int64_t>::min(), 0 },
        { 7, 2, 4 },   // an unknown origin leaves the position alone
    };
    for (const Case& c : cases) {
        // Goes back to 4 before each case, since the relative ones build on it.
        Store::Seek(handle.get(), 4, 0);
        EXPECT_EQ(Store::Seek(handle.get(), c.offset, c.origin), c.expected) << c.origin << " " << c.offset;
        EXPECT_EQ(Store::Tell(handle.get()), c.expected);
    }
}

TEST_F(GroupFileStoreTest, ReadReportsTheBytesActuallyDelivered)
{
    // The table still says 100 bytes; the file on disk now holds 40.
    Loose("shrinks.txt", std::string(100, 's'));
    Init();
    // Shortened after Init, so the size in the table is out of date.
    std::filesystem::resize_file(m_folder.Path() / "shrinks.txt", 40);
    Store::HandlePtr handle = Store::Open("shrinks.txt");
    ASSERT_TRUE(handle);
    char buffer[100];
    // The count and the position follow the 40 bytes that really came, not the 100 that the table
    // promises.
    EXPECT_EQ(Store::Read(buffer, handle.get(), sizeof buffer), 40u);
    EXPECT_EQ(Store::Tell(handle.get()), 40u);
    EXPECT_EQ(Store::Read(buffer, handle.get(), sizeof buffer), 0u);
}

TEST_F(GroupFileStoreTest, ReadLineSplitsCutsAndSkips)
{
    struct Case {
        std::string text;
        std::vector<std::string> lines;   // then an empty text at the end
    };
    // A line holds at most 511 bytes. Of the 600 x the other 89 are dropped, and the next call
    // starts after the newline; a line of exactly 511 must not swallow the one behind it. In the
    // last case both '\r' before the newline go, which leaves "z".
    const std::vector<Case> cases = {
        { "abc\r\ndef", { "abc", "def" } },
        { std::string(600, 'x') + "\nnext", { std::string(511, 'x'), "next" } },
        { std::string(511, 'y') + "\nafter", { std::string(511, 'y'), "after" } },
        { std::string(1500, 'z'), { std::string(511, 'z') } },
        { "\n\nz\r\r\n", { "", "", "z" } },
    };
    for (size_t i = 0; i < cases.size(); ++i)
        Loose("lines/" + std::to_string(i) + ".txt", cases[i].text);
    Init();
    for (size_t i = 0; i < cases.size(); ++i) {
        Store::HandlePtr handle = Store::Open("lines\\" + std::to_string(i) + ".txt");
        ASSERT_TRUE(handle);
        for (const std::string& line : cases[i].lines) {
            const std::string got = Store::ReadLine(handle.get());
            EXPECT_EQ(got, line) << "case " << i;
            // A kept short line must not hold a whole line buffer.
            EXPECT_LE(got.capacity(), std::max<size_t>(got.size(), 32)) << "case " << i;
        }
        EXPECT_EQ(Store::Tell(handle.get()), Store::Size(handle.get())) << "case " << i;
        // The end of the file reads as an empty text, just like a blank line, so a caller has to
        // compare Tell with Size to tell them apart.
        EXPECT_EQ(Store::ReadLine(handle.get()), "") << "case " << i;
        EXPECT_EQ(Store::Tell(handle.get()), Store::Size(handle.get())) << "case " << i;
    }
}

TEST_F(GroupFileStoreTest, RegisterFileAppendsRefreshesAndTurnsPackedIntoLoose)
{
    BuildTree();
    Init();
    // Init leaves a sorted table of this size; entries registered later go behind it, so the first
    // gets this number as its index.
    const int sorted = Store::GetEntryCount();

    Loose("saves/new.xml", "first", kT0 + 5);
    int index = Store::RegisterFile("saves\\new.xml");
    EXPECT_EQ(index, sorted);
    EXPECT_EQ(Store::FindEntry("SAVES\\NEW.XML"), index);
    EXPECT_EQ(ReadAllText("saves\\new.xml"), "first");

    Loose("saves/new.xml", "second, longer", kT0 + 9);
    // A known name keeps its index; the size and time stamp are read again from the disk.
    EXPECT_EQ(Store::RegisterFile("saves\\new.xml"), index);
    EXPECT_EQ(Store::GetEntryCount(), sorted + 1);
    EXPECT_EQ(Store::GetEntry(index)->size, 14u);
    EXPECT_EQ(Store::GetEntry(index)->timeStamp, Stamp(kT0 + 9));
    EXPECT_EQ(ReadAllText("saves\\new.xml"), "second, longer");

    // Served from the pack until the program writes and registers a loose copy.
    EXPECT_EQ(ReadAllText("text\\packed.txt"), "in pack one");
    // Both copies carry the time kT0, so the loose one is not newer. Registering it is what makes
    // it win, unlike in Init, where the time decides.
    Loose("text/packed.txt", "written loose");
    int packed = Store::FindEntry("text\\packed.txt");
    EXPECT_EQ(Store::RegisterFile("TEXT\\PACKED.TXT"), packed);
    EXPECT_EQ(Store::GetEntry(packed)->packNumber, 0);
    EXPECT_EQ(ReadAllText("text\\packed.txt"), "written loose");

    // RegisterFile answers 0 when it fails, here for a file that does not exist and a name that
    // leaves the base folder. Neither adds an entry.
    EXPECT_EQ(Store::RegisterFile("saves\\never-written.xml"), 0);
    EXPECT_EQ(Store::RegisterFile("..\\outside.txt"), 0);
    EXPECT_EQ(Store::GetEntryCount(), sorted + 1);
}

TEST_F(GroupFileStoreTest, DeleteFileHidesAndRegisteringAgainAppends)
{
    BuildTree();
    Init();
    // Deleting an entry of the sorted part hides it but keeps its slot, so this count still gives
    // the next appended index below.
    const int sorted = Store::GetEntryCount();

    // A packed file has nothing on disk to delete; it is hidden all the same.
    Store::DeleteFile("text\\packed.txt");
    EXPECT_EQ(Store::FindEntry("text\\packed.txt"), -1);
    EXPECT_FALSE(Store::Open("text\\packed.txt"));
    Store::DeleteFile("readme.txt");
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "readme.txt"));
    EXPECT_EQ(Store::FindEntry("readme.txt"), -1);

    Loose("text/packed.txt", "back again");
    // The hidden entry is not revived; the file gets a new entry at the end, and lookups must find
    // that one.
    int index = Store::RegisterFile("text\\packed.txt");
    EXPECT_EQ(index, sorted);
    EXPECT_EQ(Store::FindEntry("text\\packed.txt"), index);
    EXPECT_EQ(ReadAllText("text\\packed.txt"), "back again");

    // An appended entry leaves the table.
    Store::DeleteFile("text\\packed.txt");
    EXPECT_EQ(Store::GetEntryCount(), sorted);
    EXPECT_EQ(Store::FindEntry("text\\packed.txt"), -1);
}

TEST_F(GroupFileStoreTest, OpenHandlesSurviveEveryChangeOfTheTable)
{
    BuildTree();
    Init();
    // Registered after Init, so both are appended entries, the kind that changes place when one
    // before it is deleted.
    Loose("notes/one.txt", "one");
    Loose("notes/two.txt", "two");
    ASSERT_GT(Store::RegisterFile("notes\\one.txt"), 0);
    ASSERT_GT(Store::RegisterFile("notes\\two.txt"), 0);

    struct Opened {
        std::string name;
        std::string bytes;
        Store::HandlePtr handle;
    };
    const std::vector<std::pair<std::string, std::string>> files = {
        { "text\\packed.txt", "in pack one" },
        { "readme.txt", "readme" },
        { "notes\\one.txt", "one" },
        { "notes\\two.txt", "two" },
        { "script\\old.txt", "loose old" },
    };
    // One handle each for a packed file, two loose files from the sorted part and two appended
    // ones. They must not depend on the index or the address of their entry.
    std::vector<Opened> opened;
    for (const auto& [name, bytes] : files) {
        opened.push_back({ name, bytes, Store::Open(name) });
        ASSERT_TRUE(opened.back().handle) << name;
    }

    Store::DeleteFile("notes\\one.txt");   // "two" moves into its place
    Store::RegisterFile("readme.txt");     // refreshed while open
    EXPECT_FALSE(Store::RenameFile("text\\renamed.txt", "text\\packed.txt"));   // only packed: cannot move
    EXPECT_TRUE(Store::RenameFile("script\\new.txt", "script\\old.txt"));
    // Enough new entries that the table must move in memory.
    const Store::Entry* first = Store::GetEntry(0);
    // The count of 5000 bounds the loop should the table never move; the check after it then
    // fails.
    for (int i = 0; i < 5000 && Store::GetEntry(0) == first; ++i) {
        Loose("grow/" + std::to_string(i), "g");
        Store::RegisterFile("grow\\" + std::to_string(i));
    }
    EXPECT_NE(Store::GetEntry(0), first);
    // A preload and a complete rebuild are the last changes made while the handles are open.
    Store::PreloadMatching("");
    Init();

    // The names are those used at opening: "script\old.txt" has since been renamed, yet its handle
    // still reads the same bytes.
    for (Opened& open : opened)
        EXPECT_EQ(ReadFrom(open.handle.get(), 0, 100), open.bytes) << open.name;
}

TEST_F(GroupFileStoreTest, CloseReleasesTheSharedFileOfAnEntryThatMoved)
{
    BuildTree();
    Init();
    Loose("notes/one.txt", "one");
    Loose("notes/two.txt", "two");
    Store::RegisterFile("notes\\one.txt");
    Store::RegisterFile("notes\\two.txt");

    // Two opens of one name, in different case, share a single open file, and openCount says how
    // many handles use it.
    Store::HandlePtr first = Store::Open("notes\\two.txt");
    Store::HandlePtr second = Store::Open("NOTES\\TWO.TXT");
    const Store::Entry* entry = Store::GetEntry(Store::FindEntry("notes\\two.txt"));
    EXPECT_EQ(entry->openCount, 2);
    ASSERT_TRUE(entry->sharedHandle);

    Store::DeleteFile("notes\\one.txt");
    // Looked up again because the deletion moved the entry; the old pointer no longer stands for
    // this file.
    entry = Store::GetEntry(Store::FindEntry("notes\\two.txt"));
    // Closing has to find the entry at its new place. The shared file stays open for the second
    // handle and is released when the count falls to 0.
    first.reset();
    EXPECT_EQ(entry->openCount, 1);
    EXPECT_TRUE(entry->sharedHandle);
    second.reset();
    EXPECT_EQ(entry->openCount, 0);
    EXPECT_FALSE(entry->sharedHandle);
}

TEST_F(GroupFileStoreTest, RenameFileMovesTheFileOnDiskAndInTheTable)
{
    BuildTree();
    Init();
    // The new name comes first and the old one second.
    ASSERT_TRUE(Store::RenameFile("script\\renamed.txt", "SCRIPT\\OLD.TXT"));
    EXPECT_EQ(Store::FindEntry("script\\old.txt"), -1);
    EXPECT_EQ(ReadAllText("script\\renamed.txt"), "loose old");
    EXPECT_EQ(m_folder.Read("script/renamed.txt"), "loose old");
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "script/old.txt"));

    // An appended entry keeps its place and takes the new name; a file of
    // the new name is replaced.
    Loose("saves/a.xml", "a");
    Loose("saves/b.xml", "b");
    int a = Store::RegisterFile("saves\\a.xml");
    Store::RegisterFile("saves\\b.xml");
    // Before this there are entries at a and a + 1. The moved file keeps index a, the replaced
    // "b.xml" loses its entry, and the count ends at a + 1.
    ASSERT_TRUE(Store::RenameFile("saves\\b.xml", "saves\\a.xml"));
    EXPECT_EQ(Store::FindEntry("saves\\a.xml"), -1);
    EXPECT_EQ(Store::FindEntry("saves\\b.xml"), a);
    EXPECT_EQ(ReadAllText("saves\\b.xml"), "a");
    EXPECT_EQ(Store::GetEntryCount(), a + 1);
}

TEST_F(GroupFileStoreTest, AFailedRenameLeavesTheTableAsItWas)
{
    using namespace std::string_literals;
    BuildTree();
    Loose("saves/slot.xml", "slot");
    // Makes "taken.xml" a folder, so a rename to that name has to fail on disk.
    Loose("saves/taken.xml/inside.txt", "a folder of the new name");
    Init();
    // Written after Init, so that it becomes an appended entry, which a rename treats differently
    // from a sorted one.
    Loose("saves/new.xml", "appended");
    const int appended = Store::RegisterFile("saves\\new.xml");
    ASSERT_GT(appended, 0);

    struct Case {
        const char* what;
        std::string oldName;
        std::string newName;
        std::string bytes;
    } cases[] = {
        { "only inside a pack", "text\\packed.txt", "text\\moved.txt", "in pack one" },
        { "into a missing folder", "saves\\slot.xml", "nowhere\\slot.xml", "slot" },
        { "over a folder", "saves\\slot.xml", "saves\\taken.xml", "slot" },
        { "out of the base folder", "saves\\slot.xml", "..\\slot.xml", "slot" },
        { "to a name with a NUL", "saves\\slot.xml", "saves\\x\0..\\..\\y"s, "slot" },
        { "to an empty name", "saves\\slot.xml", "", "slot" },
        { "appended, into a missing folder", "saves\\new.xml", "nowhere\\new.xml", "appended" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int count = Store::GetEntryCount();
        const int index = Store::FindEntry(c.oldName);
        ASSERT_GE(index, 0);
        // A new capture for each case, so the message found must come from this rename.
        Platform::ScopedTraceCapture trace;
        EXPECT_FALSE(Store::RenameFile(c.newName, c.oldName));
        EXPECT_NE(trace.Text().find("can not be renamed"), std::string::npos) << trace.Text();
        // Count, index and contents are compared with their state before the call: a rename that
        // fails on disk must not have touched the table first.
        EXPECT_EQ(Store::GetEntryCount(), count);
        EXPECT_EQ(Store::FindEntry(c.oldName), index);
        EXPECT_EQ(ReadAllText(c.oldName), c.bytes);
        EXPECT_EQ(Store::FindEntry(c.newName), -1);
    }
    EXPECT_EQ(m_folder.Read("saves/slot.xml"), "slot");
    EXPECT_EQ(m_folder.Read("saves/taken.xml/inside.txt"), "a folder of the new name");
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "nowhere"));
    // Where the name starting with ".." would have put the file.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path().parent_path() / "slot.xml"));
    EXPECT_FALSE(Store::RenameFile("saves\\other.xml", "saves\\absent.xml"));
}

TEST_F(GroupFileStoreTest, NamesWithANulByteNeverReachTheDisk)
{
    using namespace std::string_literals;
    Loose("readme.txt", "readme");
    Init();
    // As C strings these name "readme.txt" and the base folder's parent.
    EXPECT_EQ(Store::RegisterFile("readme.txt\0.bak"s), 0);
    EXPECT_EQ(Store::RegisterFile("..\0x"s), 0);
    EXPECT_EQ(Store::FindEntry("readme.txt\0.bak"s), -1);
    EXPECT_FALSE(Store::Open("readme.txt\0.bak"s));
    // Read as a C string this would delete the real "readme.txt"; the check after it shows the
    // file is still there.
    Store::DeleteFile("readme.txt\0.bak"s);
    EXPECT_EQ(ReadAllText("readme.txt"), "readme");
}

TEST_F(GroupFileStoreTest, FolderSearchReportsEachSubFolderOnce)
{
    BuildTree();
    Init();
    struct Case {
        const char* pattern;
        std::vector<std::string> folders;
    };
    // Two rules meet here: the folder part ignores case, so "screen\a\*" works, but the mask after
    // the last '\' does not, so "screen\a*" finds nothing. Loose files such as "c.txt" and deeper
    // folders such as "deep" do not appear among the results of "screen\*".
    const Case cases[] = {
        { "screen\\*", { "A", "B" } },
        { "SCREEN\\?", { "A", "B" } },
        { "screen\\B*", { "B" } },
        { "screen\\a\\*", { "DEEP" } },
        { "screen\\a*", {} },   // masks match the upper-case names as they are
        { "nothing\\*", {} },
    };
    for (const Case& c : cases) {
        Store::FolderSearch search;
        search.pattern = c.pattern;
        std::vector<std::string> found;
        // The search object carries the position between calls and its found text changes with
        // each step, hence the copy into the vector.
        for (bool more = Store::FindFirstFolder(search); more; more = Store::FindNextFolder(search))
            found.push_back(search.found);
        EXPECT_EQ(found, c.folders) << c.pattern;
    }
}

TEST_F(GroupFileStoreTest, PreloadedFilesAreServedFromMemory)
{
    BuildTree();
    Loose("text/loose.txt", "loose text");
    Init();
    // Takes packed and loose files alike when their name contains the text, and leaves
    // "readme.txt" out.
    Store::PreloadMatching("TEXT\\");
    for (const char* name : { "text\\packed.txt", "text\\second.txt", "text\\loose.txt" })
        EXPECT_TRUE(Store::GetEntry(Store::FindEntry(name))->memoryCopy) << name;
    EXPECT_FALSE(Store::GetEntry(Store::FindEntry("readme.txt"))->memoryCopy);

    // With the file gone from the disk, the bytes can only come from the memory copy.
    std::filesystem::remove(m_folder.Path() / "text/loose.txt");
    EXPECT_EQ(ReadAllText("text\\loose.txt"), "loose text");
    EXPECT_EQ(ReadAllText("text\\packed.txt"), "in pack one");
}

TEST_F(GroupFileStoreTest, LoadIntoMemoryKeepsTheBytesOfTheMomentItRan)
{
    Loose("data.bin", "original");
    Init();
    Store::HandlePtr loaded = Store::Open("data.bin");
    Store::HandlePtr plain = Store::Open("data.bin");
    // Moved off the start to show that loading keeps the position.
    Store::Seek(loaded.get(), 3, 0);
    Store::LoadIntoMemory(loaded.get());
    EXPECT_EQ(Store::Tell(loaded.get()), 3u);
    // "original" and "replaced" are both 8 bytes, so the size in the table stays right. The loaded
    // handle keeps the old bytes while the plain one reads the disk.
    m_folder.Write("data.bin", "replaced");   // same file, same length
    EXPECT_EQ(ReadFrom(loaded.get(), 0, 100), "original");
    EXPECT_EQ(ReadFrom(plain.get(), 0, 100), "replaced");
}

TEST_F(GroupFileStoreTest, TwoThreadsReadTwoPackedFilesAtOnce)
{
    // Fixed seeds make the contents the same in each run, and the data varied enough that bytes
    // from a wrong offset will not match.
    auto pattern = [](uint32_t seed, size_t size) {
        Bytes bytes(size);
        std::mt19937 generator(seed);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(generator());
        return bytes;
    };
    const Bytes first = pattern(1, 300000);
    const Bytes second = pattern(2, 200000);
    // Both files lie in one pack, so the two readers compete for the same file on disk: if the
    // seek of one came between the seek and the read of the other, wrong bytes would follow.
    Pack("data.grp", { { "first.bin", 1, first }, { "second.bin", 1, second } });
    Loose("shared.bin", std::string(first.begin(), first.begin() + 1000));
    Init();

    // Each reader also reopens its file and a loose file both share, while a
    // third thread preloads, as the main menu's preload thread does.
    auto reader = [&first](const char* name, const Bytes& expected, uint32_t seed, int& mismatches) {
        std::mt19937 generator(seed);
        Bytes buffer(8192);
        Store::HandlePtr handle;
        for (int i = 0; i < 2000; ++i) {
            // Happens 20 times in 2000 rounds, so that opening and closing also overlap with reads
            // in the other threads.
            if (i % 100 == 0) {
                handle = Store::Open(name);
                Store::HandlePtr shared = Store::Open("shared.bin");
                if (!handle || !shared || Store::Read(buffer.data(), shared.get(), 1000) != 1000 ||
                    std::memcmp(buffer.data(), first.data(), 1000) != 0) {
                    ++mismatches;
                    return;
                }
            }
            uint32_t position = generator() % expected.size();
            size_t count = 1 + generator() % buffer.size();
            Store::Seek(handle.get(), position, 0);
            size_t got = Store::Read(buffer.data(), handle.get(), count);
            // The expected count is limited by the end of the file: at position 199999 of 200000
            // bytes only 1 can come. The position is below the size, so at least one byte is
            // always due.
            size_t wanted = std::min<size_t>(count, expected.size() - position);
            if (got != wanted || std::memcmp(buffer.data(), expected.data() + position, got) != 0)
                ++mismatches;
        }
    };
    // Each reader has its own counter, so no lock is needed; they are read after the joins.
    int firstMismatches = 0;
    int secondMismatches = 0;
    // std::thread copies its arguments, so the contents and the counter need reference wrappers to
    // reach the originals.
    std::thread a(reader, "first.bin", std::cref(first), 7u, std::ref(firstMismatches));
    std::thread b(reader, "second.bin", std::cref(second), 8u, std::ref(secondMismatches));
    std::thread preload([] { Store::PreloadMatching(".BIN"); });
    a.join();
    b.join();
    preload.join();
    EXPECT_EQ(firstMismatches, 0);
    EXPECT_EQ(secondMismatches, 0);
}

// Whatever the damage, the pack is told once on standard error, its path
// written with '/', and the store keeps why it left the pack out.
TEST_F(GroupFileStoreTest, ADamagedPackIsSkippedWholeWithALogLine)
{
    // Changes the directory inside a finished pack. Its length is at bytes 12 to 15, lowest first,
    // and the directory starts at 16. Scrambling with the same pack size undoes itself, so the
    // first call makes the text readable and the second hides it again. An edit must keep the
    // length, because the text is copied back into the same space.
    auto editDirectory = [](Bytes& pack, const std::function<void(std::string&)>& edit) {
        uint32_t length = pack[12] | (pack[13] << 8) | (pack[14] << 16) | (uint32_t { pack[15] } << 24);
        std::span<uint8_t> directory(pack.data() + 16, length);
        Store::ScrambleDirectory(pack.size(), directory);
        std::string text(directory.begin(), directory.end());
        edit(text);
        std::copy(text.begin(), text.end(), directory.begin());
        Store::ScrambleDirectory(pack.size(), directory);
    };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    // Setting byte 15 to 0x7F makes the directory length at least 0x7F000000, far more than the
    // file holds. The name edit swaps the 4 bytes "TEXT" for the 4 bytes "..\.", so the sizes
    // still agree and the name itself is the only fault.
    const Case cases[] = {
        { "empty", [](Bytes& p) { p.clear(); } },
        { "wrong magic", [](Bytes& p) { p[0] = 'X'; } },
        { "head overwritten", [](Bytes& p) { std::fill_n(p.begin(), std::min<size_t>(p.size(), 4096), 0x5A); } },
        { "cut short", [](Bytes& p) { p.pop_back(); } },
        { "cut to half", [](Bytes& p) { p.resize(p.size() / 2); } },
        { "directory past the end", [](Bytes& p) { p[15] = 0x7F; } },
        { "parent component in a name",
            [&](Bytes& p) {
                editDirectory(p, [](std::string& d) { d.replace(d.find("TEXT\\PACKED"), 4, "..\\."); });
            } },
        { "name length past the directory",
            [&](Bytes& p) { editDirectory(p, [](std::string& d) { d[0] = '\xFF'; }); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildTree();   // rewrites data1.grp whole
        auto path = m_folder.Path() / "data1.grp";
        auto bytes = Platform::ReadWholeFile(path.string());
        ASSERT_TRUE(bytes);
        c.damage(*bytes);
        ASSERT_TRUE(Platform::WriteFileAtomically(path.string(), *bytes));

        Platform::ScopedTraceCapture trace;
        Init();
        // The damaged pack keeps its place among the groups, so "data2.grp" is still number 2.
        EXPECT_EQ(Store::GetGroupCount(), 2);
        EXPECT_EQ(Store::FindEntry("text\\packed.txt"), -1);
        EXPECT_EQ(Store::GetEntry(Store::FindEntry("text\\second.txt"))->packNumber, 2);
        // The packed door is newer and would normally win; with its pack left out, the loose one
        // is served.
        EXPECT_EQ(ReadAllText("images\\door.png"), "loose door");
        EXPECT_EQ(ReadAllText("data1.grp").size(), bytes->size());   // still a loose entry
        const std::string line = "GroupFileStore: pack " + path.string() + " is damaged and skipped: ";
        const std::string text = trace.Text();
        EXPECT_NE(text.find(line), std::string::npos) << text;
        // The first and the last match are at the same place, so the message appears exactly once.
        EXPECT_EQ(text.find(line), text.rfind(line)) << "told more than once: " << text;
        EXPECT_FALSE(Store::GetGroup(0)->skipped.empty());
        EXPECT_TRUE(Store::GetGroup(1)->skipped.empty());
    }
}

TEST_F(GroupFileStoreTest, ANonAsciiFileNameIsReportedOnceAndStillServed)
{
    Loose("images/caf\xC3\xA9.png", "cafe");
    Loose("images/plain.png", "plain");
    Init();
    // One box for two images: the plain name raises none.
    ASSERT_EQ(m_boxes.size(), 1u);
    // The path as every message writes one: '/' between folders.
    EXPECT_EQ(m_boxes[0].text, "Incorrect filename <" + m_folder.String() +
            "/images/caf\xC3\xA9.png>! Please, remove this file, it contains non-english symbols and may cause the "
            "problems");
    EXPECT_EQ(m_boxes[0].caption, "Error");
    EXPECT_EQ(m_boxes[0].flags, Platform::MB_OK);
    // Upper-casing leaves the two bytes of the accented letter alone, so the name is found with
    // them unchanged.
    EXPECT_EQ(ReadAllText("IMAGES\\CAF\xC3\xA9.PNG"), "cafe");
}

TEST_F(GroupFileStoreTest, TheWalkSkipsDotFoldersAndWalksEachLinkedFolderOnce)
{
    TestSupport::TempFolder packaged;
    packaged.Write("music/theme.txt", "linked in by a packager");
    // Together these links form circles: back into the base folder, and from the music folder into
    // itself. A walk that did not remember visited folders would not end.
    std::filesystem::create_directory_symlink(m_folder.Path(), packaged.Path() / "music/back");
    std::filesystem::create_directory_symlink(packaged.Path() / "music", packaged.Path() / "music/self");

    Loose("readme.txt", "readme");
    Loose(".git/config", "hidden");
    Loose(".profile", "a dot file is still a file");
    Loose("data/inner.txt", "inner");
    // "again" sorts before the real folder it names; the real name wins.
    std::filesystem::create_directory_symlink(m_folder.Path() / "zdata", m_folder.Path() / "again");
    Loose("zdata/z.txt", "z");
    std::filesystem::create_directory_symlink(m_folder.Path(), m_folder.Path() / "loop");
    std::filesystem::create_directory_symlink(m_folder.Path() / "data", m_folder.Path() / "data/again");
    // Two links to one outside folder. Only "music" is walked, so no "TUNES" names are expected.
    std::filesystem::create_directory_symlink(packaged.Path() / "music", m_folder.Path() / "music");
    std::filesystem::create_directory_symlink(packaged.Path() / "music", m_folder.Path() / "tunes");
    std::filesystem::create_symlink(m_folder.Path() / "readme.txt", m_folder.Path() / "alias.txt");
    Init();

    std::vector<std::string> names;
    for (int i = 0; i < Store::GetEntryCount(); ++i)
        names.push_back(Store::GetEntry(i)->name);
    // Links to files are treated differently from links to folders: "ALIAS.TXT" is an entry beside
    // the file it names. Nothing from ".git" appears, while ".profile" is kept.
    const std::vector<std::string> expected = { ".PROFILE", "ALIAS.TXT", "DATA\\INNER.TXT", "MUSIC\\THEME.TXT",
        "README.TXT", "ZDATA\\Z.TXT" };
    EXPECT_EQ(names, expected);
    EXPECT_EQ(ReadAllText("music\\theme.txt"), "linked in by a packager");
    EXPECT_EQ(ReadAllText("alias.txt"), "readme");
}

TEST_F(GroupFileStoreTest, TemporariesOfUnfinishedSavesAreNoEntries)
{
    Loose("profile.ini", "[Game]");
    // A file is left out when ".tmp" is followed by a number, '_' and another number, as here; a
    // plain ".tmp" ending, as in "notes.tmp", stays an entry.
    Loose("profile.ini.tmp4242_0", "[Ga");
    Loose("sounds/click.wav", Wav(100));
    Loose("sounds/click.wav.tmp4242_1", Wav(7));
    Loose("notes.tmp", "an ordinary file");
    std::filesystem::create_directories(m_folder.Path() / "cache");
    Init();
    std::vector<std::string> names;
    for (int i = 0; i < Store::GetEntryCount(); ++i)
        names.push_back(Store::GetEntry(i)->name);
    // The sound list written by this same Init is not among the names, as it did not exist during
    // the walk.
    EXPECT_EQ(names, (std::vector<std::string> { "NOTES.TMP", "PROFILE.INI", "SOUNDS\\CLICK.WAV" }));
    // Only the real sound went into the sound list.
    auto cache = Platform::ReadWholeFile((m_folder.Path() / "cache/sndlist.dat").string());
    ASSERT_TRUE(cache);
    Store::SoundList list = Store::ParseSoundList(*cache);
    ASSERT_EQ(list.records.size(), 1u);
    EXPECT_EQ(list.records[0].name, "SOUNDS\\CLICK.WAV");
}

TEST_F(GroupFileStoreTest, WithoutAnInitOrAHandleEveryOperationIsHarmless)
{
    // No Init has run here, and TearDown of an earlier test has emptied the table. Lookups fail
    // quietly, and a null handle reads as an empty file.
    EXPECT_EQ(Store::FindEntry("readme.txt"), -1);
    EXPECT_FALSE(Store::Open("readme.txt"));
    EXPECT_EQ(Store::RegisterFile("readme.txt"), 0);
    char buffer[4];
    EXPECT_EQ(Store::Read(buffer, nullptr, 4), 0u);
    EXPECT_EQ(Store::Seek(nullptr, 1, 0), 0u);
    EXPECT_EQ(Store::Tell(nullptr), 0u);
    EXPECT_EQ(Store::Size(nullptr), 0u);
    EXPECT_EQ(Store::ReadLine(nullptr), "");
    Store::LoadIntoMemory(nullptr);

    BuildTree();
    Init();
    Store::Shutdown();
    EXPECT_FALSE(Store::IsInitialised());
    EXPECT_EQ(Store::FindEntry("readme.txt"), -1);
    EXPECT_EQ(Store::GetEntryCount(), 0);
}

TEST_F(GroupFileStoreTest, ExtractToFileCopiesPackedAndLooseFilesByteForByte)
{
    // Longer than 64 KiB and shifted by one every 251 bytes, so a block that is lost, repeated or
    // out of order changes the result.
    std::string binary(70000, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 7 + i / 251);
    BuildTree();
    Pack("data3.grp", { { "music\\theme.bin", Stamp(kT0), ToBytes(binary) } });
    // Holds a zero byte, a line end and 0x1A, which a copy in text mode or through C strings could
    // change or cut. The length is given because of the zero.
    Loose("wall/paper.jpg", std::string("\xFF\xD8\0\r\n\x1A", 6));
    Init();
    TestSupport::TempFolder out;
    struct Case {
        const char* name;
        const char* target;
        std::string bytes;
    };
    const Case cases[] = {
        { "MUSIC\\THEME.BIN", "theme.bin", binary },
        { "images\\door.png", "door.png", "packed door" },
        { "wall\\paper.jpg", "paper.jpg", std::string("\xFF\xD8\0\r\n\x1A", 6) },
    };
    for (const Case& c : cases) {
        // For the two short cases the old file is longer than the new contents, so leftovers would
        // show if it were not replaced whole.
        out.Write(c.target, "an older, longer file in the way");
        Store::ExtractToFile(c.name, out.String() + "/" + c.target);
        EXPECT_EQ(out.Read(c.target), c.bytes) << c.name;
    }
    // The target may name its folders with '\'.
    std::filesystem::create_directories(out.Path() / "sub");
    Store::ExtractToFile("readme.txt", out.String() + "\\sub\\readme.txt");
    EXPECT_EQ(out.Read("sub/readme.txt"), "readme");
}

TEST_F(GroupFileStoreTest, ExtractToFileDoesNothingWithoutASourceOrATarget)
{
    BuildTree();
    Init();
    TestSupport::TempFolder out;
    out.Write("keep.txt", "untouched");
    std::filesystem::create_directories(out.Path() / "folder");
    struct Case {
        const char* what;
        const char* name;
        std::string target;
    };
    // In the first case the target exists but the source does not, so the source has to be found
    // before the target is touched.
    const Case cases[] = {
        { "missing name", "images\\window.png", out.String() + "/keep.txt" },
        { "target folder missing", "readme.txt", out.String() + "/nowhere/readme.txt" },
        { "target is a folder", "readme.txt", out.String() + "/folder" },
    };
    for (const Case& c : cases) {
        Store::ExtractToFile(c.name, c.target);
        EXPECT_EQ(out.Read("keep.txt"), "untouched") << c.what;
        EXPECT_TRUE(std::filesystem::is_directory(out.Path() / "folder")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(out.Path() / "nowhere")) << c.what;
    }
    // Nothing but what the test made: no temporary file was left behind.
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out.Path()))
        ++count;
    // The two are "keep.txt" and "folder".
    EXPECT_EQ(count, 2u);
}

// Sound headers and their cache.
class SoundListTest : public GroupFileStoreTest {
protected:
    // Each sound has its own data length, so a test can see which header an entry holds. The .ogg
    // file starts with a WAV header too, and the text file shows that other types are left out.
    void BuildSounds()
    {
        Pack("sounds.grp", { { "sounds\\packed.wav", Stamp(kT0), ToBytes(Wav(3333)) } });
        Loose("sounds/a.wav", Wav(1000));
        Loose("music/theme.ogg", Wav(555) + "OggS...");
        Loose("sounds/readme.txt", "not a sound");
        std::filesystem::create_directories(m_folder.Path() / "cache");
    }
    // A missing entry is reported and gives 0, so the index is not used to fetch an entry.
    static uint32_t Length(const char* name)
    {
        int index = Store::FindEntry(name);
        EXPECT_GE(index, 0) << name;
        return index < 0 ? 0 : DataLength(Store::GetEntry(index)->soundHeader);
    }
    std::string CachePath() const { return (m_folder.Path() / "cache/sndlist.dat").string(); }
    // The cache file must exist, since the file information is dereferenced without a check.
    Platform::FileTime CacheTime() const { return Platform::GetFileInfo(CachePath())->lastWrite; }
    Store::SoundList Cache() const
    {
        auto bytes = Platform::ReadWholeFile(CachePath());
        return bytes ? Store::ParseSoundList(*bytes) : Store::SoundList {};
    }
    static std::vector<std::string> Names(const Store::SoundList& list)
    {
        std::vector<std::string> names;
        for (const auto& record : list.records)
            names.push_back(record.name);
        return names;
    }
};

TEST_F(SoundListTest, TheFirstStartCapturesEverySoundAndWritesTheCache)
{
    BuildSounds();
    Init();
    EXPECT_EQ(Length("sounds\\a.wav"), 1000u);
    EXPECT_EQ(Length("sounds\\packed.wav"), 3333u);
    EXPECT_EQ(Length("music\\theme.ogg"), 555u);
    // A file that is not a sound keeps an empty header.
    EXPECT_EQ(Store::GetEntry(Store::FindEntry("sounds\\readme.txt"))->soundHeader, Store::SoundHeader {});

    Store::SoundList cache = Cache();
    ASSERT_TRUE(cache.ok) << cache.error;
    // The records are sorted by name, so index 1 is "SOUNDS\A.WAV" here and in the later tests.
    EXPECT_EQ(Names(cache), (std::vector<std::string> { "MUSIC\\THEME.OGG", "SOUNDS\\A.WAV", "SOUNDS\\PACKED.WAV" }));
    EXPECT_EQ(cache.records[1].timeStamp, Stamp(kT0));
}

TEST_F(SoundListTest, AnUnchangedFolderOpensNoSoundAndLeavesTheCacheAlone)
{
    BuildSounds();
    Init();
    const std::string cacheBytes = m_folder.Read("cache/sndlist.dat");
    const Platform::FileTime oldTime = Platform::FileTimeFromUnix(kT0 - 1000, 0);
    // Dated back so that a rewrite, even one with the same bytes, would show as a newer time.
    ASSERT_TRUE(Platform::SetLastWriteTime(CachePath(), oldTime));

    // New bytes under the old time stamp: only a start that opened the sound
    // would see them.
    Loose("sounds/a.wav", Wav(2222), kT0);
    Init();
    // The disk now says 2222; the old 1000 proves that the header came from the cache.
    EXPECT_EQ(Length("sounds\\a.wav"), 1000u);
    EXPECT_EQ(m_folder.Read("cache/sndlist.dat"), cacheBytes);
    EXPECT_EQ(CacheTime(), oldTime);
}

TEST_F(SoundListTest, AChangedTimeStampRecapturesAndRewritesTheCache)
{
    BuildSounds();
    Init();
    const Platform::FileTime oldTime = Platform::FileTimeFromUnix(kT0 - 1000, 0);
    ASSERT_TRUE(Platform::SetLastWriteTime(CachePath(), oldTime));

    // A time stamp that differs from the one in the record is what makes the store read this sound
    // again.
    Loose("sounds/a.wav", Wav(2222), kT0 + 60);
    Init();
    EXPECT_EQ(Length("sounds\\a.wav"), 2222u);
    EXPECT_NE(CacheTime(), oldTime);
    Store::SoundList cache = Cache();
    ASSERT_TRUE(cache.ok);
    ASSERT_EQ(cache.records.size(), 3u);
    EXPECT_EQ(cache.records[1].name, "SOUNDS\\A.WAV");
    EXPECT_EQ(cache.records[1].timeStamp, Stamp(kT0 + 60));
    EXPECT_EQ(DataLength(cache.records[1].header), 2222u);
}

TEST_F(SoundListTest, ADamagedCacheIsLoggedAndRebuilt)
{
    BuildSounds();
    // A count of records that the file cannot hold.
    Loose("cache/sndlist.dat", std::string("\x10\x00\x00\x00", 4) + "garbage");
    Platform::ScopedTraceCapture trace;
    Init();
    EXPECT_NE(trace.Text().find("sndlist.dat"), std::string::npos) << trace.Text();
    EXPECT_EQ(Length("sounds\\a.wav"), 1000u);
    Store::SoundList cache = Cache();
    ASSERT_TRUE(cache.ok) << cache.error;
    EXPECT_EQ(cache.records.size(), 3u);
}

TEST_F(SoundListTest, RecordsOfVanishedSoundsStayInTheCache)
{
    BuildSounds();
    Init();
    std::filesystem::remove(m_folder.Path() / "sounds/a.wav");
    // The new sound forces the cache to be written again. The record of "a.wav" has to survive
    // that rewrite, which gives four records for three sounds.
    Loose("sounds/b.wav", Wav(42));
    Init();
    EXPECT_EQ(Length("sounds\\b.wav"), 42u);
    EXPECT_EQ(Names(Cache()),
        (std::vector<std::string> { "MUSIC\\THEME.OGG", "SOUNDS\\A.WAV", "SOUNDS\\B.WAV", "SOUNDS\\PACKED.WAV" }));
}

TEST_F(SoundListTest, WithoutACacheFolderEveryStartCapturesAgain)
{
    BuildSounds();
    std::filesystem::remove_all(m_folder.Path() / "cache");
    Init();
    EXPECT_EQ(Length("sounds\\a.wav"), 1000u);
    // The headers are still captured; the store just has nowhere to keep them and does not make
    // the folder itself.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "cache"));
}

// A start the program gives up (an end signal) at any question of the walk
// leaves no table, not even the entries read before, and the cache as it
// was, though a changed sound would rewrite it; a stop from the first
// question on reads nothing, so no file-name box comes either. The first
// start that is never stopped makes the table and the cache.
TEST_F(SoundListTest, AStoppedStartLeavesNoTableAndTheCacheAsItWas)
{
    BuildSounds();
    Loose("images/caf\xC3\xA9.png", "cafe");
    // A first complete start provides the cache to compare with. The changed sound then gives
    // later starts a reason to rewrite it, and the boxes of this start are cleared so that they
    // are not counted.
    Init();
    const std::string cacheBytes = m_folder.Read("cache/sndlist.dat");
    Loose("sounds/a.wav", Wav(2222), kT0 + 60);
    m_boxes.clear();

    // Each round stops at a later question, until a start runs through without being stopped. If
    // Init asks 9 times, rounds 1 to 9 are stopped and round 10 completes with 9 questions, so
    // stopAt - 1 is the total. At least 7 are expected: one pack, five folders counting the base,
    // and one changed sound.
    int stopAt = 1;
    for (; stopAt < 1000; ++stopAt) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        if (Store::Init(m_folder.ProgramPath(), [&asked, stopAt] { return ++asked == stopAt; })) {
            EXPECT_EQ(asked, stopAt - 1);
            break;
        }
        // No more questions may follow once the answer was to stop.
        EXPECT_EQ(asked, stopAt);
        EXPECT_FALSE(Store::IsInitialised());
        EXPECT_EQ(Store::GetEntryCount(), 0);
        EXPECT_EQ(ReadAllText("sounds\\readme.txt"), "<absent>");
        EXPECT_EQ(m_folder.Read("cache/sndlist.dat"), cacheBytes);
        if (stopAt == 1) {
            EXPECT_TRUE(m_boxes.empty());
        }
    }
    // Each pack, folder and changed sound is asked about.
    EXPECT_GE(stopAt - 1, 1 + 5 + 1);
    EXPECT_EQ(Length("sounds\\a.wav"), 2222u);
    EXPECT_NE(m_folder.Read("cache/sndlist.dat"), cacheBytes);
}

TEST_F(SoundListTest, RegisteringAWavCapturesItsHeader)
{
    BuildSounds();
    Init();
    Loose("sounds/recorded.wav", Wav(4444));
    int index = Store::RegisterFile("sounds\\recorded.wav");
    // Strictly above 0, because 0 means that registering failed.
    ASSERT_GT(index, 0);
    EXPECT_EQ(DataLength(Store::GetEntry(index)->soundHeader), 4444u);
}

} // namespace
