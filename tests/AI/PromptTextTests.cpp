#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AI/PromptImprover.h"
#include "RowPrinter.h"
#include "Workspaces/RowName.h"

namespace kelvra {
namespace {

using test::PrintTo;

struct BriefingRow {
    std::string name;
    std::optional<CLIAgent> agent;
    std::string expected;
};

class AgentBriefing : public testing::TestWithParam<BriefingRow> {};

TEST_P(AgentBriefing, NamesWhatTheAgentReadsAndCanDo) {
    EXPECT_EQ(PromptImprover::agentBriefing(GetParam().agent), GetParam().expected);
}

std::string generic(const std::string& name) {
    return "The prompt targets " + name +
           ", a terminal coding agent with shell and file access to the repository \u2014 reference files by path "
           "instead of pasting code, and name the commands it should run to verify.";
}

const std::string kAnyAgent = "The prompt targets a terminal coding agent with shell and file access to the repository "
                              "\u2014 reference files by path instead of pasting code, and name the commands it "
                              "should run to verify.";

INSTANTIATE_TEST_SUITE_P(
    Agents, AgentBriefing,
    testing::Values(
        BriefingRow{"Claude", CLIAgent::claude,
                    "The prompt targets Claude Code: it reads CLAUDE.md automatically, has shell and file access, "
                    "and explores the repository itself \u2014 reference files by path instead of pasting code, and "
                    "name the commands it should run to verify."},
        BriefingRow{"Gemini", CLIAgent::gemini,
                    "The prompt targets Gemini CLI: it reads GEMINI.md automatically and has shell and file access "
                    "to the repository \u2014 reference files by path instead of pasting code."},
        BriefingRow{"Codex", CLIAgent::codex,
                    "The prompt targets Codex CLI: it reads AGENTS.md automatically and works in a sandboxed shell "
                    "inside the repository \u2014 reference files by path and state the exact verification "
                    "commands to run."},
        BriefingRow{"Kimi", CLIAgent::kimi,
                    "The prompt targets Kimi Code CLI: it reads AGENTS.md automatically and has shell and file "
                    "access to the repository \u2014 reference files by path instead of pasting code, and state the "
                    "exact verification commands to run."},
        BriefingRow{"OpenCode", CLIAgent::openCode,
                    "The prompt targets OpenCode: it reads AGENTS.md automatically and has shell and file access to "
                    "the repository \u2014 reference files by path instead of pasting code, and state the exact "
                    "verification commands to run."},
        BriefingRow{"Unknown", CLIAgent::unknown, kAnyAgent}, BriefingRow{"NoAgent", std::nullopt, kAnyAgent},
        BriefingRow{"Amp", CLIAgent::amp, generic("Amp")}, BriefingRow{"Droid", CLIAgent::droid, generic("Droid")},
        BriefingRow{"Copilot", CLIAgent::copilot, generic("Copilot")}, BriefingRow{"Pi", CLIAgent::pi, generic("Pi")},
        BriefingRow{"Auggie", CLIAgent::auggie, generic("Auggie")},
        BriefingRow{"CursorCLI", CLIAgent::cursorCLI, generic("Cursor")},
        BriefingRow{"Grok", CLIAgent::grok, generic("Grok")}),
    [](const auto& row) { return test::rowName(row); });

struct UserPromptRow {
    std::string name;
    std::string request;
    std::optional<CLIAgent> agent;
    std::optional<std::string> directory;
    std::string expected;
};

class UserPrompt : public testing::TestWithParam<UserPromptRow> {};

TEST_P(UserPrompt, FramesTheRequestWithTargetAndDirectory) {
    const UserPromptRow& row = GetParam();
    EXPECT_EQ(PromptImprover::buildUserPrompt(row.request, row.agent, row.directory), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, UserPrompt,
    testing::Values(
        UserPromptRow{"NoAgentNoDirectory", "fix it", std::nullopt, std::nullopt,
                      "Target agent: CLI Agent\n\nTask description to rewrite:\nfix it"},
        UserPromptRow{"EmptyDirectoryLeftOut", "fix it", CLIAgent::codex, "",
                      "Target agent: Codex\n\nTask description to rewrite:\nfix it"},
        UserPromptRow{"DirectoryComesSecondUntrimmed", " two\nlines ", CLIAgent::codex, " /srv/app ",
                      "Target agent: Codex\nWorking directory:  /srv/app \n\nTask description to rewrite:\n two\nlines "}),
    [](const auto& row) { return test::rowName(row); });

TEST(PromptInstructions, AreTenLinesInFiveParagraphsEndingInABlankLine) {
    const std::vector<std::string> lines{
        "You rewrite rough task descriptions into professional, goal-oriented prompts for a CLI coding agent working "
        "inside the user's project repository. The output is a work order a senior engineer could execute "
        "immediately, without coming back with questions.",
        "Fidelity first: preserve the user's intent exactly. Never invent requirements, scope, technologies, or "
        "preferences they did not state or clearly imply. Carry every identifier through verbatim \u2014 issue keys, "
        "file paths, commands, URLs, branch names, error messages, and numbers must appear unchanged in the output.",
        "Shape the prompt in this order:",
        "1. Objective \u2014 one imperative sentence naming the goal and the user-visible outcome that defines success.",
        "2. Context \u2014 the facts the agent needs before touching code: affected files and paths exactly as given, "
        "the relevant subsystem, and any identifiers to look up.",
        "3. Requirements \u2014 the concrete work as a short numbered list of verifiable statements, each checkable as "
        "done or not done. Fold stated edge cases and constraints in here.",
        "4. Verification \u2014 how to prove the work is correct: the exact commands to run (tests, build, lint) and "
        "the expected results. If the user named none, instruct the agent to find and run the project's standard "
        "test and build commands.",
        "Scale to the task: a small fix becomes a tight two-or-three sentence prompt (objective, specifics, "
        "verification), not a filled-in template. Skip any section with nothing real to say \u2014 never pad, never "
        "write filler like \"as appropriate\", never fabricate detail to look thorough. Brevity is part of "
        "professionalism: stay under roughly 180 words unless the task genuinely spans multiple subsystems.",
        "Voice: imperative, addressed directly to the agent (\"Fix \u2026\", \"Add \u2026\", \"Refactor \u2026\"). "
        "Precise technical language, no hedging, no pleasantries, no meta-commentary about the prompt itself. Where "
        "the description is ambiguous on a point that matters, direct the agent to investigate the codebase and "
        "decide \u2014 the agent must not come back with questions.",
        "Output only the improved prompt text \u2014 no preamble, no commentary, no surrounding quotes or code fence."};
    std::string expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Lines 3 to 7 (indexes 2 to 6) form one paragraph.
        const bool sameParagraph = i >= 3 && i <= 6;
        if (i > 0)
            expected += sameParagraph ? "\n" : "\n\n";
        expected += lines[i];
    }
    expected += "\n\n";
    EXPECT_EQ(PromptImprover::instructions(), expected);
}

} // namespace
} // namespace kelvra
