// The /proc reader on real process trees started by the test, cross-checked with ps.
#include "Workspaces/HostProcessStats.h"
#include "Workspaces/HostStatsLogic.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "support/QtWait.h"
#include "support/SpawnedProcesses.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

using test::SpawnedProcesses;
using test::waitUntil;

// The descendants of `root` as `ps -e -o pid=,ppid=` sees them.
std::set<pid_t> descendantsByPs(pid_t root) {
    std::vector<std::pair<pid_t, pid_t>> table;
    FILE* ps = ::popen("ps -e -o pid=,ppid=", "r");
    if (!ps)
        return {};
    int pid = 0;
    int ppid = 0;
    while (std::fscanf(ps, "%d %d", &pid, &ppid) == 2)
        table.emplace_back(pid, ppid);
    ::pclose(ps);
    std::set<pid_t> out;
    std::vector<pid_t> queue{root};
    for (std::size_t next = 0; next < queue.size(); ++next)
        for (const auto& [child, parent] : table)
            if (parent == queue[next] && out.insert(child).second)
                queue.push_back(child);
    return out;
}

std::string commandOf(pid_t pid) {
    std::string name;
    try {
        std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
        std::getline(in, name);
    } catch (const std::exception&) {
        return {}; // gone while read
    }
    return name;
}

std::set<pid_t> asSet(const std::vector<pid_t>& pids) {
    return {pids.begin(), pids.end()};
}

TEST(HostProcessStats, CountsEveryChildOfAParentWithMoreThan128) {
    SpawnedProcesses children;
    const pid_t parent = children.shell("i=0; while [ $i -lt 200 ]; do sleep 600 & i=$((i+1)); done; wait");
    ASSERT_TRUE(waitUntil([&] { return SpawnedProcesses::childrenOf(parent).size() == 200; }, std::chrono::minutes(3)))
        << SpawnedProcesses::childrenOf(parent).size() << " of 200 sleeps started";

    const auto listed = HostProcessStats::childPIDs(parent);
    EXPECT_EQ(listed.size(), 200u);
    EXPECT_EQ(asSet(listed), asSet(SpawnedProcesses::childrenOf(parent)));
    const auto below = HostProcessStats::descendantPIDs(::getpid());
    EXPECT_EQ(below.size(), asSet(below).size()) << "a process was listed twice";
    EXPECT_EQ(asSet(HostProcessStats::descendantPIDs(parent)), descendantsByPs(parent));

    const auto tree = HostProcessStats::treeSample();
    ASSERT_TRUE(tree);
    // The application, the shell and its 200 sleeps.
    EXPECT_EQ(tree->processCount, 202);
    const auto own = HostProcessStats::processSample(::getpid());
    ASSERT_TRUE(own);
    EXPECT_GT(tree->footprintBytes, own->footprintBytes);
}

TEST(HostProcessStats, FindsGrandchildrenAndTheirCpuTime) {
    SpawnedProcesses children;
    const pid_t shell = children.shell("yes >/dev/null & sleep 600");
    ASSERT_TRUE(waitUntil([&] { return SpawnedProcesses::descendantsOf(shell).size() == 2; }));
    const auto below = asSet(HostProcessStats::descendantPIDs(::getpid()));
    for (pid_t pid : SpawnedProcesses::descendantsOf(shell))
        EXPECT_TRUE(below.count(pid)) << "grandchild " << pid << " missing";
    EXPECT_TRUE(below.count(shell));
    EXPECT_EQ(asSet(HostProcessStats::descendantPIDs(shell)), descendantsByPs(shell));

    // yes is the busy one; its CPU seconds are what the kernel reports for it.
    pid_t busy = -1;
    for (pid_t pid : SpawnedProcesses::descendantsOf(shell))
        if (commandOf(pid) == "yes")
            busy = pid;
    ASSERT_GT(busy, 0);
    ASSERT_TRUE(waitUntil([&] {
        const auto sample = HostProcessStats::processSample(busy);
        return sample && sample->cpuSeconds >= 0.3;
    })) << "the busy grandchild never used CPU time";
    const auto sample = HostProcessStats::processSample(busy);
    ASSERT_TRUE(sample);
    EXPECT_NEAR(sample->cpuSeconds, SpawnedProcesses::cpuSeconds(busy), 0.5);
    EXPECT_GT(sample->footprintBytes, 0u);
}

// The application starts processes from worker threads; the kernel lists such a child under the
// task that forked it.
TEST(HostProcessStats, FindsAChildStartedFromAnotherThread) {
    SpawnedProcesses children;
    pid_t fromThread = -1;
    std::thread starter([&] { fromThread = children.spawn({"/bin/sleep", "600"}); });
    starter.join();
    EXPECT_TRUE(asSet(HostProcessStats::descendantPIDs(::getpid())).count(fromThread));
    const auto tree = HostProcessStats::treeSample();
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->processCount, 2);
}

TEST(HostProcessStats, AChildWithoutChildrenAndAGoneProcessReadAsNothing) {
    SpawnedProcesses children;
    const pid_t sleeper = children.spawn({"/bin/sleep", "600"});
    EXPECT_TRUE(HostProcessStats::childPIDs(sleeper).empty());
    EXPECT_TRUE(HostProcessStats::descendantPIDs(sleeper).empty());
    children.end(sleeper);
    EXPECT_FALSE(HostProcessStats::processSample(sleeper));
    EXPECT_TRUE(HostProcessStats::childPIDs(sleeper).empty());
}

// The command name stands between parentheses and may hold spaces and parentheses itself.
TEST(HostProcessStats, ReadsAProcessWhoseNameHoldsSpacesAndParentheses) {
    test::TempDir dir;
    const auto odd = dir.path() / "s) 1 (2";
    std::filesystem::create_symlink("/bin/sleep", odd);
    SpawnedProcesses children;
    const pid_t sleeper = children.spawn({odd.string(), "600"});
    // The name changes before the new program's pages come in.
    ASSERT_TRUE(waitUntil([&] {
        const auto sample = HostProcessStats::processSample(sleeper);
        return commandOf(sleeper) == "s) 1 (2" && sample && sample->footprintBytes > 0;
    })) << commandOf(sleeper);

    EXPECT_EQ(HostProcessStats::childPIDs(::getpid()), std::vector<pid_t>{sleeper});
    const auto sample = HostProcessStats::processSample(sleeper);
    ASSERT_TRUE(sample);
    EXPECT_NEAR(sample->cpuSeconds, SpawnedProcesses::cpuSeconds(sleeper), 0.05);
    const auto tree = HostProcessStats::treeSample();
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->processCount, 2);
}

// A process whose parent ended belongs to whoever adopted it, no longer to the tree.
TEST(HostProcessStats, AnOrphanLeavesTheTree) {
    test::TempDir dir;
    const auto pidFile = dir.path() / "orphan";
    SpawnedProcesses children;
    const pid_t shell = children.shell("sleep 600 & echo $! >'" + pidFile.string() + "'");
    pid_t orphan = 0;
    ASSERT_TRUE(waitUntil([&] {
        std::ifstream in(pidFile);
        return in >> orphan && SpawnedProcesses::childrenOf(shell).empty();
    })) << "the shell never left its sleep behind";

    const auto below = asSet(HostProcessStats::descendantPIDs(::getpid()));
    EXPECT_FALSE(below.count(orphan));
    EXPECT_TRUE(below.count(shell));
    EXPECT_FALSE(descendantsByPs(::getpid()).count(orphan));
    EXPECT_TRUE(HostProcessStats::processSample(orphan)) << "it still runs";
    const auto tree = HostProcessStats::treeSample();
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->processCount, 2) << "the application and the shell that has not been reaped";
    ::kill(orphan, SIGKILL);
}

TEST(HostProcessStats, ProportionalFootprintNeverExceedsResidentSize) {
    const auto proportional = HostProcessStats::processSample(::getpid(), HostProcessStats::Footprint::proportional);
    const auto resident = HostProcessStats::processSample(::getpid(), HostProcessStats::Footprint::resident);
    ASSERT_TRUE(proportional && resident);
    EXPECT_GT(proportional->footprintBytes, 0u);
    EXPECT_LE(proportional->footprintBytes, resident->footprintBytes);
    const auto own = HostProcessStats::cpuTimeSeconds();
    ASSERT_TRUE(own);
    EXPECT_NEAR(*own, proportional->cpuSeconds, 0.5);
}

struct BytesRow {
    std::string name;
    std::uint64_t bytes;
    std::string text;
};

class FormatBytes : public testing::TestWithParam<BytesRow> {};

TEST_P(FormatBytes, ReadsInMegabytesBelow1000ThenGigabytes) {
    EXPECT_EQ(HostStatsLogic::formatBytes(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(HostStatsLogic, FormatBytes,
                         testing::Values(BytesRow{"Zero", 0, "0 MB"}, BytesRow{"HalfAGigabyte", 524288000, "500 MB"},
                                         BytesRow{"JustBelow1000MiB", 1048100000, "1000 MB"},
                                         BytesRow{"Exactly1000MiB", 1048576000, "0.98 GB"},
                                         BytesRow{"SixteenGiB", 17179869184ull, "16.00 GB"}),
                         [](const auto& row) { return row.param.name; });

} // namespace
} // namespace kelvra
