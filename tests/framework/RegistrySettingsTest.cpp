// The framework's registry settings: inert with the empty key, kept below
// HKCU\SOFTWARE\<key> in the registry store with one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "framework/AppTestSupport.h"
#include "platform/system/Registry.h"
#include "support/TempFolder.h"

namespace RegistrySettingsCases {

using Platform::RegistryRoot;
constexpr auto HKCU = RegistryRoot::CurrentUser;

// Points XDG_CONFIG_HOME at a temporary folder for one test, so that the registry store reads and
// writes there and not in the user's own settings. The constructor body runs after m_folder
// exists, and the destructor body runs before it goes, so the variable never outlives its folder.
class RegistrySettings : public ::testing::Test {
protected:
    RegistrySettings()
    {
        // Null means the variable was not set, which the empty optional records apart from set but
        // empty. The text is copied because setenv may invalidate the pointer from getenv.
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_savedConfigHome = old;
        setenv("XDG_CONFIG_HOME", m_folder.String().c_str(), 1);
    }
    ~RegistrySettings() override
    {
        if (m_savedConfigHome)
            setenv("XDG_CONFIG_HOME", m_savedConfigHome->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    std::unique_ptr<Platform::Registry> Store() { return Platform::Registry::Open(); }
    // An empty optional equals no number, so EXPECT_EQ(Stored(name), 0u) fails for a missing value
    // as well as for a wrong one.
    std::optional<uint32_t> Stored(const char* name)
    {
        return Store()->ReadDword(HKCU, "SOFTWARE\\Velmora", name);
    }
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    void Put(const char* name, uint32_t value) { ASSERT_TRUE(Store()->WriteDword(HKCU, "SOFTWARE\\Velmora", name, value)); }

    TestSupport::TempFolder m_folder;
    std::optional<std::string> m_savedConfigHome;
    Platform::ScopedFakeClock m_clock { AppTest::kStartNanoseconds };
};

TEST_F(RegistrySettings, WithTheEmptyKeyNothingIsReadWrittenOrCreated)
{
    // Values where an empty key would point, to show that they are not read.
    ASSERT_TRUE(Store()->WriteDword(HKCU, "SOFTWARE", "MusicVolume", 10));
    ASSERT_TRUE(Store()->WriteDword(HKCU, "SOFTWARE", "Is3D", 1));
    // Taken after the two writes above, so the comparison at the end catches a later write, a new
    // key or a deleted value.
    const std::string before = m_folder.Read("Lanternfold/registry.txt");

    AppTest::TestApp app;
    app.ReadRegistrySettings();
    EXPECT_TRUE(app.m_bRegistryRead);
    // Volumes are stored as percent: had the 10 under SOFTWARE been read, this would be 0.1 and
    // not the default.
    EXPECT_EQ(app.m_dMusicVolume, 0.85);
    app.WriteRegistrySettings();
    uint8_t byte = 1;
    EXPECT_FALSE(app.WriteRegistryValue("Is3D", Platform::REG_DWORD, &byte, 1));
    uint32_t type = 0;
    uint32_t length = 1;
    EXPECT_FALSE(app.ReadRegistryValue("Is3D", &type, &byte, &length));
    app.DeleteRegistryValue("Is3D");
    EXPECT_EQ(m_folder.Read("Lanternfold/registry.txt"), before);
}

TEST_F(RegistrySettings, WrittenValuesAreTheMembersAsDwords)
{
    struct Case {
        int userMutes;
        int autoMutes;
        uint32_t muted;
    };
    // Only a mute the user chose is kept; one that came with a lost focus is not.
    for (const Case c : { Case { 0, 0, 0 }, Case { 0, 1, 0 }, Case { 1, 1, 1 } }) {
        SCOPED_TRACE(testing::Message() << c.userMutes << " user and " << c.autoMutes << " automatic mutes");
        AppTest::TestApp app;
        app.m_sRegistryKey = "Velmora\\";  // one trailing separator is dropped
        app.m_dSfxVolume = 0.7;
        app.m_iPreferredX = 120;
        app.m_bWaitForVSync = true;
        // Mute(false) is the user's mute, Mute(true) the automatic one. In the third case both are
        // in force and the stored value is still 1, not a count of 2.
        for (int i = 0; i < c.userMutes; ++i)
            app.Mute(false);
        for (int i = 0; i < c.autoMutes; ++i)
            app.Mute(true);
        app.WriteRegistrySettings();
        EXPECT_EQ(Stored("MusicVolume"), 85u);
        EXPECT_EQ(Stored("SfxVolume"), 70u);
        EXPECT_EQ(Stored("Muted"), c.muted);
        EXPECT_EQ(Stored("PreferredX"), 120u);
        // m_iPreferredY keeps its default of -1, stored as the same 32 bits unsigned.
        EXPECT_EQ(Stored("PreferredY"), 0xFFFFFFFFu);
        EXPECT_EQ(Stored("InProgress"), 0u);
        EXPECT_EQ(Stored("WaitForVSync"), 1u);
    }
}

TEST_F(RegistrySettings, ReadValuesReplaceTheDefaultsAndMarkTheRunInProgress)
{
    Put("MusicVolume", 70);
    Put("Muted", 1);
    // -10 as an unsigned DWORD: 2^32 - 10.
    Put("PreferredY", 0xFFFFFFF6u);
    Put("WaitForVSync", 1);
    ASSERT_TRUE(Store()->WriteString(HKCU, "SOFTWARE\\Velmora", "SfxVolume", "50"));

    for (bool screenSaver : { false, true }) {
        SCOPED_TRACE(screenSaver ? "screen saver" : "normal run");
        // The normal run leaves 1 here; without the reset the screen saver pass would find that 1
        // and fail.
        Put("InProgress", 0);
        AppTest::TestApp app;
        app.m_sRegistryKey = "Velmora";
        app.m_bScreenSaverMode = screenSaver;
        app.ReadRegistrySettings();
        EXPECT_DOUBLE_EQ(app.m_dMusicVolume, 0.7);
        EXPECT_EQ(app.m_dSfxVolume, 0.85);  // a string is not a volume
        EXPECT_EQ(app.m_iMuteCount, 1);
        EXPECT_EQ(app.m_iPreferredX, -1);   // missing: kept
        EXPECT_EQ(app.m_iPreferredY, -10);
        EXPECT_TRUE(app.m_bWaitForVSync);
        EXPECT_EQ(Stored("InProgress"), screenSaver ? 0u : 1u);
    }
}

TEST_F(RegistrySettings, SingleValuesMayNameASubKey)
{
    AppTest::TestApp app;
    app.m_sRegistryKey = "Velmora";
    const uint8_t text[] = "lost device";
    // sizeof counts the closing zero, so 12 bytes are written for 11 letters. The part of the name
    // before the backslash becomes a key below the application's own.
    ASSERT_TRUE(app.WriteRegistryValue("Test3D\\RuntimeError", Platform::REG_SZ, text, sizeof text));
    EXPECT_EQ(Store()->ReadString(HKCU, "SOFTWARE\\Velmora\\Test3D", "RuntimeError"), "lost device");

    uint8_t buffer[32] = {};
    uint32_t type = 0;
    uint32_t length = 4;  // too small: the read fails whole
    EXPECT_FALSE(app.ReadRegistryValue("Test3D\\RuntimeError", &type, buffer, &length));
    // The length goes in as the buffer's capacity and comes out as the bytes read, so it is set
    // afresh before the second try.
    length = sizeof buffer;
    ASSERT_TRUE(app.ReadRegistryValue("Test3D\\RuntimeError", &type, buffer, &length));
    EXPECT_EQ(type, uint32_t(Platform::REG_SZ));
    EXPECT_EQ(length, sizeof text);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "lost device");

    app.DeleteRegistryValue("Test3D\\RuntimeError");
    EXPECT_FALSE(Store()->ReadValue(HKCU, "SOFTWARE\\Velmora\\Test3D", "RuntimeError"));
}

} // namespace
