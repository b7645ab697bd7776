/*
 * Runs real shell commands and cat as children of the test process and checks how
 * sys::ChildProcess starts them, takes their output and ends them. Most tests read the child's
 * output over its channel, and FirstLine waits there so that a test goes on only once the child is
 * known to be set up. RunToEnd or End then finishes the child, and the wait status kept afterwards
 * tells an exit from a death by signal.
 */
#include "platform/sys/ChildProcess.h"

#include "tests/platform/sys/ProcessEnd.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

sys::ChildOptions OutputOptions() {
    sys::ChildOptions options;
    options.channel = sys::ChildChannel::Output;
    return options;
}

// The first line the child writes, waiting up to the time for it.
std::string FirstLine(const sys::ChildProcess& child, std::chrono::milliseconds limit = 10s) {
    std::string line;
    const auto until = std::chrono::steady_clock::now() + limit;
    char c = 0;
    while (std::chrono::steady_clock::now() < until) {
        pollfd ready{child.Channel(), POLLIN, 0};
        // Each poll waits 100 ms at most, so the deadline is looked at again even when the child
        // stays silent.
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        // One byte at a time, so nothing past the newline is taken from the channel. End of file
        // or a read error ends the line early, and what came so far is returned.
        if (::read(child.Channel(), &c, 1) != 1 || c == '\n') {
            break;
        }
        line += c;
    }
    return line;
}

TEST(ChildProcess, AChildThatExitsAtOnceGivesItsStatusAndWhatItSaid) {
    struct Row {
        const char* script;
        std::size_t maxOutput;
        int exitCode;
        std::string output;
    };
    const Row rows[] = {
        {"echo out; echo err >&2; exit 3", 1024, 3, "out\nerr\n"},
        // More than a pipe holds, most of it dropped: the child is never blocked by a full pipe.
        {"head -c 1000000 /dev/zero | tr '\\0' x", 5, 0, "xxxxx"},
    };
    for (const Row& row : rows) {
        sys::ChildProcess child;
        ASSERT_TRUE(child.Start({"/bin/sh", "-c", row.script}, OutputOptions())) << row.script;
        std::string output;
        EXPECT_TRUE(child.RunToEnd(10s, &output, row.maxOutput)) << row.script;
        EXPECT_FALSE(child.Running());
        // The second row's status is that of tr, the last in the pipe: 0 shows that it wrote all
        // its output and was not ended by SIGPIPE.
        EXPECT_EQ(sys::ExitCodeOf(child.WaitStatus()), row.exitCode) << row.script;
        EXPECT_EQ(output, row.output) << row.script;
        EXPECT_EQ(child.End(), child.WaitStatus());
    }
}

TEST(ChildProcess, WhatCannotBeStartedIsRefused) {
    sys::ChildProcess child;
    EXPECT_FALSE(child.Start({"/nonexistent/program"}));
    EXPECT_FALSE(child.Start({}));
    EXPECT_FALSE(child.Start({"bare-name-not-in-path"}));
    EXPECT_FALSE(child.Running());
    // Nothing was ever started, so there is no status to give.
    EXPECT_EQ(child.End(), -1);
}

TEST(ChildProcess, AChildThatHangsPastItsLimitIsEndedWithItsGroup) {
    sys::ChildProcess child;
    // The worker it starts holds the pipe too, as an office program's worker does.
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", "sleep 300 & echo $!; wait"}, OutputOptions()));
    // The script prints $!, the process id of the background sleep. The "0" in front keeps
    // std::stoi from throwing on an empty line: "0" gives 0, which the next check refuses, and
    // "04711" gives 4711.
    const int worker = std::stoi("0" + FirstLine(child));
    // The number may go to kill further down, where 0 would mean the test's own process group.
    ASSERT_GT(worker, 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(child.RunToEnd(300ms));
    // Far above the 300 ms limit, to leave room for ending the group, yet far below the 300 s for
    // which the worker sleeps.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_FALSE(child.Running());
    EXPECT_TRUE(WIFSIGNALED(child.WaitStatus()));
    EXPECT_EQ(child.Channel(), -1);
    const bool ended = EndsWithin(worker, 10s);
    EXPECT_TRUE(ended) << "the worker " << worker << " outlived its group's end";
    if (!ended) {
        ::kill(worker, SIGKILL);
    }
}

TEST(ChildProcess, AChildThatIgnoresSigtermIsKilled) {
    sys::ChildProcess child;
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", "trap '' TERM; echo ready; while :; do sleep 1; done"}, OutputOptions()));
    // The line comes after the trap is set. Without this wait SIGTERM could reach the shell first
    // and end it, and the signal checked below would not be SIGKILL.
    ASSERT_EQ(FirstLine(child), "ready");
    child.End(true);
    EXPECT_FALSE(child.Running());
    ASSERT_TRUE(WIFSIGNALED(child.WaitStatus()));
    EXPECT_EQ(WTERMSIG(child.WaitStatus()), SIGKILL);
}

TEST(ChildProcess, ClosingItsInputLetsAChildEndByItself) {
    sys::ChildOptions options;
    options.channel = sys::ChildChannel::Socket;
    options.searchPath = true;
    sys::ChildProcess child;
    ASSERT_TRUE(child.Start({"cat"}, options));
    const std::string said = "echo\n";
    // MSG_NOSIGNAL turns a write to a child that is already gone into an error; SIGPIPE would end
    // the whole test program.
    ASSERT_EQ(::send(child.Channel(), said.data(), said.size(), MSG_NOSIGNAL), static_cast<ssize_t>(said.size()));
    EXPECT_EQ(FirstLine(child), "echo");
    const int status = child.End();
    // cat stops by itself only at the end of its input, so a normal exit shows that End closed the
    // channel and gave it time before any signal.
    ASSERT_TRUE(WIFEXITED(status)) << "it was ended by a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A process SIGKILL cannot end at once (stuck in a device driver) holds the caller for the bounded waits only,
// and is collected later by a thread of its own.
TEST(ChildProcess, TheWaitAfterSigkillIsBounded) {
    // Reports SIGTERM and SIGKILL as sent without sending them, so the child lives on as if no
    // signal could end it.
    sys::ChildProcess::SetSignalSender([](int, int signal) { return signal == SIGTERM || signal == SIGKILL ? 0 : -1; });
    sys::ChildProcess child;
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", "echo ready; exec sleep 300"}, OutputOptions()));
    ASSERT_EQ(FirstLine(child), "ready");
    const int pid = child.Pid();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(child.End(true), -1);
    const auto took = std::chrono::steady_clock::now() - start;
    // The sender is set for the class, not for one child, so it would stay in force for later
    // tests.
    sys::ChildProcess::SetSignalSender({});
    EXPECT_FALSE(child.Running());
    EXPECT_GE(took, sys::ChildProcess::kEndGrace + sys::ChildProcess::kKillGrace);
    EXPECT_LT(took, sys::ChildProcess::kEndGrace + sys::ChildProcess::kKillGrace + 20s);
    // Signal 0 sends nothing and only asks whether the process is there.
    ASSERT_EQ(::kill(pid, 0), 0) << "it was not left running";
    ::kill(-pid, SIGKILL);
    EXPECT_TRUE(EndsWithin(pid, 10s, true)) << "nobody collected it";
}

} // namespace
