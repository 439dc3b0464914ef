#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "crew-kit/CrewProcessTree.h"

namespace kelvra::crew {
namespace {

// Reads one pid-sized value written by a child into a pipe.
pid_t readPid(int fd) {
    pid_t pid = 0;
    EXPECT_EQ(::read(fd, &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
    return pid;
}

TEST(CrewProcessTree, LineageOfARealForkChainIsNearestFirst) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            const pid_t self = ::getpid();
            (void)::write(pipeFds[1], &self, sizeof self);
            ::pause();
            ::_exit(0);
        }
        ::pause();
        ::_exit(0);
    }
    const pid_t grandchild = readPid(pipeFds[0]);
    const pid_t self = ::getpid();

    const auto chain = CrewProcessTree::lineage(grandchild, 64);
    ASSERT_GE(chain.size(), 3u);
    EXPECT_EQ(chain[0], grandchild);
    EXPECT_EQ(chain[1], child);
    EXPECT_EQ(chain[2], self);
    for (auto pid : chain)
        EXPECT_GT(pid, 1);
    EXPECT_EQ(CrewProcessTree::lineage(grandchild, 2), (std::vector<std::int32_t>{grandchild, child}));
    EXPECT_EQ(CrewProcessTree::lineage(grandchild, 1), (std::vector<std::int32_t>{grandchild}));
    EXPECT_TRUE(CrewProcessTree::lineage(grandchild, 0).empty());
    EXPECT_EQ(CrewProcessTree::parent(grandchild), child);
    // The walk stops at the first match and never looks past the limit.
    std::vector<std::int32_t> asked;
    const auto isChildOrSelf = [&](std::int32_t pid) {
        asked.push_back(pid);
        return pid == child || pid == self;
    };
    EXPECT_EQ(CrewProcessTree::firstInLineage(grandchild, 64, isChildOrSelf), child);
    EXPECT_EQ(asked, (std::vector<std::int32_t>{grandchild, child}));
    EXPECT_EQ(CrewProcessTree::firstInLineage(grandchild, 1, isChildOrSelf), std::nullopt);
    EXPECT_EQ(CrewProcessTree::firstInLineage(grandchild, 64, [](std::int32_t) { return false; }), std::nullopt);

    ::kill(grandchild, SIGKILL);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST(CrewProcessTree, ProcessReparentedToInitStandsAlone) {
    // Without a subreaper in between, an orphan's new parent is init (1).
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setsid();
        const pid_t orphan = ::fork();
        if (orphan == 0) {
            ::pause();
            ::_exit(0);
        }
        (void)::write(pipeFds[1], &orphan, sizeof orphan);
        ::_exit(0);
    }
    const pid_t orphan = readPid(pipeFds[0]);
    ::waitpid(child, nullptr, 0);

    // The re-parenting happens as the middle process exits; wait until it shows.
    std::optional<std::int32_t> parent;
    for (int i = 0; i < 500 && (parent = CrewProcessTree::parent(orphan)) == child; ++i)
        ::usleep(2000);
    if (parent != 1) {
        ::kill(orphan, SIGKILL);
        GTEST_SKIP() << "orphans go to a subreaper here (" << (parent ? *parent : -1) << "), not init";
    }
    EXPECT_EQ(CrewProcessTree::lineage(orphan, 64), (std::vector<std::int32_t>{orphan}));
    ::kill(orphan, SIGKILL);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST(CrewProcessTree, DeadOrInvalidProcessHasNoParent) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(CrewProcessTree::parent(child));
    EXPECT_EQ(CrewProcessTree::lineage(child, 64), (std::vector<std::int32_t>{child}));
    EXPECT_TRUE(CrewProcessTree::lineage(1, 64).empty());
    EXPECT_TRUE(CrewProcessTree::lineage(0, 64).empty());
    EXPECT_TRUE(CrewProcessTree::lineage(-5, 64).empty());
    EXPECT_FALSE(CrewProcessTree::parent(-5));
}

} // namespace
} // namespace kelvra::crew
