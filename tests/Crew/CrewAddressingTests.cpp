#include "Crew/CrewAddressing.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using Resolution = CrewAddressing::Resolution;
using Entry = CrewAddressing::Entry;

const Uuid kAda = *Uuid::parse("00000000-0000-4000-8000-000000000001");
const Uuid kMaya = *Uuid::parse("00000000-0000-4000-8000-000000000002");
const Uuid kMateo = *Uuid::parse("00000000-0000-4000-8000-000000000003");
const Uuid kLeo = *Uuid::parse("00000000-0000-4000-8000-000000000004");
const Uuid kLeona = *Uuid::parse("00000000-0000-4000-8000-000000000005");
const Uuid kEverly = *Uuid::parse("00000000-0000-4000-8000-000000000006");

// Roster order; Leona is the orchestrator when the crew has one.
std::vector<Entry> crew(bool withOrchestrator) {
    return {{kAda, "Ada", CrewRole::worker},
            {kMaya, "Maya", CrewRole::worker},
            {kMateo, "Mateo", CrewRole::worker},
            {kLeo, "Leo", CrewRole::worker},
            {kLeona, "Leona", withOrchestrator ? CrewRole::orchestrator : CrewRole::worker},
            {kEverly, "Everly", CrewRole::worker}};
}

struct ResolveCase {
    const char* name;
    std::string text;
    bool withOrchestrator;
    Resolution expected;
};

class CrewAddressingResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(CrewAddressingResolveTest, Resolves) {
    const ResolveCase& row = GetParam();
    EXPECT_EQ(CrewAddressing::resolve(row.text, crew(row.withOrchestrator)), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Recipients, CrewAddressingResolveTest,
    ::testing::Values(
        ResolveCase{"ExactName", "Maya", true, Resolution::member(kMaya)},
        ResolveCase{"UpperCaseWithTrailingBlank", "MAYA ", true, Resolution::member(kMaya)},
        ResolveCase{"WhiteSpaceAndNewlinesTrimmed", "\t maya\n", true, Resolution::member(kMaya)},
        ResolveCase{"UniquePrefix", "may", true, Resolution::member(kMaya)},
        ResolveCase{"AmbiguousPrefixInRosterOrder", "ma", true, Resolution::ambiguous({"Maya", "Mateo"})},
        ResolveCase{"AtSignThenPrefix", "@Ma", true, Resolution::ambiguous({"Maya", "Mateo"})},
        ResolveCase{"AtSignThenName", "@maya", true, Resolution::member(kMaya)},
        ResolveCase{"OnlyOneAtSignRemoved", "@@maya", true, Resolution::unknown()},
        ResolveCase{"LoneAtSign", "@", true, Resolution::unknown()},
        ResolveCase{"Blanks", "   ", true, Resolution::unknown()},
        ResolveCase{"ExactNameBeforePrefix", "leo", true, Resolution::member(kLeo)},
        ResolveCase{"PrefixOfTwoWithExactMatchAbsent", "le", true, Resolution::ambiguous({"Leo", "Leona"})},
        ResolveCase{"All", "all", true, Resolution::everyone()},
        ResolveCase{"EveryoneUpperCase", "EVERYONE", true, Resolution::everyone()},
        ResolveCase{"Everybody", "everybody", false, Resolution::everyone()},
        ResolveCase{"Asterisk", "*", true, Resolution::everyone()},
        ResolveCase{"LeadWithOrchestrator", "lead", true, Resolution::member(kLeona)},
        ResolveCase{"OrchestratorWord", "@Orchestrator", true, Resolution::member(kLeona)},
        ResolveCase{"LeaderWithoutOrchestrator", "leader", false, Resolution::unknown()},
        ResolveCase{"LeadWithoutOrchestratorSkipsPrefixes", "lead", false, Resolution::unknown()},
        ResolveCase{"NobodyByThatName", "zed", true, Resolution::unknown()}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CrewAddressing, NoEntriesResolveNobodyButEveryone) {
    EXPECT_EQ(CrewAddressing::resolve("maya", {}), Resolution::unknown());
    EXPECT_EQ(CrewAddressing::resolve("lead", {}), Resolution::unknown());
    EXPECT_EQ(CrewAddressing::resolve("all", {}), Resolution::everyone());
}

} // namespace
} // namespace kelvra
