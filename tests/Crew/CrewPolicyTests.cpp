#include "Crew/CrewPolicy.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

std::string repeated(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

struct SummaryCase {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string expected;
};

class CrewPolicySummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(CrewPolicySummaryTest, Summarizes) {
    EXPECT_EQ(CrewPolicy::taskSummary(GetParam().text, GetParam().limit), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CrewPolicySummaryTest,
    ::testing::Values(
        SummaryCase{"BlankLinesThenPaddedLine", "  \n\t\n \n   Fix the  login form \t\nsecond line", 120,
                    "Fix the  login form"},
        SummaryCase{"CarriageReturnLineFeed", "\r\n\r\nFirst\r\nSecond", 120, "First"},
        SummaryCase{"LoneCarriageReturn", "One\rTwo", 120, "One"},
        SummaryCase{"VerticalTabAndFormFeed", "\v\fTask\vmore", 120, "Task"},
        SummaryCase{"NextLine", "\u0085Task\u0085more", 120, "Task"},
        SummaryCase{"LineAndParagraphSeparators", "\u2028Task\u2029more", 120, "Task"},
        SummaryCase{"UnicodeSpacesTrimmed", "\u00A0\u2003Task\u3000", 120, "Task"},
        SummaryCase{"ExactlyTheLimit", std::string(90, 'a'), 90, std::string(90, 'a')},
        SummaryCase{"OneOverTheLimit", std::string(91, 'a'), 90, std::string(89, 'a') + "…"},
        SummaryCase{"LongLine", std::string(200, 'b'), 90, std::string(89, 'b') + "…"},
        SummaryCase{"CutEndingInBlanks", std::string(87, 'c') + "   tail and more", 90, std::string(87, 'c') + "…"},
        SummaryCase{"CountsCharactersNotBytes", repeated("é", 100), 90, repeated("é", 89) + "…"},
        SummaryCase{"CombiningMarksStayWithTheirLetter", repeated("e\u0301", 100), 90, repeated("e\u0301", 89) + "…"},
        SummaryCase{"EmojiCountOnce", repeated("👩‍💻", 5), 3, repeated("👩‍💻", 2) + "…"},
        SummaryCase{"OnlyBlankLines", " \n\t\r\n", 120, ""},
        SummaryCase{"Empty", "", 120, ""}),
    [](const auto& row) { return std::string(row.param.name); });

struct UnattendedCase {
    const char* name;
    std::optional<std::string> command;
    CLIAgent agent;
    bool expected;
};

class CrewPolicyUnattendedTest : public ::testing::TestWithParam<UnattendedCase> {};

TEST_P(CrewPolicyUnattendedTest, Detects) {
    EXPECT_EQ(CrewPolicy::isUnattended(GetParam().command, GetParam().agent), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CrewPolicyUnattendedTest,
    ::testing::Values(
        UnattendedCase{"ClaudeSkippingPermissions", "claude --dangerously-skip-permissions", CLIAgent::claude, true},
        UnattendedCase{"ClaudePlain", "claude", CLIAgent::claude, false},
        UnattendedCase{"MarkerMustBeAWholeWord", "claude --dangerously-skip-permissions=1", CLIAgent::claude, false},
        UnattendedCase{"QuotedMarker", "claude \"--dangerously-skip-permissions\"", CLIAgent::claude, true},
        UnattendedCase{"MarkerOfAnotherAgent", "gemini --dangerously-skip-permissions", CLIAgent::gemini, false},
        UnattendedCase{"DroidAutoMedium", "droid --auto medium", CLIAgent::droid, false},
        UnattendedCase{"DroidExecAutoHigh", "droid exec --auto high", CLIAgent::droid, true},
        UnattendedCase{"DroidWordsNotConsecutive", "droid --auto --model x high", CLIAgent::droid, false},
        UnattendedCase{"DroidAutoAtTheEnd", "droid --auto", CLIAgent::droid, false},
        UnattendedCase{"CodexYolo", "codex --yolo", CLIAgent::codex, true},
        UnattendedCase{"CodexBypass", "codex --dangerously-bypass-approvals-and-sandbox", CLIAgent::codex, true},
        UnattendedCase{"OpenCodeAuto", "opencode\t--auto", CLIAgent::openCode, true},
        UnattendedCase{"CursorForce", "cursor-agent --force", CLIAgent::cursorCLI, true},
        UnattendedCase{"NoCommand", std::nullopt, CLIAgent::claude, false},
        UnattendedCase{"PiWithoutMarkersAnyCommand", "pi --careful", CLIAgent::pi, true},
        UnattendedCase{"AuggieWithoutCommand", std::nullopt, CLIAgent::auggie, true},
        UnattendedCase{"UnknownNever", "claude --dangerously-skip-permissions", CLIAgent::unknown, false},
        UnattendedCase{"UnknownWithoutCommand", std::nullopt, CLIAgent::unknown, false}),
    [](const auto& row) { return std::string(row.param.name); });

struct LaunchCase {
    const char* name;
    CLIAgent agent;
    bool unattended;
    std::string expected;
};

class CrewPolicyLaunchTest : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(CrewPolicyLaunchTest, Builds) {
    EXPECT_EQ(CrewPolicy::workerLaunchCommand(GetParam().agent, GetParam().unattended), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Agents, CrewPolicyLaunchTest,
    ::testing::Values(
        LaunchCase{"ClaudePlain", CLIAgent::claude, false, "claude"},
        LaunchCase{"ClaudeUnattended", CLIAgent::claude, true, "claude --dangerously-skip-permissions"},
        LaunchCase{"CodexPlainKeepsItsNotifications", CLIAgent::codex, false,
                   "codex -c tui.notification_condition=always -c tui.notification_method=osc9 -c "
                   "'tui.terminal_title=[\"app-name\",\"run-state\"]'"},
        LaunchCase{"DroidUnattended", CLIAgent::droid, true, "droid --auto high"},
        LaunchCase{"OpenCodePlain", CLIAgent::openCode, false, "opencode"},
        LaunchCase{"CursorPlain", CLIAgent::cursorCLI, false, "cursor-agent"},
        LaunchCase{"PiUnattendedHasNoFlags", CLIAgent::pi, true, "pi"},
        LaunchCase{"UnknownPlain", CLIAgent::unknown, false, ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CrewPolicy, UnattendedWorkersStartTheirOwnMarker) {
    for (CLIAgent agent : CLIAgent::launchRoster())
        EXPECT_TRUE(CrewPolicy::isUnattended(CrewPolicy::workerLaunchCommand(agent, true), agent)) << agent.rawValue();
}

struct MatchCase {
    const char* name;
    std::string text;
    std::optional<CLIAgent> expected;
};

class CrewPolicyMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(CrewPolicyMatchTest, Matches) {
    const auto match = CrewPolicy::agentMatching(GetParam().text);
    ASSERT_EQ(match.has_value(), GetParam().expected.has_value()) << (match ? match->rawValue() : "none");
    if (match) {
        EXPECT_EQ(*match, *GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CrewPolicyMatchTest,
    ::testing::Values(MatchCase{"DisplayNameAnyCase", "Codex", CLIAgent::codex},
                      MatchCase{"DisplayNameWithBlank", "claude code", CLIAgent::claude},
                      MatchCase{"CommandPrefix", "cursor-agent", CLIAgent::cursorCLI},
                      MatchCase{"RawValue", "cursorcli", CLIAgent::cursorCLI},
                      MatchCase{"CursorDisplayName", "cursor", CLIAgent::cursorCLI},
                      MatchCase{"TrimmedAndUpperCase", "  GROK \n", CLIAgent::grok},
                      MatchCase{"LooseHyphenated", "kimi-code", CLIAgent::kimi},
                      MatchCase{"LooseSpaced", "open code", CLIAgent::openCode},
                      MatchCase{"LoosePrefixOfThree", "cod", CLIAgent::codex},
                      MatchCase{"LoosePrefixOfDisplayName", "Claude C", CLIAgent::claude},
                      MatchCase{"TwoLettersTooShort", "co", std::nullopt},
                      MatchCase{"OneLetter", "c", std::nullopt},
                      MatchCase{"ShortAfterSqueezing", "p-i", std::nullopt},
                      MatchCase{"ExactShortCommand", "pi", CLIAgent::pi},
                      MatchCase{"UnknownIsNoCandidate", "unknown", std::nullopt},
                      MatchCase{"UnknownDisplayName", "CLI Agent", std::nullopt},
                      MatchCase{"Nothing", "zzz", std::nullopt},
                      MatchCase{"Empty", " ", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
