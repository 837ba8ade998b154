// Hot reload of the image cache: the 2 s rule on the fake clock, reloads in
// place, the name matching, the store's record of a changed file, the
// localisation flags; then the real watcher on a temporary folder through
// hxInitEngine and hxShutdownEngine.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/EngineTestSupport.h"
#include "engine/images/ImageCacheTestSupport.h"
#include "graphics/codecs/ImageFileTestSupport.h"
#include "storage/GroupFileStore.h"
#include "support/TempFolder.h"

namespace ImageCacheTest {
namespace ImageCacheReloadCases {

using Names = std::vector<std::string>;

// Drives the cache with a fake loader, a fake watcher and a fake clock, so a change is posted by
// hand and no test has to sleep.
class ImageCacheReload : public CacheFixture {
protected:
    // Lets the quiet time pass and runs the frame's Trim.
    void PassQuietTime()
    {
        AdvanceMs(hxImageCache::kReloadDelayMs);
        m_cache->Trim();
    }
};

// The second notification restarts the wait. At 1500 + 1999 ms the first one is long past two
// seconds, but the last is only 1999 ms old, so nothing is read; one more millisecond completes
// the wait.
TEST_F(ImageCacheReload, PassWaitsTwoSecondsAfterTheLastNotification)
{
    m_loader->Add("bg.png", 2, 2);
    ASSERT_NE(m_cache->GetImage("bg"), nullptr);

    m_watcher->PostName("BG.PNG");
    AdvanceMs(1500);
    m_cache->Trim();
    m_watcher->PostName("BG.PNG");
    AdvanceMs(1999);
    m_cache->Trim();
    // The list holds repeated reads only: the first load by GetImage left no entry in it.
    EXPECT_TRUE(m_loader->reads.empty());
    AdvanceMs(1);
    m_cache->Trim();
    EXPECT_EQ(m_loader->reads, Names { "bg" });

    // Nothing queued: later passes read nothing.
    PassQuietTime();
    EXPECT_EQ(m_loader->reads.size(), 1u);
}

// The quiet time is well over, yet lookups of picture and mask still serve the old contents.
// Callers therefore see a picture change only across a Trim, not between two lookups in the same
// frame.
TEST_F(ImageCacheReload, ChangesAreWorkedOnlyAtTheStartOfTrim)
{
    m_loader->Add("bg.png", 2, 2);
    ASSERT_NE(m_cache->GetImage("bg"), nullptr);
    m_watcher->PostName("BG.PNG");
    AdvanceMs(5000);
    ASSERT_NE(m_cache->GetImage("bg"), nullptr);
    ASSERT_NE(m_cache->GetHitMask("bg"), nullptr);
    EXPECT_TRUE(m_loader->reads.empty());
    m_cache->Trim();
    EXPECT_EQ(m_loader->reads.size(), 1u);
}

// Callers hold bare pointers to picture and mask, so a reload must refill the existing objects;
// replacing them would leave those pointers dangling. Size, pixels, transparency and mask all have
// to follow the new file.
TEST_F(ImageCacheReload, ReloadKeepsTheImageObjectAndRebuildsTheMask)
{
    m_loader->Add("ui\\thumb.png", 4, 4, 0xFFFF0000u);
    Glim::DDImage* image = m_cache->GetImage("ui\\thumb");
    Glim::HitMask* mask = m_cache->GetHitMask("ui\\thumb");
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(mask->Test(1, 1));

    // Replaces the opaque 4x4 picture by a wider, flatter one whose top byte is zero, making every
    // pixel transparent.
    m_loader->Add("ui\\thumb.png", 8, 2, 0x0000FF00u);
    m_watcher->PostName("UI\\THUMB.PNG");
    PassQuietTime();

    EXPECT_EQ(m_cache->GetImage("ui\\thumb"), image);
    EXPECT_EQ(m_cache->GetHitMask("ui\\thumb"), mask);
    EXPECT_EQ(image->mWidth, 8);
    EXPECT_EQ(image->mHeight, 2);
    // Index 15 is the last of the 8 * 2 = 16 pixels.
    EXPECT_EQ(image->GetPixels()[15], 0x0000FF00u);
    EXPECT_TRUE(image->mHasTransparency);
    EXPECT_EQ(mask->mWidth, 8);
    EXPECT_FALSE(mask->Test(1, 1));
}

// The estimate the trim reads each frame follows a picture that another
// size replaced.
TEST_F(ImageCacheReload, EstimateFollowsAPictureReloadedAtAnotherSize)
{
    m_loader->Add("bg.png", 2, 2);
    ASSERT_NE(m_cache->GetImage("bg"), nullptr);
    // Eight bytes a pixel plus one mask bit a pixel, in whole bytes: 2 * 2 * 8 + 0 = 32.
    EXPECT_EQ(m_cache->GetMemoryBytes(), 2 * 2 * 8 + 4 / 8);

    m_loader->Add("bg.png", 16, 4);
    m_watcher->PostName("BG.PNG");
    PassQuietTime();
    // Now 16 * 4 * 8 + 8 = 520 bytes. An estimate left at 32 would make the trim misjudge the
    // memory in use.
    EXPECT_EQ(m_cache->GetMemoryBytes(), 16 * 4 * 8 + 64 / 8);
}

// A file may be missing or half written when the pass runs. The attempt is made and traced, but
// the old picture stays in use.
TEST_F(ImageCacheReload, FailedReloadKeepsTheOldPixels)
{
    m_loader->Add("bg.png", 4, 4, 0xFFFF0000u);
    Glim::DDImage* image = m_cache->GetImage("bg");
    ASSERT_NE(image, nullptr);
    // Without its file the loader fails the next read of the name.
    m_loader->files.clear();
    m_watcher->PostName("BG.PNG");
    PassQuietTime();

    EXPECT_EQ(m_loader->reads, Names { "bg" });
    EXPECT_EQ(m_cache->GetImage("bg"), image);
    EXPECT_EQ(image->mWidth, 4);
    EXPECT_EQ(image->GetPixels()[0], 0xFFFF0000u);
    EXPECT_NE(m_trace.Text().find("Reload image: bg cannot be read"), std::string::npos);
}

// A changed name matches an entry that equals it, or that equals it once a single extension is
// removed. The extension must not be empty or contain another dot or a folder separator. So
// "BG.PNG.BAK" reaches "bg.png" but not "bg", and "BG." reaches nothing.
TEST_F(ImageCacheReload, EntryMatchesItsOwnNameOrItsNameWithAnExtension)
{
    struct Case {
        const char* changed;
        Names reloaded;   // in name order
    };
    const Case cases[] = {
        { "BG.PNG", { "bg", "bg.png" } },
        { "BG", { "bg" } },
        { "BG2.PNG", { "bg2" } },
        { "BG.PNG.BAK", { "bg.png" } },
        { "BG.", {} },
        { "B", {} },
        { "UI\\BUTTON.JPG", { "ui\\button" } },
        { "UI\\BUTTON\\FRAME.PNG", {} },
        { "UI\\BUTTON.PNG\\X", {} },
        // A name asked with '/' is the same file as the store's name.
        { "UI\\FRAME.PNG", { "ui\\frame" } },
    };
    // The frame picture is present under both spellings, so it is found whichever one the loader
    // is asked for; the reload is expected with the backslash.
    for (const char* name : { "bg.png", "bg2.png", "ui\\button.jpg", "ui/frame.png", "ui\\frame.png" })
        m_loader->Add(name, 2, 2);
    for (const char* name : { "bg", "bg.png", "bg2", "ui\\button", "ui/frame" })
        ASSERT_NE(m_cache->GetImage(name), nullptr) << name;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changed);
        // The cases share one cache and one loader, so the reads of the case before must be
        // dropped.
        m_loader->reads.clear();
        m_watcher->PostName(c.changed);
        PassQuietTime();
        EXPECT_EQ(m_loader->reads, c.reloaded);
    }
}

// After an overflow the names of the changed files are lost, so everything that might have changed
// counts as changed. The second picture is asked for in capitals but is read again under its
// lower-case name.
TEST_F(ImageCacheReload, OverflowReloadsEveryStillPictureAndBothTextFiles)
{
    m_loader->Add("a.png", 2, 2);
    m_loader->Add("b.jpg", 2, 2);
    ASSERT_NE(m_cache->GetImage("a"), nullptr);
    ASSERT_NE(m_cache->GetImage("B.JPG"), nullptr);
    m_watcher->PostOverflow();
    PassQuietTime();
    EXPECT_EQ(m_loader->reads, (Names { "a", "b.jpg" }));
    EXPECT_EQ(m_game.locXmlMarks, 1);
    EXPECT_EQ(m_game.locIniMarks, 1);
}

// The match takes the whole path, so a copy in a sub-folder, a temporary file or another
// language's INI raises nothing.
TEST_F(ImageCacheReload, OnlyTopLevelTextFilesRaiseTheGameFlags)
{
    struct Case {
        const char* changed;
        int xml;
        int ini;
    };
    const Case cases[] = {
        { "LOC.XML", 1, 0 },
        { "LOC_ENG.INI", 0, 1 },
        { "SUB\\LOC.XML", 0, 0 },
        { "LOC.XML.TMP", 0, 0 },
        { "LOC_RUS.INI", 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changed);
        m_game.locXmlMarks = 0;
        m_game.locIniMarks = 0;
        m_watcher->PostName(c.changed);
        // Checked without advancing the clock or calling Trim: the flags are raised by the
        // notification itself, unlike picture reloads.
        EXPECT_EQ(m_game.locXmlMarks, c.xml);
        EXPECT_EQ(m_game.locIniMarks, c.ini);
    }
}

// The cache on the real file store: the changed file is registered before it
// is read again, and video textures are never reloaded as stills.
class ImageCacheReloadStore : public ImageCacheReload {
protected:
    void SetUp() override
    {
        ImageCacheReload::SetUp();
        // Written before Init, so the store knows both files from the start, "bg.png" with a size
        // of 5.
        m_folder.Write("bg.png", "12345");
        m_folder.Write("clip.ogg", "video");
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
    }
    void TearDown() override
    {
        // The cache goes before the store, the reverse of the order in SetUp.
        ImageCacheReload::TearDown();
        Glim::GroupFileStore::Shutdown();
    }
    // An unknown file gives 0, the same as an empty one, so the tests write files with contents.
    uint32_t StoredSize(const char* name)
    {
        const int index = Glim::GroupFileStore::FindEntry(name);
        return index < 0 ? 0 : Glim::GroupFileStore::GetEntry(index)->size;
    }

    TestSupport::TempFolder m_folder;
};

// The bytes on disk are not real pictures; the pixels come from the fake loader. The disk files
// matter only for the sizes the store records.
TEST_F(ImageCacheReloadStore, ChangedFileIsRegisteredBeforeItIsRead)
{
    m_loader->Add("bg.png", 2, 2);
    m_loader->Add("fresh.png", 2, 2);
    ASSERT_NE(m_cache->GetImage("bg"), nullptr);
    ASSERT_NE(m_cache->GetImage("fresh"), nullptr);
    // Known to the loader but not yet to the store, so the reload has to add an entry, not just
    // update one.
    ASSERT_EQ(Glim::GroupFileStore::FindEntry("FRESH.PNG"), -1);

    m_folder.Write("bg.png", "a longer picture");
    m_folder.Write("fresh.png", "new");
    std::vector<uint32_t> sizesSeen;
    // Runs inside each read and notes both recorded sizes at that moment. In the first read
    // "bg.png" is already at 16 and "fresh.png" still at 0; in the second they are 16 and 3.
    m_loader->onRead = [&](const std::string&) {
        sizesSeen.push_back(StoredSize("BG.PNG"));
        sizesSeen.push_back(StoredSize("FRESH.PNG"));
    };
    m_watcher->PostName("BG.PNG");
    m_watcher->PostName("FRESH.PNG");
    PassQuietTime();
    EXPECT_EQ(m_loader->reads, (Names { "bg", "fresh" }));
    // Each file is registered just before its entry is read.
    EXPECT_EQ(sizesSeen, (std::vector<uint32_t> { 16, 0, 16, 3 }));
}

// Both ways to a reload are tried, by exact name and by overflow, and neither may send the video
// file to the picture loader or replace its texture.
TEST_F(ImageCacheReloadStore, VideoTexturesAreNeverReloadedAsStills)
{
    FakeVideo::Reset();
    hxSetVideoFactory(&FakeVideo::Create);
    Glim::DDImage* image = m_cache->GetImage("clip.ogg", 0);
    ASSERT_NE(image, nullptr);
    m_watcher->PostName("CLIP.OGG");
    m_watcher->PostOverflow();
    PassQuietTime();
    EXPECT_TRUE(m_loader->reads.empty());
    EXPECT_EQ(m_cache->GetImage("clip.ogg"), image);
}

// ---------------------------------------------------------------------------
// The real watcher, started by hxInitEngine on the store's folder.

// Game hooks whose flags a test can wait for.
class WaitingGame final : public hxGameHooks {
public:
    void HintLeaveSkipMode() override {}
    void InventoryLayoutsCleared() override {}
    void InGameMenuLayoutsCleared() override {}
    int GetGameState() override { return 0; }
    void MarkLocXmlChanged() override { Raise(m_xml); }
    void MarkLocIniChanged() override { Raise(m_ini); }

    // Waits for a flag; the bound only ends a broken run.
    bool WaitForIni() { return WaitFor(m_ini); }
    int XmlCount()
    {
        std::lock_guard lock(m_lock);
        return m_xml;
    }
    int IniCount()
    {
        std::lock_guard lock(m_lock);
        return m_ini;
    }
    bool WaitForXml() { return WaitFor(m_xml); }

private:
    void Raise(int& flag)
    {
        std::lock_guard lock(m_lock);
        ++flag;
        m_changed.notify_all();
    }
    // Tests the counter and not just the wake-up, so a flag raised before the call is seen at
    // once. The counter is never reset, so a second wait for the same flag returns immediately.
    // False means that 30 seconds passed without it.
    bool WaitFor(int& flag)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return flag > 0; });
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_xml = 0;
    int m_ini = 0;
};

// Linux lists one directory per thread of the process here, so the number of entries is the number
// of live threads.
size_t ThreadCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

class ImageCacheWatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creates the sub-folder before the watch begins, so later writes into it are changes in a
        // folder already known.
        m_folder.Write("sub/keep.txt", "x");
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
        hxSetGameHooks(&m_game);
        // Taken directly before the engine starts, so the difference afterwards is the engine's
        // own threads.
        m_threadsBefore = ThreadCount();
        hxInitEngine(nullptr, false);
    }
    void TearDown() override
    {
        // Stops the watch thread first, as it may still call the hooks; only then can the hooks be
        // taken away and m_game be destroyed.
        hxShutdownEngine();
        hxSetGameHooks(nullptr);
        Glim::GroupFileStore::Shutdown();
    }

    TestSupport::TempFolder m_folder;
    WaitingGame m_game;
    size_t m_threadsBefore = 0;
};

// A missing event cannot be waited for, so the INI written last serves as a marker. When its flag
// is up and the XML count is still 0, the copy in the sub-folder was ignored.
TEST_F(ImageCacheWatch, TopLevelLocXmlRaisesTheFlagAndASubFolderCopyDoesNot)
{
    // Events arrive in order: once the later INI is seen, the sub-folder's
    // XML has been handled.
    m_folder.Write("sub/loc.xml", "<x/>");
    m_folder.Write("loc_eng.ini", "");
    ASSERT_TRUE(m_game.WaitForIni());
    EXPECT_EQ(m_game.XmlCount(), 0);

    m_folder.Write("loc.xml", "<x/>");
    EXPECT_TRUE(m_game.WaitForXml());
}

// Many editors save by writing a temporary file and renaming it over the target. The temporary
// name raises nothing, so the flag must come from the rename.
TEST_F(ImageCacheWatch, TextFileSavedByRenameCounts)
{
    m_folder.Write("loc.xml.tmp", "<x/>");
    std::filesystem::rename(m_folder.Path() / "loc.xml.tmp", m_folder.Path() / "loc.xml");
    EXPECT_TRUE(m_game.WaitForXml());
}

TEST_F(ImageCacheWatch, ShutdownJoinsTheWatchThread)
{
    EXPECT_EQ(ThreadCount(), m_threadsBefore + 1);
    // TearDown calls this again, so a second shutdown has to be harmless.
    hxShutdownEngine();
    EXPECT_EQ(g_pImageCache, nullptr);
    EXPECT_EQ(ThreadCount(), m_threadsBefore);
    // Nothing is told any more.
    m_folder.Write("loc.xml", "<x/>");
    m_folder.Write("loc_eng.ini", "");
    // No wait is needed before this check: the only thread that could raise a flag has ended.
    EXPECT_EQ(m_game.XmlCount(), 0);
    EXPECT_EQ(m_game.IniCount(), 0);
}

// The real watcher and the application's image loader: pictures that
// appear while the game runs, where no cached name could match them.
class ImageCacheWatchLoads : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder.Write("sub/keep.txt", "x");
        // Present when the store is built, so it is recorded there although the test later removes
        // it.
        m_folder.Write("sub/gone.png", Png(1, 0xFF000000u));
        Glim::GroupFileStore::Init(m_folder.ProgramPath());
        hxSetGameHooks(&m_game);
        // The application must exist before the engine receives it, and TearDown releases it only
        // after the engine has stopped.
        m_app = std::make_unique<EngineTest::EngineApp>();
        hxInitEngine(m_app.get(), false);
    }
    void TearDown() override
    {
        hxShutdownEngine();
        m_app.reset();
        hxSetGameHooks(nullptr);
        Glim::GroupFileStore::Shutdown();
    }
    // Encodes a real square PNG of one colour, since these pictures pass through the actual
    // decoder.
    static std::string Png(uint32_t side, uint32_t color)
    {
        return ImageFileTest::MakePng(ImageFileTest::RgbaPng(side, side, ImageFileTest::Pixels(side * side, color)));
    }

    // Declared first, so the fake clock is in place before the other members are built and is
    // removed after them.
    Platform::ScopedFakeClock m_clock { 5'000'000'000u };
    Platform::ScopedTraceCapture m_quiet;
    TestSupport::TempFolder m_folder;
    WaitingGame m_game;
    std::unique_ptr<EngineTest::EngineApp> m_app;
};

// Covers a new file in a known folder, a file in folders that do not exist yet, and a file that
// was recorded at the start, deleted and written again. The sides and colours differ, so a mix-up
// between the pictures would show.
TEST_F(ImageCacheWatchLoads, PictureAddedWhileRunningLoadsAtItsNextLookup)
{
    struct Case {
        const char* file;
        const char* name;
        uint32_t side;
        uint32_t color;
    };
    const Case cases[] = {
        { "sub/new.png", "sub\\new", 2, 0xFF112233u },
        { "later/deeper/pic.png", "later\\deeper\\pic", 3, 0xFF445566u },
        { "sub/gone.png", "sub\\gone", 4, 0xFF778899u },
    };
    std::filesystem::remove(m_folder.Path() / "sub" / "gone.png");
    // Each name fails once before its file appears, so the later success proves that a failed
    // lookup is not final.
    for (const Case& c : cases)
        ASSERT_EQ(g_pImageCache->GetImage(c.name), nullptr) << c.name;

    for (const Case& c : cases)
        m_folder.Write(c.file, Png(c.side, c.color));
    // Events come in order: once the INI is seen, the pictures are queued.
    // Saved by a rename, the INI's own last event is the one that is seen,
    // so no later notification restarts the quiet time.
    m_folder.Write("loc_eng.ini.tmp", "");
    std::filesystem::rename(m_folder.Path() / "loc_eng.ini.tmp", m_folder.Path() / "loc_eng.ini");
    ASSERT_TRUE(m_game.WaitForIni());
    // The events arrive in real time, but the quiet time is counted on the fake clock. The clock
    // may move only after the marker was seen; a notification arriving later would start the two
    // seconds anew and Trim would do nothing.
    m_clock->AdvanceMilliseconds(hxImageCache::kReloadDelayMs);
    g_pImageCache->Trim();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Glim::DDImage* image = g_pImageCache->GetImage(c.name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->mWidth, static_cast<int32_t>(c.side));
        EXPECT_EQ(image->GetPixels()[0], c.color);
    }
}

} // namespace
} // namespace ImageCacheTest
