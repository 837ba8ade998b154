// The registry stand-in: values by key path and kind, kept in a file that is
// written whole and read back forgivingly.

#include "platform/system/Registry.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

using namespace Platform;

namespace {

constexpr auto HKCU = RegistryRoot::CurrentUser;

} // namespace

// The first Registry lives in an inner scope and is gone before the same path is opened again, so
// the second half reads through a new object what the first one stored.
TEST(RegistryTest, ValuesOfEveryKindSurviveReopening)
{
    TestSupport::TempFolder folder;
    const std::string path = folder.String() + "/registry.txt";
    // The last byte is 0 on purpose: a reader that took the data for text and stopped at a zero
    // would return 15 bytes and fail the comparison below.
    const uint8_t guid[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0 };
    {
        auto registry = Registry::Open(path);
        EXPECT_FALSE(registry->KeyExists(HKCU, "SOFTWARE\\Test3D"));
        ASSERT_TRUE(registry->CreateKey(HKCU, "SOFTWARE\\Test3D"));
        ASSERT_TRUE(registry->WriteDword(HKCU, "SOFTWARE\\Test3D", "Version", 2));
        ASSERT_TRUE(registry->WriteValue(HKCU, "SOFTWARE\\Test3D", "DisplayGUID", REG_BINARY, guid));
        ASSERT_TRUE(registry->WriteString(HKCU, "SOFTWARE\\Test3D", "FailureReason", ""));
        // The percent sign, the line end and the byte E9, which is not valid UTF-8 here, could
        // each upset a file of text lines, so they must come back byte for byte.
        ASSERT_TRUE(registry->WriteString(HKCU, "SOFTWARE\\Test3D", "Warning", "Old driver: 100% slow\n\xE9t\xE9"));
        ASSERT_TRUE(registry->WriteString(HKCU, "SOFTWARE", "DemoJumpTime", "12:30"));
        // An empty value name is accepted and is found again under the same empty name.
        ASSERT_TRUE(registry->WriteDword(HKCU, "SOFTWARE\\Velmora", "", 7));
    }
    auto registry = Registry::Open(path);
    // Keys are found whatever the case of their letters; the DWORD read below also takes forward
    // slashes, a slash at the end and a value name in another case.
    EXPECT_TRUE(registry->KeyExists(HKCU, "software\\test3d"));
    EXPECT_TRUE(registry->KeyExists(HKCU, "SOFTWARE"));
    // The root is part of the key: the same path under another root does not exist.
    EXPECT_FALSE(registry->KeyExists(RegistryRoot::LocalMachine, "SOFTWARE\\Test3D"));
    EXPECT_EQ(registry->ReadDword(HKCU, "Software/Test3D/", "version"), 2u);
    auto binary = registry->ReadValue(HKCU, "SOFTWARE\\Test3D", "DisplayGUID");
    ASSERT_TRUE(binary);
    EXPECT_EQ(binary->type, REG_BINARY);
    EXPECT_EQ(binary->data, std::vector<uint8_t>(guid, guid + 16));
    // An empty string is not a missing value. It comes back with a type and its terminator, while
    // "Missing" below gives no result at all.
    auto empty = registry->ReadValue(HKCU, "SOFTWARE\\Test3D", "FailureReason");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->type, REG_SZ);
    EXPECT_EQ(empty->data.size(), 1u);   // length + 1
    EXPECT_EQ(registry->ReadString(HKCU, "SOFTWARE\\Test3D", "Warning"), "Old driver: 100% slow\n\xE9t\xE9");
    EXPECT_EQ(registry->ReadString(HKCU, "SOFTWARE", "DemoJumpTime"), "12:30");
    EXPECT_EQ(registry->ReadDword(HKCU, "SOFTWARE\\Velmora", ""), 7u);
    // A value of another kind is not a DWORD.
    EXPECT_FALSE(registry->ReadDword(HKCU, "SOFTWARE\\Test3D", "Warning"));
    EXPECT_FALSE(registry->ReadValue(HKCU, "SOFTWARE\\Test3D", "Missing"));
    EXPECT_FALSE(registry->ReadValue(HKCU, "SOFTWARE\\Nothing", "Version"));
}

TEST(RegistryTest, NamesKeepTheirFirstCase)
{
    TestSupport::TempFolder folder;
    auto registry = Registry::Open(folder.String() + "/r.txt");
    ASSERT_TRUE(registry->WriteDword(HKCU, "SOFTWARE\\Game", "MusicVolume", 85));
    // Reaches the same value through other spellings, so 70 replaces 85 and no second entry
    // appears.
    ASSERT_TRUE(registry->WriteDword(HKCU, "software\\GAME", "MUSICVOLUME", 70));
    EXPECT_EQ(registry->ReadDword(HKCU, "SOFTWARE\\Game", "MusicVolume"), 70u);
    // The registry is still open here, so the file holds the names only if each write stored its
    // change before it returned.
    const std::string text = folder.Read("r.txt");
    EXPECT_NE(text.find("HKEY_CURRENT_USER\\SOFTWARE\\Game"), std::string::npos);
    EXPECT_NE(text.find(":MusicVolume"), std::string::npos);
    EXPECT_EQ(text.find("MUSICVOLUME"), std::string::npos);
}

TEST(RegistryTest, DeletingValuesAndKeys)
{
    TestSupport::TempFolder folder;
    const std::string path = folder.String() + "/r.txt";
    auto registry = Registry::Open(path);
    ASSERT_TRUE(registry->WriteDword(HKCU, "SOFTWARE\\Game\\Test3D", "Is3D", 1));
    ASSERT_TRUE(registry->WriteDword(HKCU, "SOFTWARE\\Game", "Muted", 0));
    // The first call finds the value in spite of the other case; the second returns false because
    // nothing is left to delete.
    EXPECT_TRUE(registry->DeleteValue(HKCU, "SOFTWARE\\Game\\Test3D", "is3d"));
    EXPECT_FALSE(registry->DeleteValue(HKCU, "SOFTWARE\\Game\\Test3D", "Is3D"));
    // A key stays when its last value goes.
    EXPECT_TRUE(registry->KeyExists(HKCU, "SOFTWARE\\Game\\Test3D"));
    // Deleting a key takes its subkeys with it, so Test3D is gone below; a second deletion finds
    // nothing and returns false.
    EXPECT_TRUE(registry->DeleteKey(HKCU, "SOFTWARE\\Game"));
    EXPECT_FALSE(registry->KeyExists(HKCU, "SOFTWARE\\Game\\Test3D"));
    EXPECT_FALSE(registry->DeleteKey(HKCU, "SOFTWARE\\Game"));
    // The parent was made only on the way to Game, yet it outlasts it.
    EXPECT_TRUE(registry->KeyExists(HKCU, "SOFTWARE"));
    // Opened beside the first object, so the deletion must already be in the file.
    EXPECT_FALSE(Registry::Open(path)->KeyExists(HKCU, "SOFTWARE\\Game"));
}

TEST(RegistryTest, DamagedFilesReadAsAnEmptyRegistry)
{
    // Several cases have a good key line before the damaged one. A reader that kept what it had
    // understood so far would find X, so one bad line has to void the whole file. The last case is
    // joined from pieces because a plain literal would end at its zero byte.
    const std::string cases[] = {
        "",
        "garbage",
        "VelmoraRegistry 2\n",
        "VelmoraRegistry 1",   // no line end
        "VelmoraRegistry 1\nvalue :A 4 :01000000\n",              // a value before any key
        "VelmoraRegistry 1\nkey :HKEY_CURRENT_USER\\X\nvalue :A 4 :0100000\n",   // odd hex
        "VelmoraRegistry 1\nkey :HKEY_CURRENT_USER\\X\nvalue :A 4 :GG\n",
        "VelmoraRegistry 1\nkey :HKEY_CURRENT_USER\\X\nvalue :A 99999999999 :00\n",
        "VelmoraRegistry 1\nkey :HKEY_CURRENT_USER\\X\nvalue :A%4 4 :00\n",
        "VelmoraRegistry 1\nkey :ELSEWHERE\\X\n",
        "VelmoraRegistry 1\nkey :HKEY_CURRENT_USER\\X\nvalue :A 4\n",
        std::string("VelmoraRegistry 1\nkey :HKEY_CURRENT_USER\\X") + '\0' + "\n",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        // A new folder for each case keeps the file mended in one round out of the next.
        TestSupport::TempFolder folder;
        folder.Write("r.txt", text);
        auto registry = Registry::Open(folder.String() + "/r.txt");
        EXPECT_FALSE(registry->KeyExists(HKCU, "X"));
        EXPECT_FALSE(registry->ReadValue(HKCU, "X", "A"));
        // The next change replaces the damaged file with a good one.
        ASSERT_TRUE(registry->WriteDword(HKCU, "X", "A", 5));
        EXPECT_EQ(Registry::Open(folder.String() + "/r.txt")->ReadDword(HKCU, "X", "A"), 5u);
    }
}

TEST(RegistryTest, AFileThatCannotBeWrittenLeavesTheStoreAsItWas)
{
    TestSupport::TempFolder folder;
    // A plain file stands where the path needs a folder, so the registry file cannot be created;
    // unlike missing permissions, this stops root as well.
    folder.Write("blocked", "a file where a folder should be");
    auto registry = Registry::Open(folder.String() + "/blocked/registry.txt");
    EXPECT_FALSE(registry->WriteDword(HKCU, "SOFTWARE", "A", 1));
    // The refused write must not linger in memory either, or readers would see a value that is
    // lost on the next opening.
    EXPECT_FALSE(registry->ReadValue(HKCU, "SOFTWARE", "A"));
    EXPECT_FALSE(registry->CreateKey(HKCU, "SOFTWARE\\B"));
    EXPECT_FALSE(registry->KeyExists(HKCU, "SOFTWARE\\B"));
    // A folder in place of the file reads as empty too.
    auto folderAsFile = Registry::Open(folder.String());
    EXPECT_FALSE(folderAsFile->KeyExists(HKCU, "SOFTWARE"));
}

TEST(RegistryTest, DefaultPathIsBelowTheConfigFolder)
{
    TestSupport::TempFolder folder;
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may make the pointer from getenv invalid; later that pointer is
    // only tested for null.
    const std::string saved = previous ? previous : "";
    setenv("XDG_CONFIG_HOME", (folder.String() + "/config").c_str(), 1);
    EXPECT_EQ(Registry::DefaultPath(), folder.String() + "/config/Lanternfold/registry.txt");
    auto registry = Registry::Open();
    ASSERT_TRUE(registry->WriteDword(HKCU, "SOFTWARE", "InProgress", 1));
    struct stat info;
    // Nothing in the test makes the config folder or the one below it, so the registry has to
    // create both.
    EXPECT_EQ(stat((folder.String() + "/config/Lanternfold/registry.txt").c_str(), &info), 0);
    // The test is on the pointer, not on the saved text, because a variable that was unset and one
    // that was empty both leave that text empty.
    if (previous)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
