// One settings-search query over the whole index, beside a peer that normalises every entry on
// each query (what the index avoids by normalising its documents once).
#include "Settings/SettingsSearchIndex.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kelvra;

const char* const queries[] = {"font size",          "lock", "themes", "Agent-Checkpoints",
                               "mcp connector sync", "zzz"};

void BM_SettingsSearch(benchmark::State& state) {
    SettingsSearchIndex::search("warm up");
    std::size_t i = 0;
    for (auto _ : state) {
        auto results = SettingsSearchIndex::search(queries[i++ % std::size(queries)]);
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK(BM_SettingsSearch)->Unit(benchmark::kMicrosecond);

void BM_PeerRenormalisingSearch(benchmark::State& state) {
    const auto& entries = SettingsSearchIndex::entries();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string q = SettingsSearchIndex::normalize(queries[i++ % std::size(queries)]);
        std::size_t hits = 0;
        for (const auto& entry : entries) {
            const std::string text =
                SettingsSearchIndex::normalize(entry.title + " " + entry.summary + " " + entry.keywords);
            hits += text.find(q) != std::string::npos;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PeerRenormalisingSearch)->Unit(benchmark::kMicrosecond);

} // namespace
