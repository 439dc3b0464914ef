#include <gtest/gtest.h>

#include <random>
#include <set>
#include <unordered_set>

#include "Workspaces/WorkspaceGroupingLogic.h"

namespace kelvra {
namespace {

namespace Logic = WorkspaceGroupingLogic;

// Random gestures over random lists: whatever the gesture and the list (unnormalized, with a few
// repeated ids, with ids no entry carries), a result keeps each group together and the same
// workspaces, and the drag gestures that compare with their input never return it unchanged.
class GroupingProperties : public testing::Test {
protected:
    static constexpr int gestures = 4000;

    Logic::Entries randomList() {
        const int count = std::uniform_int_distribution<int>(0, 300)(m_random);
        const int groupCount = std::uniform_int_distribution<int>(1, 12)(m_random);
        m_workspaces.clear();
        m_groups.clear();
        for (int i = 0; i < groupCount; ++i)
            m_groups.push_back(Uuid::random());
        Logic::Entries list;
        for (int i = 0; i < count; ++i) {
            const bool repeat = !m_workspaces.empty() && chance(0.03);
            const Uuid id = repeat ? pick(m_workspaces) : Uuid::random();
            if (!repeat)
                m_workspaces.push_back(id);
            list.push_back({id, chance(0.35) ? std::nullopt : std::optional(pick(m_groups))});
        }
        return list;
    }

    // Mostly an id of the list, now and then one it does not hold.
    Uuid someWorkspace() {
        return m_workspaces.empty() || chance(0.05) ? Uuid::random() : pick(m_workspaces);
    }
    Uuid someGroup() { return chance(0.05) ? Uuid::random() : pick(m_groups); }
    Logic::Placement somePlacement() {
        return chance(0.5) ? Logic::Placement::before : Logic::Placement::after;
    }
    int someDelta() { return std::uniform_int_distribution<int>(-3, 3)(m_random); }

    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    const Uuid& pick(const std::vector<Uuid>& ids) {
        return ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(m_random)];
    }

    std::mt19937_64 m_random{20240611};
    std::vector<Uuid> m_workspaces;
    std::vector<Uuid> m_groups;
};

std::set<Uuid> idsOf(const Logic::Entries& list) {
    std::set<Uuid> ids;
    for (const Logic::Entry& entry : list)
        ids.insert(entry.id);
    return ids;
}

// Each group's members stand together, and no workspace appears twice.
::testing::AssertionResult wellFormed(const Logic::Entries& list) {
    std::unordered_set<Uuid> closedGroups;
    std::unordered_set<Uuid> seen;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!seen.insert(list[i].id).second)
            return ::testing::AssertionFailure() << "workspace repeated at " << i;
        const auto& group = list[i].groupID;
        if (group && closedGroups.contains(*group))
            return ::testing::AssertionFailure() << "group split at " << i;
        if (i > 0 && list[i - 1].groupID && list[i - 1].groupID != group)
            closedGroups.insert(*list[i - 1].groupID);
    }
    return ::testing::AssertionSuccess();
}

TEST_F(GroupingProperties, ResultsKeepGroupsTogetherAndTheSameWorkspaces) {
    int present = 0;
    for (int round = 0; round < gestures; ++round) {
        const Logic::Entries input = randomList();
        const Logic::Entries normalizedInput = Logic::normalized(input);
        std::optional<Logic::Entries> result;
        bool mustDiffer = false;
        const int gesture = std::uniform_int_distribution<int>(0, 7)(m_random);
        switch (gesture) {
        case 0:
            result = normalizedInput;
            break;
        case 1:
            result = Logic::insert(input, someWorkspace(), someWorkspace(), somePlacement());
            mustDiffer = true;
            break;
        case 2:
            result = Logic::moveGroup(input, someGroup(), someWorkspace(), somePlacement());
            mustDiffer = true;
            break;
        case 3:
            result = Logic::moveGroup(input, someGroup(), someDelta());
            break;
        case 4:
            result = Logic::drop(input, someWorkspace(), someGroup());
            break;
        case 5:
            result = Logic::moveToEndUngrouped(input, someWorkspace());
            break;
        case 6:
            result = Logic::removeFromGroup(input, someWorkspace());
            break;
        default:
            result = Logic::move(input, someWorkspace(), someDelta());
            break;
        }
        if (!result)
            continue;
        ++present;
        SCOPED_TRACE("round " + std::to_string(round) + ", gesture " + std::to_string(gesture));
        ASSERT_TRUE(wellFormed(*result));
        ASSERT_EQ(idsOf(*result), idsOf(input));
        if (mustDiffer) {
            ASSERT_NE(*result, normalizedInput);
        }
    }
    // The generator must reach the gestures' results, not only their refusals.
    EXPECT_GT(present, gestures / 2);
}

TEST_F(GroupingProperties, NormalizingTwiceChangesNothing) {
    for (int round = 0; round < 200; ++round) {
        const Logic::Entries once = Logic::normalized(randomList());
        ASSERT_EQ(Logic::normalized(once), once);
    }
}

} // namespace
} // namespace kelvra
