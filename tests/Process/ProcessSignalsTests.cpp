#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <unistd.h>

#include "Process/ProcessRunner.h"
#include "Process/ProcessSignals.h"

namespace kelvra {
namespace {

TEST(ProcessSignals, WriteToAPipeWithoutReaderFailsInsteadOfEndingTheApplication) {
    ProcessSignals::applyApplicationPolicy();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    errno = 0;
    EXPECT_EQ(::write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
}

TEST(ProcessSignals, ChildrenStayForTheirOwnerToReap) {
    // Ignoring SIGCHLD would have the kernel reap every child at once, its status lost.
    std::signal(SIGCHLD, SIG_IGN);
    ProcessSignals::applyApplicationPolicy();
    const auto result = ProcessRunner::runBlocking(
        {KELVRA_PROCESS_HELPER, {"exit", "3"}, "/", ProcessEnvironment::current(), std::nullopt, std::chrono::seconds(30), {}});
    EXPECT_EQ(result.status, 3);
}

} // namespace
} // namespace kelvra
