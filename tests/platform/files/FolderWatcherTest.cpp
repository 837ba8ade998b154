// The inotify folder watcher on a temporary folder, and the fake watcher.

#include "platform/files/FolderWatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/ProcessEnd.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Collects what the watch thread reports. Waits end when the name arrives;
// the bound only ends a broken run.
class Recorder {
public:
    // The callback holds a pointer to this Recorder, which therefore has to outlive the watcher's
    // running time. It is called on the watch thread while the test reads from its own, hence the
    // lock.
    Platform::FolderWatcher::ChangeCallback Callback()
    {
        return [this](const Platform::FolderChange& change) {
            std::lock_guard lock(m_lock);
            // An overflow is recorded under a marker in place of a name, so that one list keeps
            // the order of both kinds.
            m_changes.push_back(change.overflow ? std::string("<overflow>") : change.name);
            m_arrived.notify_all();
        };
    }
    // Searches everything recorded so far before it waits, so a change that came in early is not
    // missed. For the same reason a second wait for one name returns at once and proves nothing
    // new.
    bool WaitFor(const std::string& name)
    {
        std::unique_lock lock(m_lock);
        return m_arrived.wait_for(lock, std::chrono::seconds(30), [&] {
            return std::find(m_changes.begin(), m_changes.end(), name) != m_changes.end();
        });
    }
    // Returns a copy, which the caller can search while the watch thread goes on adding.
    std::vector<std::string> Changes()
    {
        std::lock_guard lock(m_lock);
        return m_changes;
    }
    // Does not wait: false only means that the name has not arrived yet. Use it after a WaitFor
    // that gives the watcher time.
    bool Saw(const std::string& name)
    {
        auto changes = Changes();
        return std::find(changes.begin(), changes.end(), name) != changes.end();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<std::string> m_changes;
};

class FolderWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These files exist before the watch starts, so a later report of their names comes from
        // what the test does to them.
        m_folder.Write("Screens/Old.png", "old");
        m_folder.Write("Gone.png", "gone");
        m_watcher = Platform::CreateFolderWatcher(m_folder.ProgramPath());
        ASSERT_TRUE(m_watcher->Start(m_recorder.Callback()));
    }
    // Also runs after tests that stopped the watcher themselves, so Stop must allow being called
    // again.
    void TearDown() override { m_watcher->Stop(); }

    // Members are destroyed in reverse order: the watcher goes first, while the recorder its
    // callback points to and the folder still exist.
    TestSupport::TempFolder m_folder;
    Recorder m_recorder;
    std::unique_ptr<Platform::FolderWatcher> m_watcher;
};

TEST_F(FolderWatcherTest, WrittenFilesAreReportedInTheStoresForm)
{
    EXPECT_TRUE(m_watcher->IsRunning());
    m_folder.Write("Loc.xml", "<x/>");
    // Names are reported relative to the watched folder, in upper case and with backslashes,
    // whatever the spelling on disk.
    EXPECT_TRUE(m_recorder.WaitFor("LOC.XML"));
    m_folder.Write("Screens/Old.png", "new contents");
    EXPECT_TRUE(m_recorder.WaitFor("SCREENS\\OLD.PNG"));
    fs::remove(m_folder.Path() / "Gone.png");
    EXPECT_TRUE(m_recorder.WaitFor("GONE.PNG"));
    // Folders themselves are not reported.
    EXPECT_FALSE(m_recorder.Saw("SCREENS"));
}

TEST_F(FolderWatcherTest, NewAndMovedInFoldersAreWatched)
{
    // inotify does not watch subfolders by itself, and this file may be written before the new
    // folder has its watch. It must be reported in either case.
    m_folder.Write("Fresh/a.png", "a");
    ASSERT_TRUE(m_recorder.WaitFor("FRESH\\A.PNG"));
    // Written after the folder's watch exists.
    m_folder.Write("Fresh/Deeper/b.png", "b");
    EXPECT_TRUE(m_recorder.WaitFor("FRESH\\DEEPER\\B.PNG"));

    TestSupport::TempFolder outside;
    outside.Write("Pack/c.png", "c");
    // c.png was written outside the tree and only its folder moves in, so the watcher has to look
    // inside the folder to find it.
    fs::rename(outside.Path() / "Pack", m_folder.Path() / "Moved");
    EXPECT_TRUE(m_recorder.WaitFor("MOVED\\C.PNG"));
    m_folder.Write("Moved/d.png", "d");
    EXPECT_TRUE(m_recorder.WaitFor("MOVED\\D.PNG"));
}

TEST_F(FolderWatcherTest, FolderMovedWithinTheTreeIsReportedUnderItsNewName)
{
    fs::rename(m_folder.Path() / "Screens", m_folder.Path() / "Art");
    EXPECT_TRUE(m_recorder.WaitFor("ART\\OLD.PNG"));
    // An inotify watch stays with a folder through a rename. Without an update of the remembered
    // path this file would be reported below SCREENS.
    m_folder.Write("Art/e.png", "e");
    EXPECT_TRUE(m_recorder.WaitFor("ART\\E.PNG"));
    EXPECT_FALSE(m_recorder.Saw("SCREENS\\E.PNG"));
}

// Old.png itself is never opened for writing here; its new content arrives by the rename alone,
// which is how an atomic save replaces a file.
TEST_F(FolderWatcherTest, RenameOntoANameCountsAsAChangeOfThatName)
{
    m_folder.Write("Screens/.save.tmp", "saved");
    fs::rename(m_folder.Path() / "Screens" / ".save.tmp", m_folder.Path() / "Screens" / "Old.png");
    EXPECT_TRUE(m_recorder.WaitFor("SCREENS\\OLD.PNG"));
}

TEST_F(FolderWatcherTest, StopJoinsAndNothingIsReportedAfterwards)
{
    m_watcher->Stop();
    EXPECT_FALSE(m_watcher->IsRunning());
    m_watcher->Stop();
    // Counted after Stop has returned. A watch thread still running at that point could add to the
    // list later.
    const size_t before = m_recorder.Changes().size();
    m_folder.Write("late.png", "x");
    EXPECT_EQ(m_recorder.Changes().size(), before);
}

TEST(FolderWatcher, StartFailsWithoutAFolder)
{
    TestSupport::TempFolder folder;
    folder.Write("file.txt", "x");
    Recorder recorder;
    // An empty path, a missing folder and a regular file all fail, and Stop after such a failed
    // start must be harmless.
    for (const std::string& path : { std::string(), folder.String() + "/absent", folder.String() + "/file.txt" }) {
        auto watcher = Platform::CreateFolderWatcher(path);
        EXPECT_FALSE(watcher->Start(recorder.Callback())) << path;
        EXPECT_FALSE(watcher->IsRunning());
        watcher->Stop();
    }
    auto watcher = Platform::CreateFolderWatcher(folder.String());
    ASSERT_TRUE(watcher->Start(recorder.Callback()));
    // A watcher that is already running refuses a second start.
    EXPECT_FALSE(watcher->Start(recorder.Callback()));
}

// A program that is ending does not walk a tree it will never watch: after
// an end signal a watch walks no folder, so it cannot start; once the
// request is forgotten it starts as usual.
TEST(FolderWatcher, AnEndSignalStopsTheWalk)
{
    TestSupport::TempFolder folder;
    folder.Write("Screens/a.png", "a");
    Recorder recorder;
    // The handlers must be in place before the signal is raised, because the default action of
    // SIGTERM would end the test program.
    Platform::InstallEndSignalHandlers();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    auto watcher = Platform::CreateFolderWatcher(folder.String());
    EXPECT_FALSE(watcher->Start(recorder.Callback()));
    EXPECT_FALSE(watcher->IsRunning());
    Platform::RemoveEndSignalHandlers();
    // The same object starts now, so the earlier failure left nothing behind that prevents another
    // attempt.
    EXPECT_TRUE(watcher->Start(recorder.Callback()));
    watcher->Stop();
}

TEST(FakeFolderWatcher, PassesChangesOnOnlyWhileStarted)
{
    Platform::FakeFolderWatcher watcher;
    Recorder recorder;
    // A change posted before Start is dropped and not queued, so "A.PNG" appears just once in the
    // final list.
    EXPECT_FALSE(watcher.PostName("A.PNG"));
    ASSERT_TRUE(watcher.Start(recorder.Callback()));
    EXPECT_TRUE(watcher.PostName("A.PNG"));
    EXPECT_TRUE(watcher.PostOverflow());
    watcher.Stop();
    EXPECT_FALSE(watcher.PostName("B.PNG"));
    // No wait is needed, as the fake calls the callback before its Post methods return.
    EXPECT_EQ(recorder.Changes(), (std::vector<std::string> { "A.PNG", "<overflow>" }));
    EXPECT_EQ(watcher.StopCount(), 1);
}

} // namespace
