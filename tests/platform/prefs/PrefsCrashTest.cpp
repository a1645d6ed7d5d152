// A save must be all or nothing even when the process dies in the middle of writing it. A
// child process commits batch after batch and is killed with SIGKILL at a random moment;
// the store it leaves behind must be sound and hold one whole batch, never a mix.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include "TempFolder.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/SqlitePrefsBackend.h"

namespace {

constexpr int kKeys = 200;
constexpr int kRounds = 12;
constexpr int kMaxBatches = 200000;  // so a child whose parent vanished still stops

std::string KeyName(int i) { return "crash.key." + std::to_string(i); }

// Runs in the child: every batch sets all keys to the batch number (every third one wipes
// the store first, so a torn wipe would show as missing keys) and reports each batch that
// Commit() confirmed through `reportFd`. Never returns.
[[noreturn]] void CommitUntilKilled(const std::string& path, int reportFd) {
    if (!Prefs::OpenFile(path)) _exit(2);
    for (std::int32_t batch = 1; batch <= kMaxBatches; ++batch) {
        if (batch % 3 == 0) Prefs::DeleteAll();
        for (int i = 0; i < kKeys; ++i) Prefs::SetInt(KeyName(i), batch);
        if (!Prefs::Commit()) _exit(3);
        if (write(reportFd, &batch, sizeof batch) != sizeof batch) _exit(4);
    }
    _exit(0);
}

// Kills and reaps the child if the test leaves early.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

TEST(PrefsCrash, KilledMidCommitLeavesTheLastBatchWhole) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayUs(0, 30000);

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempFolder dir;
        const std::string path = dir.File("prefs.db");
        Prefs::UseMemory();  // the parent must not hold the file across fork

        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            CommitUntilKilled(path, fds[1]);
        }
        close(fds[1]);
        ChildGuard guard{pid};

        // Kill only once a first batch is known to be in, so each round has something
        // to lose.
        std::int32_t lastConfirmed = 0;
        ASSERT_EQ(read(fds[0], &lastConfirmed, sizeof lastConfirmed), static_cast<ssize_t>(sizeof lastConfirmed))
            << "the child never committed";
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        guard.pid = 0;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child exited early, status " << status;
        for (std::int32_t n; read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n);) lastConfirmed = n;
        close(fds[0]);

        EXPECT_EQ(SqlitePrefsBackend::CheckIntegrity(path), "ok");
        Log::Capture log;
        ASSERT_TRUE(Prefs::OpenFile(path));
        EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;

        const auto all = Prefs::All();
        ASSERT_EQ(all.size(), static_cast<size_t>(kKeys));
        const int batch = all.front().second;
        for (const auto& [key, value] : all) ASSERT_EQ(value, batch) << key << " is from another batch";
        // A confirmed commit is never lost; the one in flight when the kill came may or
        // may not have landed.
        EXPECT_GE(batch, lastConfirmed);
        EXPECT_LE(batch, lastConfirmed + 1);
        Prefs::UseMemory();
    }
}

}  // namespace
