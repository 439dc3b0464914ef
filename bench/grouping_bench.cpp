// Every workspace grouping gesture over 1,000 workspaces in 40 groups, each called as a menu or a
// drop target calls it: on the whole list, normalizing it first. The floor beside them is one copy
// of the list, the least any gesture that returns a fresh list must do.
#include "Workspaces/WorkspaceGroupingLogic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

using namespace kelvra;
namespace Logic = WorkspaceGroupingLogic;

constexpr int workspaceCount = 1000;
constexpr int groupCount = 40;

// Four in five workspaces grouped, spread evenly over the groups; the order is a normalized
// shuffle, as the model holds it.
struct Sidebar {
    Logic::Entries entries;
    std::vector<Uuid> groups;

    Sidebar() {
        std::mt19937_64 random(7);
        for (int i = 0; i < groupCount; ++i)
            groups.push_back(Uuid::random());
        for (int i = 0; i < workspaceCount; ++i) {
            std::optional<Uuid> group;
            if (i % 5 != 0)
                group = groups[std::size_t(i - i / 5) % groups.size()];
            entries.push_back({Uuid::random(), group});
        }
        std::shuffle(entries.begin(), entries.end(), random);
        entries = Logic::normalized(entries);
    }

    // A workspace in the middle of the list, and the first one of a group or of no group.
    const Logic::Entry& middle() const { return entries[entries.size() / 2]; }
    const Logic::Entry& memberOf(const std::optional<Uuid>& group) const {
        return *std::find_if(entries.begin(), entries.end(),
                             [&group](const Logic::Entry& entry) { return entry.groupID == group; });
    }
};

const Sidebar& sidebar() {
    static const Sidebar instance;
    return instance;
}

template <typename Gesture> void run(benchmark::State& state, Gesture gesture) {
    const Sidebar& s = sidebar();
    for (auto _ : state) {
        auto result = gesture(s);
        benchmark::DoNotOptimize(result);
    }
}

void BM_FloorCopyOfTheList(benchmark::State& state) {
    run(state, [](const Sidebar& s) { return Logic::Entries(s.entries); });
}
BENCHMARK(BM_FloorCopyOfTheList)->Unit(benchmark::kMicrosecond);

void BM_Normalized(benchmark::State& state) {
    run(state, [](const Sidebar& s) { return Logic::normalized(s.entries); });
}
BENCHMARK(BM_Normalized)->Unit(benchmark::kMicrosecond);

// A workspace of the first group dragged beside one in the middle of the list.
void BM_InsertBeside(benchmark::State& state) {
    run(state, [](const Sidebar& s) {
        return Logic::insert(s.entries, s.memberOf(s.groups.front()).id, s.middle().id,
                             Logic::Placement::after);
    });
}
BENCHMARK(BM_InsertBeside)->Unit(benchmark::kMicrosecond);

void BM_MoveGroupBesideUnit(benchmark::State& state) {
    run(state, [](const Sidebar& s) {
        return Logic::moveGroup(s.entries, s.groups.front(), s.entries.back().id, Logic::Placement::after);
    });
}
BENCHMARK(BM_MoveGroupBesideUnit)->Unit(benchmark::kMicrosecond);

void BM_MoveGroupByStep(benchmark::State& state) {
    run(state, [](const Sidebar& s) { return Logic::moveGroup(s.entries, s.groups.front(), 1); });
}
BENCHMARK(BM_MoveGroupByStep)->Unit(benchmark::kMicrosecond);

void BM_DropOntoGroup(benchmark::State& state) {
    run(state, [](const Sidebar& s) {
        return Logic::drop(s.entries, s.memberOf(std::nullopt).id, s.groups.back());
    });
}
BENCHMARK(BM_DropOntoGroup)->Unit(benchmark::kMicrosecond);

void BM_MoveToEndUngrouped(benchmark::State& state) {
    run(state, [](const Sidebar& s) { return Logic::moveToEndUngrouped(s.entries, s.middle().id); });
}
BENCHMARK(BM_MoveToEndUngrouped)->Unit(benchmark::kMicrosecond);

void BM_RemoveFromGroup(benchmark::State& state) {
    run(state,
        [](const Sidebar& s) { return Logic::removeFromGroup(s.entries, s.memberOf(s.groups.front()).id); });
}
BENCHMARK(BM_RemoveFromGroup)->Unit(benchmark::kMicrosecond);

void BM_MoveUngroupedByStep(benchmark::State& state) {
    run(state, [](const Sidebar& s) { return Logic::move(s.entries, s.memberOf(std::nullopt).id, 1); });
}
BENCHMARK(BM_MoveUngroupedByStep)->Unit(benchmark::kMicrosecond);

void BM_MoveMemberByStep(benchmark::State& state) {
    run(state, [](const Sidebar& s) { return Logic::move(s.entries, s.memberOf(s.groups.front()).id, 1); });
}
BENCHMARK(BM_MoveMemberByStep)->Unit(benchmark::kMicrosecond);

} // namespace
