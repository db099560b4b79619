// The lock between processes: one holder at a time, a bounded wait for the
// others, and a lock that goes with a holder that dies.
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "fixture.h"
#include "platform/platform.h"

using namespace platform_test;
using Clock = std::chrono::steady_clock;

namespace {

long ms_since(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A child that takes the lock of `path` and holds it until it is killed or
// `hold_ms` has passed; the parent goes on once the child has it.
pid_t holder(const std::string& path, int hold_ms) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        platform::FileLock lock;
        const char taken = lock.lock(path, 0) ? 'y' : 'n';
        if (::write(ready[1], &taken, 1) != 1) ::_exit(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
        ::_exit(0);  // without unlocking: the system lets go
    }
    ::close(ready[1]);
    char taken = 'n';
    const bool told = ::read(ready[0], &taken, 1) == 1;
    ::close(ready[0]);
    if (!told || taken != 'y') {
        if (child > 0) ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

class Lock : public InFolder {};

TEST_F(Lock, AnotherProcessIsRefusedWithinTheWait) {
    platform::FileLock mine;
    ASSERT_TRUE(mine.lock("scores.lck", 0));
    EXPECT_TRUE(mine.locked());
    struct Case {
        int wait_ms;
    } cases[] = {{0}, {150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait_ms);
        const int status = in_child([&] {
            const Clock::time_point start = Clock::now();
            platform::FileLock theirs;
            std::string error;
            if (theirs.lock("scores.lck", c.wait_ms, &error) || error.empty() || theirs.locked()) return 1;
            const long waited = ms_since(start);
            return waited >= c.wait_ms && waited < c.wait_ms + 1000 ? 0 : 2;
        });
        EXPECT_EQ(status, 0);
    }
    // A second lock in the same process is refused as well.
    platform::FileLock again;
    EXPECT_FALSE(again.lock("scores.lck", 20));
    // Once it is let go, the next one has it.
    mine.unlock();
    EXPECT_FALSE(mine.locked());
    EXPECT_EQ(in_child([] { return platform::FileLock().lock("scores.lck", 0) ? 0 : 1; }), 0);
    EXPECT_TRUE(again.lock("scores.lck", 0));
}

TEST_F(Lock, AKilledHolderLetsGo) {
    const pid_t child = holder("scores.lck", 60000);
    ASSERT_GT(child, 0);
    platform::FileLock lock;
    EXPECT_FALSE(lock.lock("scores.lck", 50));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_TRUE(lock.lock("scores.lck", 1000));
}

TEST_F(Lock, AWaiterGetsTheLockWhenTheHolderEndsWithinTheWait) {
    const Clock::time_point start = Clock::now();
    const pid_t child = holder("scores.lck", 200);
    ASSERT_GT(child, 0);
    platform::FileLock lock;
    EXPECT_TRUE(lock.lock("scores.lck", 5000));
    EXPECT_GE(ms_since(start), 150);
    ::waitpid(child, nullptr, 0);
}

TEST_F(Lock, MovingALockKeepsItAndOnlyARegularFileLocks) {
    platform::FileLock first;
    ASSERT_TRUE(first.lock("scores.lck", 0));
    platform::FileLock second = std::move(first);
    EXPECT_FALSE(first.locked());
    EXPECT_TRUE(second.locked());
    EXPECT_NE(in_child([] { return platform::FileLock().lock("scores.lck", 0) ? 0 : 1; }), 0);
    EXPECT_EQ(mode_of("scores.lck"), 0644u);

    ASSERT_EQ(::mkdir("folder.lck", 0755), 0);
    ASSERT_EQ(::mkfifo("pipe.lck", 0600), 0);
    ASSERT_EQ(::symlink("scores.lck", "link.lck"), 0);
    for (const char* path : {"folder.lck", "pipe.lck", "link.lck", "missing/x.lck"}) {
        SCOPED_TRACE(path);
        platform::FileLock other;
        std::string error;
        EXPECT_FALSE(other.lock(path, 0, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(other.locked());
    }
}

TEST_F(Lock, ANewLockFileMayBeWrittenByWhoeverMayWriteTheFileItGuards) {
    std::ofstream("shared.dat") << "scores";
    ASSERT_EQ(::chmod("shared.dat", 0664), 0);
    struct Case {
        const char* lock;
        std::string guarded;
        unsigned mode;
    } cases[] = {
        {"shared.dat.lock", "shared.dat", 0664u},  // as the guarded file
        {"alone.lock", "missing.dat", 0644u},      // the ordinary permissions
        {"plain.lock", "", 0644u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock);
        platform::FileLock lock;
        ASSERT_TRUE(lock.lock(c.lock, 0, nullptr, c.guarded));
        EXPECT_EQ(mode_of(c.lock), c.mode);
    }
    // A lock file that is there already keeps what it has.
    ASSERT_EQ(::chmod("shared.dat", 0600), 0);
    platform::FileLock again;
    ASSERT_TRUE(again.lock("shared.dat.lock", 0, nullptr, "shared.dat"));
    EXPECT_EQ(mode_of("shared.dat.lock"), 0664u);
}

}  // namespace
