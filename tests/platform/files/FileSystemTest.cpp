/*
 * Checks the file layer against real temporary folders: time conversion, name lookup below a root,
 * listing, reading, path checks, atomic replacement and copies. Most tests build a small tree with
 * TempFolder, call one function, then look at the disk by an independent route such as
 * std::filesystem or folder.Read. The atomic write tests share AsBytes and Temporaries, and they
 * judge a save both by the content of the target and by the temporary files left beside it. Some
 * tests change state of the whole process, namely the durable-write setting and environment
 * variables, which later tests in the same run would see.
 */
#include "platform/files/FileSystem.h"

#include "platform/files/MappedFile.h"
#include "support/GuardedFifo.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Platform;
using TestSupport::TempFolder;

TEST(FileTimeTest, ConvertsBetweenEpochs)
{
    // 1970-01-01 lies 11,644,473,600 seconds after 1601-01-01.
    EXPECT_EQ(FileTimeFromUnix(0, 0), 116444736000000000u);
    // File times count in steps of 100 nanoseconds, so one second adds 10,000,000 and 500
    // nanoseconds add 5.
    EXPECT_EQ(FileTimeFromUnix(1, 500), 116444736010000005u);
    EXPECT_EQ(UnixSecondsFromFileTime(FileTimeFromUnix(1700000000, 0)), 1700000000);
    // The seconds since 1601 no longer fit in 32 bits, and the result is the low half:
    // 11,644,473,600 less twice 4,294,967,296 gives 3,054,539,008.
    EXPECT_EQ(FileTimeSeconds32(FileTimeFromUnix(0, 0)), static_cast<uint32_t>(11644473600u));
}

TEST(ResolveBelowTest, MatchesExistingComponentsWithoutRegardToCase)
{
    // The root passed in is ProgramPath(), while the expected paths are built from String(), so
    // results have to come out in the second form.
    TempFolder folder;
    folder.Write("Images/Door.png", "x");
    const std::string root = folder.ProgramPath();
    const std::string expected = folder.String() + "/Images/Door.png";

    // Both slashes separate components and a doubled one counts once. A component that exists
    // takes its spelling from the disk, and one that doesn't keeps the caller's: "images\new.png"
    // becomes "Images/new.png", but "missing\Sub\a.txt" changes only its separators. Absolute
    // names, drive letters, "." and ".." components and the empty name give no result, even where
    // the path would end up inside the root, as with "images\.\door.png".
    struct Case {
        const char* name;
        std::optional<std::string> result;
    } cases[] = {
        { "images\\door.png", expected },
        { "IMAGES\\DOOR.PNG", expected },
        { "Images/Door.png", expected },
        { "images\\\\door.png", expected },
        { "images\\new.png", folder.String() + "/Images/new.png" },
        { "missing\\Sub\\a.txt", folder.String() + "/missing/Sub/a.txt" },
        { "\\etc\\passwd", std::nullopt },
        { "/etc/passwd", std::nullopt },
        { "c:\\x", std::nullopt },
        { "..\\x", std::nullopt },
        { "images\\..\\..\\x", std::nullopt },
        { "images\\.\\door.png", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveBelow(root, c.name), c.result) << c.name;
}

// Needs a file system that tells case apart, since both files must exist side by side. "A.txt"
// matches exactly, while "a.TXT" equals neither name and gets "A.txt", the first of the two in
// byte order.
TEST(ResolveBelowTest, PrefersExactCaseAmongSeveralMatches)
{
    TempFolder folder;
    folder.Write("a.txt", "lower");
    folder.Write("A.txt", "upper");
    EXPECT_EQ(ResolveBelow(folder.String(), "A.txt"), folder.String() + "/A.txt");
    EXPECT_EQ(ResolveBelow(folder.String(), "a.TXT"), folder.String() + "/A.txt");
}

// Upper case sorts before lower case by byte value, so the order is "B.txt" (0x42), "a" (0x61),
// "b.txt" (0x62), "link". A locale's collation could put "a" first and break the indexes used
// below.
TEST(ListFolderTest, SortsByByteOrderAndReportsKinds)
{
    TempFolder folder;
    folder.Write("b.txt", "12345");
    folder.Write("B.txt", "1");
    folder.Write("a/inner.txt", "");
    std::filesystem::create_symlink(folder.Path() / "a", folder.Path() / "link");

    auto entries = ListFolder(folder.String());
    ASSERT_TRUE(entries);
    // Four entries and not five, because a/inner.txt lies one level down and the listing does not
    // descend.
    ASSERT_EQ(entries->size(), 4u);
    EXPECT_EQ((*entries)[0].name, "B.txt");
    EXPECT_EQ((*entries)[1].name, "a");
    EXPECT_TRUE((*entries)[1].isFolder);
    EXPECT_EQ((*entries)[2].name, "b.txt");
    EXPECT_EQ((*entries)[2].size, 5u);
    EXPECT_EQ((*entries)[3].name, "link");
    // A link carries both marks: isLink describes the entry itself and isFolder what it leads to.
    EXPECT_TRUE((*entries)[3].isLink);
    EXPECT_TRUE((*entries)[3].isFolder);

    // A folder that can't be listed gives no value, which callers can tell from an empty list.
    EXPECT_FALSE(ListFolder(folder.String() + "/missing"));
}

// One File is shared by two threads without a lock, which works only if ReadAt keeps no common
// position that one thread could move under the other.
TEST(FileTest, ReadsAtOffsetsFromSeveralThreads)
{
    TempFolder folder;
    std::string bytes(1 << 16, '\0');
    // The second term changes the pattern from one block of 256 bytes to the next. With i * 7
    // alone, bytes 0 and 256 would both be 0 and a read that is off by 256 would go unnoticed;
    // with it they are 0 and 1.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + (i >> 8));
    folder.Write("data.bin", bytes);
    auto file = File::Open(folder.String() + "/data.bin", OpenMode::Read);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), bytes.size());

    // Each thread has its own buffer and its own result flag, and the main thread reads the flags
    // only after both joins. The loop condition keeps to reads that fit completely, so a short
    // count is an error here.
    auto reader = [&](size_t start, bool& ok) {
        ok = true;
        char buffer[97];
        for (size_t offset = start; offset + sizeof buffer <= bytes.size(); offset += 389) {
            if (file->ReadAt(offset, buffer, sizeof buffer) != sizeof buffer ||
                std::string_view(buffer, sizeof buffer) != std::string_view(bytes).substr(offset, sizeof buffer))
                ok = false;
        }
    };
    bool ok1 = false, ok2 = false;
    std::thread first(reader, 0, std::ref(ok1));
    // Starting at 11 makes the ranges of the two threads overlap without being equal: bytes 0 to
    // 96 against 11 to 107 in the first step.
    std::thread second(reader, 11, std::ref(ok2));
    first.join();
    second.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);

    char tail[10];
    // A read across the end returns just the bytes that exist, 4 of the 10 asked for, and one that
    // starts beyond the end returns 0.
    EXPECT_EQ(file->ReadAt(bytes.size() - 4, tail, sizeof tail), 4u);
    EXPECT_EQ(file->ReadAt(bytes.size() + 100, tail, sizeof tail), 0u);
}

TEST(FileTest, RefusesFoldersMissingFilesAndSpecialFilesWithoutWaiting)
{
    TempFolder folder;
    EXPECT_FALSE(File::Open(folder.String(), OpenMode::Read));
    EXPECT_FALSE(File::Open(folder.String() + "/none", OpenMode::Read));

    // A pipe nobody writes to would hold a plain open for ever; a device is
    // no file either. A link to a regular file still opens.
    TestSupport::GuardedFifo pipe(folder.Path() / "profile.ini", std::chrono::seconds(10));
    ASSERT_TRUE(pipe.Made());
    folder.Write("real.ini", "abc");
    std::filesystem::create_symlink(folder.Path() / "real.ini", folder.Path() / "link.ini");
    struct Case {
        std::string path;
        bool opens;
    } cases[] = {
        { folder.String() + "/profile.ini", false },
        { "/dev/null", false },
        { folder.String() + "/link.ini", true },
    };
    // Each way of opening a path must agree, in each mode. Create is no exception: it may not
    // accept a pipe or a device just because something already exists under the name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        for (OpenMode mode : { OpenMode::Read, OpenMode::ReadWrite, OpenMode::Create })
            EXPECT_EQ(File::Open(c.path, mode) != nullptr, c.opens) << static_cast<int>(mode);
        EXPECT_EQ(ReadWholeFile(c.path).has_value(), c.opens);
        EXPECT_EQ(MappedFile::Open(c.path) != nullptr, c.opens);
        // Looking at a path succeeds for special files too, so a caller can learn why the open was
        // refused. For link.ini the answer describes the regular file behind the link.
        const std::optional<FileInfo> info = GetFileInfo(c.path);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->isSpecial, !c.opens);
        EXPECT_FALSE(info->isFolder);
    }
    // The refusals alone don't prove that no open waited on the pipe, so the guard is asked as
    // well.
    EXPECT_FALSE(pipe.Blocked());
}

// What stands where a file or folder is wanted, told by looking only: a
// pipe (never opened, so never waited on), a link to a device, a link whose
// target is missing at the end of the path or on its way (the end of a
// chain named), and a plain name that is missing.
TEST(CheckPathTest, NamesWhatStandsThereWithoutOpeningIt)
{
    TempFolder folder;
    const std::string root = folder.String();
    TestSupport::GuardedFifo pipe(folder.Path() / "pipe.ini", std::chrono::seconds(10));
    ASSERT_TRUE(pipe.Made());
    std::filesystem::create_symlink("/dev/null", folder.Path() / "null.ini");
    // Nothing creates "usb", so this link is broken from the start, and so is "chain", which
    // reaches it through the relative link "saves".
    std::filesystem::create_symlink(root + "/usb/saves", folder.Path() / "saves");
    std::filesystem::create_symlink("saves", folder.Path() / "chain");
    folder.Write("real/file.ini", "[Game]\n");
    // The fields from state on are what CheckPath should report. "what" names the obstacle for
    // Special and WrongKind and is empty otherwise. "link" and "target" are filled only where a
    // link is involved, also for a link that does lead somewhere, as null.ini does to /dev/null.
    // For a broken link in mid-path they name that link and its end, without the rest of the path:
    // "saves/Velmora Survey" reports "saves" and "usb/saves".
    struct Case {
        std::string path;
        PathUse use;
        PathState state;
        std::string what;
        std::string link;
        std::string target;
    } cases[] = {
        {root + "/pipe.ini", PathUse::ReadFile, PathState::Special, "a named pipe", "", ""},
        {root + "/pipe.ini", PathUse::ListFolder, PathState::Special, "a named pipe", "", ""},
        {root + "/null.ini", PathUse::ReadFile, PathState::Special, "a device", root + "/null.ini", "/dev/null"},
        {root + "/saves", PathUse::ListFolder, PathState::BrokenLink, "", root + "/saves", root + "/usb/saves"},
        {root + "/saves/", PathUse::ListFolder, PathState::BrokenLink, "", root + "/saves", root + "/usb/saves"},
        {root + "/saves/Velmora Survey", PathUse::ListFolder, PathState::BrokenLink, "", root + "/saves",
         root + "/usb/saves"},
        {root + "/chain", PathUse::EnterFolder, PathState::BrokenLink, "", root + "/chain", root + "/usb/saves"},
        {root + "/real/none.ini", PathUse::ReadFile, PathState::Missing, "", "", ""},
        {root + "/none/deeper", PathUse::EnterFolder, PathState::Missing, "", "", ""},
        {root + "/real/file.ini", PathUse::ReadFile, PathState::Usable, "", "", ""},
        {root + "/real/file.ini", PathUse::EnterFolder, PathState::WrongKind, "a file", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(static_cast<int>(c.use)));
        const PathCheck check = CheckPath(c.path, c.use);
        EXPECT_EQ(check.state, c.state);
        EXPECT_EQ(check.what, c.what);
        EXPECT_EQ(check.link, c.link);
        EXPECT_EQ(check.target, c.target);
    }
    EXPECT_FALSE(pipe.Blocked());
    // The check must leave the disk as it was: the pipe is still a pipe, and the missing target of
    // the links has not been created.
    EXPECT_TRUE(std::filesystem::is_fifo(folder.Path() / "pipe.ini"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "usb"));
}

// Durable or not (a tool's quick writes), a commit puts the file in place
// whole and an abandoned one leaves the original.
TEST(AtomicFileTest, ReplacesWholeOrLeavesTheOriginal)
{
    for (bool durable : {true, false}) {
        SCOPED_TRACE(durable ? "durable" : "quick");
        // The setting outlives this test, so the previous value is kept and put back at the end of
        // each round.
        const bool before = SetDurableWrites(durable);
        TempFolder folder;
        folder.Write("save.ini", "old");
        const std::string target = folder.String() + "/save.ini";

        {
            // The inner scope matters: the destructor of an uncommitted AtomicFile has to drop the
            // temporary before the folder is examined.
            auto file = AtomicFile::Create(target);
            ASSERT_TRUE(file);
            ASSERT_TRUE(file->Write("new and longer", 14));
            // Not committed: the original stays and no temporary is left.
        }
        EXPECT_EQ(folder.Read("save.ini"), "old");
        // Counting all entries catches a leftover under any name, not just one that
        // IsTemporaryFileName recognises.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

        const std::string text = "new";
        ASSERT_TRUE(WriteFileAtomically(target, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
        EXPECT_EQ(folder.Read("save.ini"), "new");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

        // A missing parent folder makes the save fail; it is not created on the way.
        EXPECT_FALSE(WriteFileAtomically(folder.String() + "/missing/x.ini", {}));
        SetDurableWrites(before);
    }
}

namespace {

// Gives a view and copies nothing, so the text must stay alive for as long as the span is used.
// Passing it straight into a call, as the tests do, is enough.
std::span<const uint8_t> AsBytes(std::string_view text)
{
    return { reinterpret_cast<const uint8_t*>(text.data()), text.size() };
}

// Names are picked by their form alone, so temporaries of other targets are included. They come in
// directory order, which is unspecified; compare the result with a list only where at most one
// name is expected.
std::vector<std::string> Temporaries(const TempFolder& folder)
{
    std::vector<std::string> found;
    for (const auto& item : std::filesystem::directory_iterator(folder.Path())) {
        if (IsTemporaryFileName(item.path().filename().string()))
            found.push_back(item.path().filename().string());
    }
    return found;
}

} // namespace

// A child process saves in a loop and is killed at a varying moment, 150 times over. Whatever the
// moment, the target must hold one complete version, and leftovers must not pile up from round to
// round.
TEST(AtomicFileTest, KilledWritersLeaveAtMostOneTemporaryWhichTheNextSaveRemoves)
{
    TempFolder folder;
    const std::string target = folder.String() + "/profile.ini";
    // The versions differ in length and in fill byte, so a truncated or mixed file equals neither
    // of them.
    const std::string versions[] = { std::string(96 * 1024, 'o'), std::string(160 * 1024, 'n') };
    // The first save happens before any child starts, so that even a child killed before its first
    // commit leaves a complete version to compare with.
    ASSERT_TRUE(WriteFileAtomically(target, AsBytes(versions[0])));
    // Two files the cleanup has to spare: one without the form of a temporary, and one with that
    // form but belonging to a different target.
    folder.Write("profile.ini.bak", "not ours");
    folder.Write("other.ini.tmp1_1", "another target's");

    // A fixed seed gives the same series of delays in each run, though the point a child has
    // reached by then still depends on scheduling.
    std::mt19937 random(28);
    for (int round = 0; round < 150; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Should the test process die first, the kernel kills the child too, so it does not go
            // on writing on its own.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (int i = 0; i < 100000; ++i)
                (void)WriteFileAtomically(target, AsBytes(versions[i % 2]));
            // The child must end here. Returning would let it run the parent's checks and the
            // remaining tests a second time.
            _exit(0);
        }
        // Killed at some moment of some save; which one does not matter.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        // kill only sends the signal. Waiting for the child makes sure that it has stopped writing
        // before the folder is read, and also keeps 150 zombies from collecting.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        const std::string content = folder.Read("profile.ini");
        EXPECT_TRUE(content == versions[0] || content == versions[1]) << "round " << round << ": " << content.size();
        EXPECT_LE(Temporaries(folder).size(), 2u) << "round " << round;   // one of them is other.ini's
    }
    // One undisturbed save must clear what the last killed child may have left, while both foreign
    // files survive.
    ASSERT_TRUE(WriteFileAtomically(target, AsBytes("last")));
    EXPECT_EQ(folder.Read("profile.ini"), "last");
    EXPECT_EQ(Temporaries(folder), std::vector<std::string> { "other.ini.tmp1_1" });
    EXPECT_EQ(folder.Read("profile.ini.bak"), "not ours");
}

// A save removes stale temporaries of its target, and here that cleanup meets temporaries still in
// use by other threads. Taking one of those away would make its owner's save fail, which the
// failure counts would show.
TEST(AtomicFileTest, WritersOfOneTargetDoNotRemoveEachOthersTemporaries)
{
    TempFolder folder;
    const std::string target = folder.String() + "/shared.xml";
    auto writer = [&](char fill, int& failures) {
        const std::string bytes(8192, fill);
        for (int i = 0; i < 100; ++i) {
            if (!WriteFileAtomically(target, AsBytes(bytes)))
                ++failures;
        }
    };
    // One counter for each thread, read only after the joins, so no locking is needed.
    int failures[3] = {};
    std::thread first(writer, 'a', std::ref(failures[0]));
    std::thread second(writer, 'b', std::ref(failures[1]));
    std::thread third(writer, 'c', std::ref(failures[2]));
    first.join();
    second.join();
    third.join();
    EXPECT_EQ(failures[0] + failures[1] + failures[2], 0);
    EXPECT_TRUE(Temporaries(folder).empty());
    const std::string content = folder.Read("shared.xml");
    EXPECT_EQ(content.size(), 8192u);
    // The threads finish in no fixed order, so any of the three letters may win, but the file must
    // consist of that one letter throughout.
    EXPECT_EQ(content.find_first_not_of(content[0]), std::string::npos);
}

TEST(AtomicFileTest, TemporaryNames)
{
    // The form is a non-empty name, then ".tmp", digits, an underscore and digits, up to the end.
    // The last ".tmp" is the one that counts, so "a.tmp.tmp1_2" qualifies, whereas ".tmp1_2" has
    // no name in front and "game.ini.tmp123_" lacks the second number.
    struct Case {
        const char* name;
        bool temporary;
    } cases[] = {
        { "game.ini.tmp123_0", true },
        { "SOUND.WAV.tmp9_17", true },
        { "a.tmp.tmp1_2", true },
        { "game.ini.tmp123_", false },
        { "game.ini.tmp_4", false },
        { "game.ini.tmp12x_4", false },
        { "game.ini.tmp", false },
        { ".tmp1_2", false },
        { "notes.tmp", false },
        { "game.ini", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsTemporaryFileName(c.name), c.temporary) << c.name;
}

TEST(FileSystemTest, NamesWithANulByteAreRefusedEverywhere)
{
    using namespace std::string_literals;
    TempFolder folder;
    folder.Write("a/x", "inside");
    const std::string base = folder.String() + "/a";
    // As C strings these would name the root's parent, "a" and "a/new".
    const std::string parent = base + "/..\0x"s;
    // The s suffix keeps the bytes after the NUL. A plain literal converted to a string would end
    // there and the test would pass ordinary names.
    const std::string file = base + "/x\0y"s;
    const std::string created = base + "/new\0y"s;

    EXPECT_EQ(ResolveBelow(base, "..\0x"s), std::nullopt);
    EXPECT_EQ(ResolveBelow(base, "x\0\\..\\..\\y"s), std::nullopt);
    // The root is examined like the name; cut at its NUL it would be an ordinary existing folder.
    EXPECT_EQ(ResolveBelow(base + "\0/.."s, "x"), std::nullopt);
    EXPECT_FALSE(ListFolder(parent));
    EXPECT_FALSE(GetFileInfo(file));
    EXPECT_FALSE(File::Open(file, OpenMode::Read));
    EXPECT_FALSE(File::Open(created, OpenMode::Create));
    EXPECT_FALSE(ReadWholeFile(file));
    EXPECT_FALSE(AtomicFile::Create(created));
    EXPECT_FALSE(WriteFileAtomically(created, AsBytes("x")));
    EXPECT_FALSE(MakeFolder(created));
    // The bad name is tried once as the destination and once as the source, each time with a valid
    // name on the other side.
    EXPECT_FALSE(RenameFile(base + "/x", created));
    EXPECT_FALSE(RenameFile(file, base + "/z"));
    EXPECT_FALSE(SetLastWriteTime(file, FileTimeFromUnix(0, 0)));
    EXPECT_FALSE(RemoveFile(file));
    EXPECT_FALSE(RemoveFolder(base + "/\0"s));

    // A false return is not enough: a call might have acted on the shortened name first. The one
    // file must be unchanged, and nothing may have been added beside it.
    EXPECT_EQ(folder.Read("a/x"), "inside");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "a" / "new"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path() / "a"), {}), 1);
}

TEST(ResolveBelowTest, FollowsLinksButNoNameClimbsOut)
{
    TempFolder data;
    data.Write("shared/door.png", "linked");
    TempFolder program;
    program.Write("game.ini", "");
    std::filesystem::create_directory_symlink(data.Path() / "shared", program.Path() / "images");
    // Names never climb out; a link a packager placed is followed.
    const auto linked = ResolveBelow(program.String(), "IMAGES\\Door.png");
    ASSERT_TRUE(linked);
    // The result goes by way of the link, as "images/door.png" below the program folder, and is
    // not rewritten to the place it leads to. Case is still matched on both sides of the link.
    EXPECT_EQ(*linked, program.String() + "/images/door.png");
    EXPECT_EQ(ReadWholeFile(*linked).value_or(std::vector<uint8_t>()), std::vector<uint8_t>({ 'l', 'i', 'n', 'k', 'e', 'd' }));
    EXPECT_EQ(ResolveBelow(program.String(), "images\\..\\..\\x"), std::nullopt);

    // Every path to one folder has one identity.
    const auto direct = GetFileInfo(data.String() + "/shared");
    const auto throughLink = GetFileInfo(program.String() + "/images");
    ASSERT_TRUE(direct && throughLink);
    EXPECT_TRUE(throughLink->isLink);
    // Comparing identity recognises one folder under two paths where comparing the path strings
    // would not.
    EXPECT_EQ(direct->identity, throughLink->identity);
}

TEST(FileTimeTest, SetLastWriteTimeRoundTrips)
{
    TempFolder folder;
    folder.Write("f", "x");
    // Whole seconds, so the exact comparison below does not depend on how finely the file system
    // stores times.
    const FileTime time = FileTimeFromUnix(1234567890, 0);
    ASSERT_TRUE(SetLastWriteTime(folder.String() + "/f", time));
    auto info = GetFileInfo(folder.String() + "/f");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->lastWrite, time);
    EXPECT_FALSE(info->isFolder);
}

#include "platform/files/Folders.h"

#include <cstdlib>

TEST(FoldersTest, FollowTheXdgVariablesAndFallBackBelowHome)
{
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied at once, because the setenv calls that follow may invalidate the pointers getenv
    // returned.
    std::string data = savedData ? savedData : "";
    std::string home = savedHome ? savedHome : "";

    setenv("HOME", "/home/player", 1);
    // The trailing slash is dropped, so callers can append "/name" without doubling it.
    setenv("XDG_DATA_HOME", "/srv/data/", 1);
    EXPECT_EQ(GetDataHomeFolder(), "/srv/data");
    // A relative value is treated as if the variable were not set, and the folder below HOME is
    // used.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(GetDataHomeFolder(), "/home/player/.local/share");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(GetDataHomeFolder(), "/home/player/.local/share");
    unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(GetDocumentsFolder(), "/home/player/Documents");
    EXPECT_FALSE(GetProgramFolder().empty());

    // A variable that was unset is removed again and not set to an empty string, since the two are
    // different states of the environment.
    if (savedData)
        setenv("XDG_DATA_HOME", data.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    setenv("HOME", home.c_str(), 1);
}

// Covers a copy over an older one, a copy through a link, and copies that must fail. At the end
// the folder holds five entries: the original, its ".bad" copy, the link, copy.ini and the folder
// busy.bad.
TEST(KeepCopyTest, KeepsTheBytesWhileTheOriginalIsReplaced)
{
    using namespace std::string_literals;
    // The NUL and the 0xFF byte reveal a copy that handles the content as a C string or as UTF-8
    // text.
    const std::string damaged = "damaged\0bytes\xff"s;
    TempFolder folder;
    const std::string original = folder.Write("Ann.ini", damaged).string();
    const std::string aside = original + ".bad";
    folder.Write("Ann.ini.bad", "an older copy");
    ASSERT_TRUE(KeepCopy(original, aside));
    EXPECT_EQ(folder.Read("Ann.ini.bad"), damaged);
    EXPECT_EQ(folder.Read("Ann.ini"), damaged);
    // The next save replaces the original; the copy stays as it was.
    ASSERT_TRUE(WriteFileAtomically(original, AsBytes("[Game]\r\n")));
    EXPECT_EQ(folder.Read("Ann.ini.bad"), damaged);
    // Through a link, the bytes of its target are kept.
    std::filesystem::create_symlink(aside, folder.Path() / "link.ini");
    ASSERT_TRUE(KeepCopy(folder.String() + "/link.ini", folder.String() + "/copy.ini"));
    EXPECT_EQ(folder.Read("copy.ini"), damaged);
    // Copying the link itself would pass the comparison above, because reading follows it, but
    // would keep no bytes of its own.
    EXPECT_FALSE(std::filesystem::is_symlink(folder.Path() / "copy.ini"));

    // Nothing to keep, or no place for it: false, the target untouched.
    EXPECT_FALSE(KeepCopy(folder.String() + "/none", aside));
    EXPECT_FALSE(KeepCopy(folder.String(), aside));
    // A folder with something in it can't be replaced by a file, so this target fails although the
    // source is fine.
    std::filesystem::create_directories(folder.Path() / "busy.bad" / "inside");
    EXPECT_FALSE(KeepCopy(original, folder.String() + "/busy.bad"));
    EXPECT_EQ(folder.Read("Ann.ini.bad"), damaged);
    // No temporary is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 5);
}
