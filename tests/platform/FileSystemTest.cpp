/*
 * Exercises the file layer against real files in a temporary folder: time conversion, name lookup,
 * folder listing, positioned reads and whole-file replacement. Each file test builds its own
 * folder first, then calls the library and checks the returned value or what is left on disk.
 * Failure shows as an empty or false result, so tests assert the result before looking inside it.
 * The last test changes environment variables of the process, which other code in the same run can
 * see.
 */
#include "platform/FileSystem.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace Platform;
using TestSupport::TempFolder;

TEST(FileTimeTest, ConvertsBetweenEpochs)
{
    // 1970-01-01 lies 11,644,473,600 seconds after 1601-01-01.
    EXPECT_EQ(FileTimeFromUnix(0, 0), 116444736000000000u);
    // One second is 10,000,000 ticks of 100 ns and 500 ns are 5 ticks, so this lies 10,000,005
    // above the value for the Unix epoch.
    EXPECT_EQ(FileTimeFromUnix(1, 500), 116444736010000005u);
    EXPECT_EQ(UnixSecondsFromFileTime(FileTimeFromUnix(1700000000, 0)), 1700000000);
    // The count does not fit in 32 bits: 11644473600 less twice 4294967296 leaves 3054539008, and
    // those low 32 bits are what must come back.
    EXPECT_EQ(FileTimeSeconds32(FileTimeFromUnix(0, 0)), static_cast<uint32_t>(11644473600u));
}

TEST(ResolveBelowTest, MatchesExistingComponentsWithoutRegardToCase)
{
    TempFolder folder;
    folder.Write("Images/Door.png", "x");
    const std::string root = folder.ProgramPath();
    const std::string expected = folder.String() + "/Images/Door.png";

    // Components that exist take their spelling from disk, and components that do not keep the
    // caller's spelling. Doubled separators count as one. Absolute names, drive letters, "." and
    // ".." components and the empty name give no result.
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

TEST(ResolveBelowTest, PrefersExactCaseAmongSeveralMatches)
{
    TempFolder folder;
    folder.Write("a.txt", "lower");
    folder.Write("A.txt", "upper");
    EXPECT_EQ(ResolveBelow(folder.String(), "A.txt"), folder.String() + "/A.txt");
    // Neither file matches exactly and both match without regard to case; "A.txt" wins, which is
    // also the first in byte order (0x41 before 0x61).
    EXPECT_EQ(ResolveBelow(folder.String(), "a.TXT"), folder.String() + "/A.txt");
}

TEST(ListFolderTest, SortsByByteOrderAndReportsKinds)
{
    TempFolder folder;
    folder.Write("b.txt", "12345");
    folder.Write("B.txt", "1");
    folder.Write("a/inner.txt", "");
    // The link points at a folder, so its entry must report both isLink and isFolder: the kind
    // follows the target.
    std::filesystem::create_symlink(folder.Path() / "a", folder.Path() / "link");

    auto entries = ListFolder(folder.String());
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 4u);
    // By first byte the order is B (0x42), a (0x61), b (0x62), l (0x6C); a sort without regard to
    // case would put "a" first.
    EXPECT_EQ((*entries)[0].name, "B.txt");
    EXPECT_EQ((*entries)[1].name, "a");
    EXPECT_TRUE((*entries)[1].isFolder);
    EXPECT_EQ((*entries)[2].name, "b.txt");
    EXPECT_EQ((*entries)[2].size, 5u);
    EXPECT_EQ((*entries)[3].name, "link");
    EXPECT_TRUE((*entries)[3].isLink);
    EXPECT_TRUE((*entries)[3].isFolder);

    EXPECT_FALSE(ListFolder(folder.String() + "/missing"));
}

TEST(FileTest, ReadsAtOffsetsFromSeveralThreads)
{
    TempFolder folder;
    std::string bytes(1 << 16, '\0');
    // The i >> 8 term raises the value by one from each block of 256 bytes to the next, so a read
    // that is off by 256 does not match.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + (i >> 8));
    folder.Write("data.bin", bytes);
    auto file = File::Open(folder.String() + "/data.bin", OpenMode::Read);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), bytes.size());

    // Both threads share one File. Each call names its own offset, so neither may disturb the
    // other, and the loop stops while a full 97 bytes still remain.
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
    std::thread second(reader, 11, std::ref(ok2));
    first.join();
    second.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);

    char tail[10];
    // A read across the end returns the 4 bytes that exist, and one that starts beyond the end
    // returns 0.
    EXPECT_EQ(file->ReadAt(bytes.size() - 4, tail, sizeof tail), 4u);
    EXPECT_EQ(file->ReadAt(bytes.size() + 100, tail, sizeof tail), 0u);
}

TEST(FileTest, RefusesFoldersAndMissingFiles)
{
    TempFolder folder;
    EXPECT_FALSE(File::Open(folder.String(), OpenMode::Read));
    EXPECT_FALSE(File::Open(folder.String() + "/none", OpenMode::Read));
}

TEST(AtomicFileTest, ReplacesWholeOrLeavesTheOriginal)
{
    TempFolder folder;
    folder.Write("save.ini", "old");
    const std::string target = folder.String() + "/save.ini";

    {
        auto file = AtomicFile::Create(target);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->Write("new and longer", 14));
        // Not committed: the original stays and no temporary is left.
    }
    EXPECT_EQ(folder.Read("save.ini"), "old");
    // Counting the folder's entries catches a leftover temporary file, whatever its name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    const std::string text = "new";
    ASSERT_TRUE(WriteFileAtomically(target, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
    EXPECT_EQ(folder.Read("save.ini"), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    EXPECT_FALSE(WriteFileAtomically(folder.String() + "/missing/x.ini", {}));
}

TEST(FileTimeTest, SetLastWriteTimeRoundTrips)
{
    TempFolder folder;
    folder.Write("f", "x");
    // Whole seconds, so a file system with coarse time stamps has no fraction to round away.
    const FileTime time = FileTimeFromUnix(1234567890, 0);
    ASSERT_TRUE(SetLastWriteTime(folder.String() + "/f", time));
    auto info = GetFileInfo(folder.String() + "/f");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->lastWrite, time);
    EXPECT_FALSE(info->isFolder);
}

#include "platform/Folders.h"

#include <cstdlib>

TEST(FoldersTest, FollowTheXdgVariablesAndFallBackBelowHome)
{
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied because setenv may invalidate what getenv returned; afterwards the pointer just tells
    // whether the variable was set.
    std::string data = savedData ? savedData : "";
    std::string home = savedHome ? savedHome : "";

    setenv("HOME", "/home/player", 1);
    // The trailing slash must be dropped. The relative path set next must be ignored, as if the
    // variable were unset.
    setenv("XDG_DATA_HOME", "/srv/data/", 1);
    EXPECT_EQ(GetDataHomeFolder(), "/srv/data");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(GetDataHomeFolder(), "/home/player/.local/share");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(GetDataHomeFolder(), "/home/player/.local/share");
    unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(GetDocumentsFolder(), "/home/player/Documents");
    EXPECT_FALSE(GetProgramFolder().empty());

    if (savedData)
        setenv("XDG_DATA_HOME", data.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    setenv("HOME", home.c_str(), 1);
}
