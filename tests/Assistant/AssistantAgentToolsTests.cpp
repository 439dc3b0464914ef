#include "Assistant/AssistantAgentTools.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

using AgentTools = AssistantAgentTools;
using RosterEntry = AssistantAgentTools::RosterEntry;
using AgentStatus = AssistantAgentTools::Status;

RosterEntry entry(std::string callsign, AgentStatus status = AgentStatus::ready(), std::optional<std::string> lastTask = std::nullopt) {
    return RosterEntry{Uuid::random(), std::move(callsign), "Claude Code", "Auth refactor", std::move(status), std::move(lastTask)};
}

std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct ResolveRow {
    const char* name;
    std::vector<std::string> callsigns;
    std::string query;
    std::optional<std::size_t> expected; // index into the roster
};

class ResolveTest : public testing::TestWithParam<ResolveRow> {};

TEST_P(ResolveTest, FindsTheEntry) {
    std::vector<RosterEntry> roster;
    for (const std::string& callsign : GetParam().callsigns)
        roster.push_back(entry(callsign));
    const auto found = AgentTools::resolve(GetParam().query, roster);
    if (!GetParam().expected)
        EXPECT_EQ(found, std::nullopt);
    else
        EXPECT_EQ(found, roster[*GetParam().expected]);
}

INSTANTIATE_TEST_SUITE_P(
    Callsigns, ResolveTest,
    testing::Values(ResolveRow{"ExactBeatsAPrefixOfAnother", {"Lucas", "Luca"}, "luca", 1},
                    ResolveRow{"PunctuationAtTheEndIsDropped", {"Luca", "Lucas"}, "lucas.", 1},
                    ResolveRow{"AnAmbiguousPrefixMatchesNothing", {"Luca", "Lucas"}, "luc", std::nullopt},
                    ResolveRow{"SpacesCaseAndMarksAreIgnored", {"Mara", "Luca"}, "  LUCA?!\n", 1},
                    ResolveRow{"AUniquePrefixMatches", {"Mara", "Luca"}, "ma", 0},
                    ResolveRow{"OnlyTheEndIsStripped", {"Luca"}, "¿luca", std::nullopt},
                    ResolveRow{"AQueryOfMarksOnlyMatchesNothing", {"Luca"}, " ?! ", std::nullopt},
                    ResolveRow{"AnEmptyQueryMatchesNothing", {"Luca"}, "", std::nullopt},
                    ResolveRow{"RosterCallsignsAreNotTrimmed", {"Luca "}, "luca", 0},
                    ResolveRow{"NonAsciiLetters", {"Émile", "Zoë"}, "ÉMILE", 0},
                    ResolveRow{"AnEmptyRoster", {}, "luca", std::nullopt}),
    [](const testing::TestParamInfo<ResolveRow>& info) { return info.param.name; });

TEST(AssistantRosterReportTest, EmptyRoster) {
    EXPECT_EQ(AgentTools::rosterReport({}), "No CLI agents are running in any terminal pane right now. The user can launch "
                                       "one (claude, codex, …) in a terminal pane to give it a callsign.");
}

struct ReportRow {
    const char* name;
    std::vector<RosterEntry> roster;
    std::string expected;
};

class RosterReportTest : public testing::TestWithParam<ReportRow> {};

TEST_P(RosterReportTest, WordsTheRoster) { EXPECT_EQ(AgentTools::rosterReport(GetParam().roster), GetParam().expected); }

const std::string k90 = repeated("é", 89) + "x"; // 90 characters, 180 bytes

INSTANTIATE_TEST_SUITE_P(
    Rosters, RosterReportTest,
    testing::Values(
        ReportRow{"OneReadyAgent", {entry("Luca")}, "1 live agent:\n- Luca — Claude Code · ready for a task · workspace \"Auth refactor\""},
        ReportRow{"TwoAgentsInOrder",
                  {entry("Luca", AgentStatus::working()), entry("Mara", AgentStatus::waitingOnUser(std::nullopt))},
                  "2 live agents:\n- Luca — Claude Code · working · workspace \"Auth refactor\"\n"
                  "- Mara — Claude Code · waiting on the user · workspace \"Auth refactor\""},
        ReportRow{"AnEmptyBlockedMessageIsLeftOut",
                  {entry("Mara", AgentStatus::waitingOnUser(""))},
                  "1 live agent:\n- Mara — Claude Code · waiting on the user · workspace \"Auth refactor\""},
        ReportRow{"BlockedMessageOnOneLineUntrimmed",
                  {entry("Mara", AgentStatus::waitingOnUser(" Allow\nedit? "))},
                  "1 live agent:\n- Mara — Claude Code · waiting on the user · workspace \"Auth refactor\" · blocked on:  "
                  "Allow edit? "},
        ReportRow{"ABlankLastTaskIsLeftOut",
                  {entry("Luca", AgentStatus::ready(), " \n \n")},
                  "1 live agent:\n- Luca — Claude Code · ready for a task · workspace \"Auth refactor\""},
        ReportRow{"TheLastTaskIsTrimmedAndOnOneLine",
                  {entry("Luca", AgentStatus::working(), "\n  fix the login\nand test it \n")},
                  "1 live agent:\n- Luca — Claude Code · working · workspace \"Auth refactor\" · last task: fix the login and "
                  "test it"},
        ReportRow{"NinetyCharactersStayWhole",
                  {entry("Mara", AgentStatus::waitingOnUser(k90))},
                  "1 live agent:\n- Mara — Claude Code · waiting on the user · workspace \"Auth refactor\" · blocked on: " + k90},
        ReportRow{"NinetyOneCharactersAreCut",
                  {entry("Luca", AgentStatus::ready(), k90 + "y")},
                  "1 live agent:\n- Luca — Claude Code · ready for a task · workspace \"Auth refactor\" · last task: " + k90 +
                      "…"},
        ReportRow{"ALineFeedCountsAsOneCharacterAfterReplacement",
                  {entry("Luca", AgentStatus::ready(), "a\n" + repeated("b", 88))},
                  "1 live agent:\n- Luca — Claude Code · ready for a task · workspace \"Auth refactor\" · last task: a " +
                      repeated("b", 88)}),
    [](const testing::TestParamInfo<ReportRow>& info) { return info.param.name; });

TEST(AssistantAgentTextsTest, BlockedText) {
    EXPECT_EQ(AgentTools::blockedText(entry("Mara", AgentStatus::waitingOnUser(std::nullopt))),
              "Error: Mara is waiting on the user in its pane — that prompt must be resolved before a new task can be "
              "submitted.");
    EXPECT_EQ(AgentTools::blockedText(entry("Mara", AgentStatus::waitingOnUser(""))),
              "Error: Mara is waiting on the user in its pane — that prompt must be resolved before a new task can be "
              "submitted.");
    EXPECT_EQ(AgentTools::blockedText(entry("Mara", AgentStatus::waitingOnUser("Run\nrm -rf build? " + repeated("z", 80)))),
              "Error: Mara is waiting on the user in its pane (Run rm -rf build? " + repeated("z", 72) +
                  "…) — that prompt must be resolved before a new task can be submitted.");
}

TEST(AssistantAgentTextsTest, AssignedTextTellsAQueuedPromptFromARunningOne) {
    EXPECT_EQ(AgentTools::assignedText(entry("Luca", AgentStatus::working())),
              "Task submitted to Luca (Claude Code) in workspace \"Auth refactor\" — Luca was mid-task, so the prompt is "
              "queued and runs when the current turn allows.");
    EXPECT_EQ(AgentTools::assignedText(entry("Luca", AgentStatus::ready())),
              "Task submitted to Luca (Claude Code) in workspace \"Auth refactor\" — it is running now.");
}

TEST(AssistantAgentTextsTest, UnknownCallsignKeepsTheQueryAsPassed) {
    EXPECT_EQ(AgentTools::unknownCallsignText(" Zed! ", {}),
              "Error: no live agent called \" Zed! \" — no CLI agents are running at all.");
    RosterEntry codex = entry("Mara", AgentStatus::waitingOnUser("Allow?"));
    codex.agentName = "Codex";
    EXPECT_EQ(AgentTools::unknownCallsignText("luc", {entry("Luca", AgentStatus::working()), codex}),
              "Error: no live agent called \"luc\". Live agents: Luca (Claude Code, working), Mara (Codex, waiting on the "
              "user).");
}

} // namespace
} // namespace kelvra
