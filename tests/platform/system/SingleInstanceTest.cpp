// One instance per product: the second is refused and asks the first to
// come forward over a socket only the same user may use.

#include "platform/system/SingleInstance.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Platform;

namespace {

// Waits (real time, briefly) until the counter reaches `count`.
bool WaitFor(const std::atomic<int>& counter, int count)
{
    // The limit is 500 sleeps of 2 ms, about one second. The counter is read once more after the
    // loop, so a notification during the last sleep still counts.
    for (int i = 0; i < 500 && counter.load() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return counter.load() >= count;
}

} // namespace

TEST(SingleInstanceTest, SecondInstanceIsRefusedAndNotifiesTheFirst)
{
    TestSupport::TempFolder folder;
    // Atomic because the callback may run on another thread, and declared before the instance so
    // that it outlives the callback.
    std::atomic<int> notified { 0 };
    auto first = SingleInstance::Acquire("Velmora Survey", [&notified] { ++notified; }, folder.String());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsFirst());
    // A refused instance is still an object, not null: IsFirst tells the two apart, and
    // NotifyFirstInstance needs the object. It needs no callback of its own.
    auto second = SingleInstance::Acquire("Velmora Survey", nullptr, folder.String());
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->IsFirst());
    // The blank in the name becomes an underscore in the file name.
    EXPECT_EQ(first->LockPath(), folder.String() + "/Velmora_Survey.lock");

    EXPECT_TRUE(second->NotifyFirstInstance());
    EXPECT_TRUE(WaitFor(notified, 1));
    // Asked again only after the first request has been counted, so the two cannot merge into one
    // and 2 proves that both arrived.
    EXPECT_TRUE(second->NotifyFirstInstance());
    EXPECT_TRUE(WaitFor(notified, 2));
    EXPECT_FALSE(first->NotifyFirstInstance());   // the first has nobody to ask

    struct stat info;
    // An ASSERT, because info holds nothing usable if stat fails.
    ASSERT_EQ(stat(first->SocketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SingleInstanceTest, TheLockPassesOnWhenTheFirstEnds)
{
    TestSupport::TempFolder folder;
    auto first = SingleInstance::Acquire("Game", nullptr, folder.String());
    ASSERT_TRUE(first && first->IsFirst());
    // Copied while the object exists, since it is needed after the reset.
    const std::string socketPath = first->SocketPath();
    first.reset();
    struct stat info;
    EXPECT_NE(stat(socketPath.c_str(), &info), 0);   // the socket went with it
    auto next = SingleInstance::Acquire("Game", nullptr, folder.String());
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->IsFirst());
    // Another product is independent.
    auto other = SingleInstance::Acquire("Other", nullptr, folder.String());
    EXPECT_TRUE(other->IsFirst());
}

TEST(SingleInstanceTest, NotifyWithoutAListenerFails)
{
    TestSupport::TempFolder folder;
    auto first = SingleInstance::Acquire("Game", nullptr, folder.String());
    // Has to be acquired while the first still holds the lock; after the reset it would become the
    // first itself.
    auto second = SingleInstance::Acquire("Game", nullptr, folder.String());
    ASSERT_FALSE(second->IsFirst());
    first.reset();   // the socket is gone; the second still believes it is second
    EXPECT_FALSE(second->NotifyFirstInstance());
}

TEST(SingleInstanceTest, LongFoldersAndNamesStillFitASocketAddress)
{
    TestSupport::TempFolder folder;
    std::string deep = folder.String();
    // Each round adds 26 characters. Only the string grows: nothing here creates these folders on
    // disk.
    while (deep.size() < 200)
        deep += "/a_rather_long_folder_name";
    const std::string name(150, 'x');
    std::atomic<int> notified { 0 };
    auto first = SingleInstance::Acquire(name, [&notified] { ++notified; }, deep);
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->IsFirst());
    // A Unix socket address on Linux has room for 108 bytes with the ending zero. The folder alone
    // has 200 or more, so the socket path cannot simply be folder plus name.
    EXPECT_LT(first->SocketPath().size(), 108u);
    auto second = SingleInstance::Acquire(name, nullptr, deep);
    ASSERT_FALSE(second->IsFirst());
    // Works only if both instances derive the same short path from the same folder and name.
    EXPECT_TRUE(second->NotifyFirstInstance());
    EXPECT_TRUE(WaitFor(notified, 1));
}

TEST(SingleInstanceTest, ASecondProcessIsRefusedAndBringsTheFirstForward)
{
    TestSupport::TempFolder folder;
    // The pipe holds the child back until the parent has the lock; without it either process could
    // become the first.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child is forked before the first instance starts its thread.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit at every step, so it does not go on as a second test runner
    // or run the parent's cleanup. The code tells the step: 10 no start byte, 11 no object, 12
    // wrongly first, 13 not notified, 0 success.
    if (child == 0) {
        char go;
        if (read(ready[0], &go, 1) != 1)
            _exit(10);
        auto second = SingleInstance::Acquire("Velmora", nullptr, folder.String());
        if (!second)
            _exit(11);
        if (second->IsFirst())
            _exit(12);
        _exit(second->NotifyFirstInstance() ? 0 : 13);
    }
    std::atomic<int> notified { 0 };
    auto first = SingleInstance::Acquire("Velmora", [&notified] { ++notified; }, folder.String());
    ASSERT_TRUE(first && first->IsFirst());
    // Written only after IsFirst is confirmed, which lets the child go on.
    ASSERT_EQ(write(ready[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child has its own copy of the counter since the fork, so this one can rise only through
    // a message between the processes.
    EXPECT_TRUE(WaitFor(notified, 1));
    close(ready[0]);
    close(ready[1]);
}

// Another user who gets at the socket (here: the file mode is opened up on
// purpose) is refused by its credentials, and refuses a server of another
// user itself.
TEST(SingleInstanceTest, AnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TestSupport::TempFolder folder;
    // The folder, and below it the socket and the lock, are opened to everybody. Otherwise the
    // file modes would stop the other user and the check of credentials would not be reached.
    chmod(folder.String().c_str(), 0777);
    std::atomic<int> notified { 0 };
    auto first = SingleInstance::Acquire("Velmora", [&notified] { ++notified; }, folder.String());
    ASSERT_TRUE(first && first->IsFirst());
    chmod(first->SocketPath().c_str(), 0666);
    chmod(first->LockPath().c_str(), 0666);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is given up first: after setuid the process is no longer root and may not
        // change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(20);
        auto second = SingleInstance::Acquire("Velmora", nullptr, folder.String());
        if (!second || second->IsFirst())
            _exit(21);
        // Here a successful notification is the failure, 22, and a refused one is the expected 0.
        _exit(second->NotifyFirstInstance() ? 22 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // A callback that must not come cannot be waited for, so a wrongly accepted request gets 50 ms
    // to show up before the counter is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(notified.load(), 0);
}
