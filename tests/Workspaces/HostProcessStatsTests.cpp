// The /proc reader on real process trees started by the test, cross-checked with ps.
#include "Workspaces/HostProcessStats.h"
#include "Workspaces/HostStatsLogic.h"
#include "Workspaces/ProcessTreeSampler.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <linux/sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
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

// The resident sizes ps reports for these processes, summed, in bytes.
std::uint64_t residentBytesByPs(const std::set<pid_t>& pids) {
    std::string command = "ps -o rss= -p ";
    for (pid_t pid : pids)
        command += std::to_string(pid) + ",";
    command.pop_back();
    FILE* ps = ::popen(command.c_str(), "r");
    if (!ps)
        return 0;
    std::uint64_t total = 0;
    unsigned long long kilobytes = 0;
    while (std::fscanf(ps, "%llu", &kilobytes) == 1)
        total += kilobytes * 1024;
    ::pclose(ps);
    return total;
}

// How many descriptors this process has open.
int openDescriptors() {
    DIR* fds = ::opendir("/proc/self/fd");
    int count = 0;
    while (fds && ::readdir(fds))
        ++count;
    if (fds)
        ::closedir(fds);
    return count;
}

// Starts `/bin/sleep 600` as a child under the process id `pid`, which must be free: what a
// reused number looks like, without waiting for the kernel to come round to it. The error
// number when the kernel refuses (EPERM without the privilege to choose, EEXIST when taken).
int startSleepAs(pid_t pid) {
    pid_t wanted = pid;
    clone_args args{};
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<std::uint64_t>(&wanted);
    args.set_tid_size = 1;
    const long child = ::syscall(SYS_clone3, &args, sizeof args);
    if (child == 0) {
        ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child < 0 ? errno : 0;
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

    const auto tree = ProcessTreeSampler().sample();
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
    const auto tree = ProcessTreeSampler().sample();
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
    const auto tree = ProcessTreeSampler().sample();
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
    const auto tree = ProcessTreeSampler().sample();
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->processCount, 2) << "the application and the shell that has not been reaped";
    ::kill(orphan, SIGKILL);
}

// Each sample reads the kept files afresh: a busy child's seconds grow between two samples, and
// the count and resident sizes are what ps reports for the same tree.
TEST(ProcessTreeSampler, RepeatedSamplesMatchPs) {
    SpawnedProcesses children;
    const pid_t busy = children.spawn({"/usr/bin/yes"});
    const pid_t shell = children.shell("i=0; while [ $i -lt 20 ]; do sleep 600 & i=$((i+1)); done; wait");
    ASSERT_TRUE(waitUntil([&] { return SpawnedProcesses::childrenOf(shell).size() == 20; }));
    ProcessTreeSampler sampler;
    const auto first = sampler.sample();
    ASSERT_TRUE(first);
    const double busyBefore = SpawnedProcesses::cpuSeconds(busy);
    ASSERT_TRUE(waitUntil([&] { return SpawnedProcesses::cpuSeconds(busy) >= busyBefore + 0.3; }));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto tree = sampler.sample();
        ASSERT_TRUE(tree);
        // ps itself, and the shell that runs it, are children of this process too.
        auto byPs = descendantsByPs(shell);
        byPs.insert({::getpid(), busy, shell});
        EXPECT_EQ(tree->processCount, int(byPs.size()));
        EXPECT_EQ(tree->processCount, 23);
        // ps sums the kernel's per-CPU memory counters (statm); stat gives their quick reading,
        // which may lag by a few hundred kB a process.
        const double psBytes = double(residentBytesByPs(byPs));
        EXPECT_NEAR(double(tree->footprintBytes), psBytes, psBytes * 0.02 + 23 * 256 * 1024.0);
        EXPECT_GE(tree->cpuSeconds - first->cpuSeconds, 0.25);
    }
    // The 20 sleeps share their pages: counted once, they weigh less.
    const auto resident = sampler.sample();
    const auto proportional = sampler.sample(::getpid(), HostProcessStats::Footprint::proportional);
    ASSERT_TRUE(resident && proportional);
    EXPECT_EQ(proportional->processCount, 23);
    EXPECT_GT(proportional->footprintBytes, 0u);
    EXPECT_LT(proportional->footprintBytes, resident->footprintBytes);
}

// A kept descriptor a process per file; the files of processes that left the tree are closed by
// the next sample, and a limit leaves the rest to be opened and closed each time.
struct DescriptorRow {
    std::string name;
    std::size_t limit;
};

class SamplerDescriptors : public testing::TestWithParam<DescriptorRow> {};

TEST_P(SamplerDescriptors, AreKeptForTheTreeAndClosedForProcessesGone) {
    const int before = openDescriptors();
    SpawnedProcesses children;
    std::vector<pid_t> sleeps;
    for (int i = 0; i < 6; ++i)
        sleeps.push_back(children.spawn({"/bin/sleep", "600"}));
    ProcessTreeSampler sampler(GetParam().limit);
    const auto all = sampler.sample();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->processCount, 7);
    EXPECT_EQ(sampler.heldDescriptors(), std::min<std::size_t>(GetParam().limit, 14)) << "stat and children each";
    EXPECT_EQ(openDescriptors(), before + int(sampler.heldDescriptors()));

    for (int i = 0; i < 4; ++i)
        children.end(sleeps[std::size_t(i)]);
    const auto rest = sampler.sample();
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->processCount, 3);
    EXPECT_LE(sampler.heldDescriptors(), std::min<std::size_t>(GetParam().limit, 6));
    EXPECT_EQ(openDescriptors(), before + int(sampler.heldDescriptors()));
    EXPECT_EQ(sampler.sample()->processCount, 3);

    sampler.release();
    EXPECT_EQ(openDescriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(ProcessTreeSampler, SamplerDescriptors,
                         testing::Values(DescriptorRow{"Unlimited", 4096}, DescriptorRow{"ThreeKept", 3},
                                         DescriptorRow{"NoneKept", 0}),
                         [](const auto& row) { return row.param.name; });

// A process ends and its number goes to a new one between two samples: the second sample reads
// the new process, not the kept file of the old one, and leaves out the old one's seconds.
TEST(ProcessTreeSampler, AReusedProcessIdReadsTheNewProcess) {
    SpawnedProcesses children;
    const pid_t busy = children.spawn({"/usr/bin/yes"});
    ASSERT_TRUE(waitUntil([&] { return SpawnedProcesses::cpuSeconds(busy) >= 0.5; }));
    ProcessTreeSampler sampler;
    const auto before = sampler.sample();
    ASSERT_TRUE(before);
    ASSERT_EQ(before->processCount, 2);

    children.end(busy);
    if (const int error = startSleepAs(busy); error != 0)
        GTEST_SKIP() << "the kernel would not start a process as " << busy << ": " << std::strerror(error);
    const auto after = sampler.sample();
    const auto own = HostProcessStats::processSample(::getpid());
    const auto replacement = HostProcessStats::processSample(busy);
    ::kill(busy, SIGKILL);
    ::waitpid(busy, nullptr, 0);

    ASSERT_TRUE(after && own && replacement);
    EXPECT_EQ(after->processCount, 2);
    EXPECT_NEAR(after->cpuSeconds, own->cpuSeconds + replacement->cpuSeconds, 0.1);
    EXPECT_LT(after->cpuSeconds, before->cpuSeconds - 0.3) << "the ended process's seconds still count";
    EXPECT_EQ(sampler.heldDescriptors(), 4u);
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
