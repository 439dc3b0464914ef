// One host statistics sample of a 300-process tree (this program, one shell and its 298 sleeps),
// as the sidebar takes it on the main thread every 2 s with the /proc files kept open from the
// sample before, with the footprint as proportional and as resident size, beside
// `ps -e -o pid,ppid,rss,time` listing the same machine in the same run. Counter first_sample_ms:
// the first sample, which opens every file.
#include "Workspaces/ProcessTreeSampler.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "BenchProcess.h"
#include "support/SpawnedProcesses.h"

namespace {

using namespace kelvra;
constexpr int kTreeSize = 300;

// The tree lives for the whole run; its processes are ended one by one at exit.
struct Tree {
    test::SpawnedProcesses processes;
    Tree() {
        processes.shell("i=0; while [ $i -lt " + std::to_string(kTreeSize - 2) + " ]; do sleep 600 & i=$((i+1)); done; wait");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (HostProcessStats::descendantPIDs(::getpid()).size() < std::size_t(kTreeSize - 1)) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the process tree never grew to its size");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

Tree& tree() {
    static Tree instance;
    return instance;
}

void treeSample(benchmark::State& state, HostProcessStats::Footprint footprint) {
    tree();
    ProcessTreeSampler sampler;
    const auto start = std::chrono::steady_clock::now();
    sampler.sample(footprint);
    const std::chrono::duration<double, std::milli> first = std::chrono::steady_clock::now() - start;
    int count = 0;
    for (auto _ : state) {
        const auto sample = sampler.sample(footprint);
        count = sample ? sample->processCount : 0;
        benchmark::DoNotOptimize(sample);
    }
    state.counters["processes"] = count;
    state.counters["first_sample_ms"] = first.count();
    state.counters["descriptors"] = double(sampler.heldDescriptors());
}

void BM_TreeSampleProportional(benchmark::State& state) {
    treeSample(state, HostProcessStats::Footprint::proportional);
}
void BM_TreeSampleResident(benchmark::State& state) {
    treeSample(state, HostProcessStats::Footprint::resident);
}

void BM_PsPeer(benchmark::State& state) {
    tree();
    const auto environment = bench::currentEnvironment();
    for (auto _ : state) {
        std::string output;
        if (bench::runProgram({"/usr/bin/ps", "-e", "-o", "pid,ppid,rss,time"}, environment, &output) != 0)
            state.SkipWithError("ps failed");
        benchmark::DoNotOptimize(output);
    }
}

} // namespace

BENCHMARK(BM_TreeSampleProportional)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TreeSampleResident)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PsPeer)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
