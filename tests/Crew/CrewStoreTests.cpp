#include "Crew/CrewStore.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;

const Date kJoined = *IsoDate::parse("2025-03-04T05:06:07Z");
const Date kLoadedAt = *IsoDate::parse("2025-06-01T12:00:00Z");
const Uuid kPane = *Uuid::parse("6BA7B810-9DAD-11D1-80B4-00C04FD430C8");

// The member every decoding row starts from; rows change one field.
CrewMember baseMember() {
    return {kPane, "Maya", CrewRole::orchestrator, CLIAgent::claude, kJoined, std::nullopt, std::nullopt, std::nullopt};
}

struct DecodeCase {
    const char* name;
    std::string document;                // the whole file
    std::optional<CrewMember> expected;  // none: the file cannot be used
};

std::string rosterWith(const std::string& memberFields) {
    return R"({"version": 1, "members": [{"paneID": "6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "name": "Maya")" +
           memberFields + "}]}";
}

const std::string kFull = R"(, "role": "orchestrator", "agent": "claude", "joinedAt": "2025-03-04T05:06:07Z")";

CrewMember with(const std::function<void(CrewMember&)>& change) {
    CrewMember member = baseMember();
    change(member);
    return member;
}

class CrewStoreDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(CrewStoreDecodeTest, LoadsOrSetsAside) {
    const DecodeCase& row = GetParam();
    test::TempDir dir;
    const auto file = dir.write("crew.json", row.document);
    const auto members = CrewStore(file).load(kLoadedAt);
    const auto setAside = dir.path() / ("crew.json.unreadable-" + std::to_string(IsoDate::unixSeconds(kLoadedAt)));
    if (row.expected) {
        ASSERT_TRUE(members.has_value());
        ASSERT_EQ(members->size(), 1u);
        EXPECT_EQ(members->front(), *row.expected);
        EXPECT_TRUE(std::filesystem::exists(file));
    } else {
        EXPECT_FALSE(members.has_value());
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(test::readFile(setAside), row.document);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roster, CrewStoreDecodeTest,
    ::testing::Values(
        DecodeCase{"EveryField", rosterWith(kFull), baseMember()},
        DecodeCase{"RoleMissingIsWorker",
                   rosterWith(R"(, "agent": "claude", "joinedAt": "2025-03-04T05:06:07Z")"),
                   with([](CrewMember& m) { m.role = CrewRole::worker; })},
        DecodeCase{"RoleUnknownIsWorker",
                   rosterWith(R"(, "role": "captain", "agent": "claude", "joinedAt": "2025-03-04T05:06:07Z")"),
                   with([](CrewMember& m) { m.role = CrewRole::worker; })},
        DecodeCase{"RoleOfWrongTypeIsWorker",
                   rosterWith(R"(, "role": 1, "agent": "claude", "joinedAt": "2025-03-04T05:06:07Z")"),
                   with([](CrewMember& m) { m.role = CrewRole::worker; })},
        DecodeCase{"UnknownAgentIsNone",
                   rosterWith(R"(, "role": "orchestrator", "agent": "hal9000", "joinedAt": "2025-03-04T05:06:07Z")"),
                   with([](CrewMember& m) { m.agent.reset(); })},
        DecodeCase{"AgentRawValueIsCaseSensitive",
                   rosterWith(R"(, "role": "orchestrator", "agent": "Claude", "joinedAt": "2025-03-04T05:06:07Z")"),
                   with([](CrewMember& m) { m.agent.reset(); })},
        DecodeCase{"CompleteWorktree",
                   rosterWith(kFull + R"(, "worktree": {"repoRoot": "/r", "path": "/r/.worktree/maya",
                                         "branch": "kelvra/maya", "baseCommit": "abc"})"),
                   with([](CrewMember& m) { m.worktree = CrewWorktree{"/r", "/r/.worktree/maya", "kelvra/maya", "abc"}; })},
        DecodeCase{"WorktreeWithoutBaseCommitIsNone",
                   rosterWith(kFull + R"(, "worktree": {"repoRoot": "/r", "path": "/r/.worktree/maya",
                                         "branch": "kelvra/maya"})"),
                   baseMember()},
        DecodeCase{"WorktreeNotAnObjectIsNone", rosterWith(kFull + R"(, "worktree": "/r/.worktree/maya")"),
                   baseMember()},
        DecodeCase{"JoinedAtAbsentIsLoadTime",
                   rosterWith(R"(, "role": "orchestrator", "agent": "claude")"),
                   with([](CrewMember& m) { m.joinedAt = kLoadedAt; })},
        DecodeCase{"TaskAndAssigner",
                   rosterWith(kFull + R"(, "task": "Fix the login form", "assignedBy": "Leo")"),
                   with([](CrewMember& m) {
                       m.task = "Fix the login form";
                       m.assignedBy = "Leo";
                   })},
        DecodeCase{"LowerCasePaneID",
                   R"({"version": 1, "members": [{"paneID": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "name": "Maya")" +
                       kFull + "}]}",
                   baseMember()},
        DecodeCase{"JoinedAtWithFractionalSeconds",
                   rosterWith(R"(, "role": "worker", "joinedAt": "2025-03-04T05:06:07.250Z")"), std::nullopt},
        DecodeCase{"JoinedAtNotADate", rosterWith(R"(, "joinedAt": "yesterday")"), std::nullopt},
        DecodeCase{"Version2", R"({"version": 2, "members": [{"paneID": "6BA7B810-9DAD-11D1-80B4-00C04FD430C8",
                                  "name": "Maya", "role": "worker"}]})",
                   std::nullopt},
        DecodeCase{"TaskOfWrongType", rosterWith(kFull + R"(, "task": 5)"), std::nullopt},
        DecodeCase{"AssignedByOfWrongType", rosterWith(kFull + R"(, "assignedBy": ["Leo"])"), std::nullopt},
        DecodeCase{"NameMissing", R"({"version": 1, "members": [{"paneID": "6BA7B810-9DAD-11D1-80B4-00C04FD430C8"}]})",
                   std::nullopt},
        DecodeCase{"NameOfWrongType",
                   R"({"version": 1, "members": [{"paneID": "6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "name": 7}]})",
                   std::nullopt},
        DecodeCase{"PaneIDMalformed", R"({"version": 1, "members": [{"paneID": "pane-1", "name": "Maya"}]})",
                   std::nullopt},
        DecodeCase{"MembersMissing", R"({"version": 1})", std::nullopt},
        DecodeCase{"NotJson", "{\"version\": 1, \"members\": [", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CrewStore, MissingFileIsNoRosterAndCreatesNothing) {
    test::TempDir dir;
    EXPECT_FALSE(CrewStore(dir.path() / "crew.json").load(kLoadedAt).has_value());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CrewStore, FileOverOneMebibyteIsSetAside) {
    test::TempDir dir;
    const std::string document = rosterWith(kFull + R"(, "task": ")" + std::string(CrewStore::kMaxFileBytes, 'x') + "\"");
    const auto file = dir.write("crew.json", document);
    EXPECT_FALSE(CrewStore(file).load(kLoadedAt).has_value());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(CrewStore, WritesTheStoreFormat) {
    CrewMember worker{*Uuid::parse("00000000-0000-4000-a000-00000000abcd"),
                      "Luca",
                      CrewRole::worker,
                      CLIAgent::cursorCLI,
                      kJoined + 750ms,
                      CrewWorktree{"/repo", "/repo/.worktree/luca", "kelvra/luca", "0123456789abcdef"},
                      "Maya",
                      "Fix the login form"};
    CrewMember lead = baseMember();
    lead.agent.reset();
    EXPECT_EQ(CrewStore::encode({lead, worker}),
              "{\n"
              "  \"members\" : [\n"
              "    {\n"
              "      \"joinedAt\" : \"2025-03-04T05:06:07Z\",\n"
              "      \"name\" : \"Maya\",\n"
              "      \"paneID\" : \"6BA7B810-9DAD-11D1-80B4-00C04FD430C8\",\n"
              "      \"role\" : \"orchestrator\"\n"
              "    },\n"
              "    {\n"
              "      \"agent\" : \"cursorCLI\",\n"
              "      \"assignedBy\" : \"Maya\",\n"
              "      \"joinedAt\" : \"2025-03-04T05:06:07Z\",\n"
              "      \"name\" : \"Luca\",\n"
              "      \"paneID\" : \"00000000-0000-4000-A000-00000000ABCD\",\n"
              "      \"role\" : \"worker\",\n"
              "      \"task\" : \"Fix the login form\",\n"
              "      \"worktree\" : {\n"
              "        \"baseCommit\" : \"0123456789abcdef\",\n"
              "        \"branch\" : \"kelvra\\/luca\",\n"
              "        \"path\" : \"\\/repo\\/.worktree\\/luca\",\n"
              "        \"repoRoot\" : \"\\/repo\"\n"
              "      }\n"
              "    }\n"
              "  ],\n"
              "  \"version\" : 1\n"
              "}");
}

TEST(CrewStore, RoundTripKeepsEveryFieldToTheSecond) {
    test::TempDir dir;
    const CrewStore store(dir.path() / "crew.json");
    CrewMember worker{Uuid::random(), "Luca", CrewRole::worker, CLIAgent::openCode, kJoined + 999ms,
                      CrewWorktree{"/repo", "/repo/.worktree/luca", "kelvra/luca", "abc"}, "Maya", "Fix it"};
    CrewMember bare{Uuid::random(), "Zoe", CrewRole::worker, std::nullopt, kJoined, std::nullopt, std::nullopt,
                    std::nullopt};
    store.save({baseMember(), worker, bare});

    const auto loaded = store.load(kLoadedAt);
    ASSERT_TRUE(loaded.has_value());
    worker.joinedAt = kJoined; // whole seconds on disk
    EXPECT_EQ(*loaded, (std::vector<CrewMember>{baseMember(), worker, bare}));
    EXPECT_EQ(std::filesystem::status(store.fileURL()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(CrewStore, UnusableFileSurvivesTheFirstSave) {
    test::TempDir dir;
    const auto file = dir.write("crew.json", R"({"version": 2, "members": []})");
    const CrewStore store(file);
    ASSERT_FALSE(store.load(kLoadedAt).has_value());
    store.save({baseMember()});

    EXPECT_EQ(test::readFile(dir.path() / ("crew.json.unreadable-" + std::to_string(IsoDate::unixSeconds(kLoadedAt)))),
              R"({"version": 2, "members": []})");
    EXPECT_EQ(store.load(kLoadedAt), std::vector<CrewMember>{baseMember()});
}

} // namespace
} // namespace kelvra
