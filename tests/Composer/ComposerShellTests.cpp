// The composer over a real integrated bash and zsh: what Return types into the shell, and the
// Claude command line it starts for slash commands and skill mentions (a script first on PATH
// that writes down its arguments).
#include "ComposerFixture.h"

#include "Terminal/TerminalSession.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kelvra {
namespace {

using namespace std::chrono_literals;

class ComposerShellTest : public testing::TestWithParam<std::string> {
protected:
    ComposerShellTest()
        : shell("SHELL", GetParam().c_str()),
          session(Uuid::random(), libraries.workPath(), TerminalEnginePreference::builtin, false, std::nullopt) {
        session.onCommandFinished = [this](const Block& block) { finished.push_back(block.command); };
    }

    ~ComposerShellTest() override {
        session.terminate();
        test::waitUntil([&] { return !session.isShellRunning(); }, 5s);
    }

    void SetUp() override {
        libraries.load();
        const auto claude = fakeBin.write("claude", "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\0' \"$argument\"; "
                                                    "done > \"$CLAUDE_ARGUMENTS_FILE\"\n");
        ::chmod(claude.c_str(), 0755);
        const char* path = std::getenv("PATH");
        session.start("true", {},
                      {{"PATH", fakeBin.path().string() + ":" + (path ? path : "/usr/bin:/bin")},
                       {"CLAUDE_ARGUMENTS_FILE", argumentsFile().string()}});
        ASSERT_TRUE(waitForBlocks(1)) << "the shell never ran its first command";
    }

    std::filesystem::path argumentsFile() const { return fakeBin.path() / "arguments"; }

    bool waitForBlocks(std::size_t count) {
        return test::waitUntil([&] { return finished.size() >= count && !session.currentBlock(); });
    }

    // Types the text into the composer and presses Return.
    void enter(const std::string& text) {
        const std::size_t before = finished.size();
        composer.setText(text);
        composer.submit();
        ASSERT_TRUE(waitForBlocks(before + 1)) << text;
    }

    std::vector<std::string> claudeArguments() const {
        std::ifstream in(argumentsFile(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::string> arguments;
        std::size_t start = 0;
        for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            arguments.push_back(bytes.substr(start, end - start));
        return arguments;
    }

    test::ComposerLibraries libraries;
    test::TempDir fakeBin{"composer-fake-claude"};
    test::ScopedEnv shell;
    TerminalSession session;
    TerminalComposerSession port{session};
    InputComposer composer{port, libraries.history, libraries.slashCommands, libraries.skills, libraries.engine};
    std::vector<std::string> finished;
};

TEST_P(ComposerShellTest, AShellLineBecomesABlockAsTyped) {
    enter("echo 'two  spaces'   ");
    EXPECT_TRUE(finished.back().starts_with("echo 'two  spaces'")) << finished.back();
    ASSERT_FALSE(session.blocks().empty());
    const auto& output = session.blocks().back().outputLines;
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.front().plainText().substr(0, 11), "two  spaces");
    EXPECT_FALSE(std::filesystem::exists(argumentsFile()));
}

TEST_P(ComposerShellTest, ASlashCommandStartsClaudeWithTheLineAsOneArgument) {
    enter("/review it's done");
    EXPECT_EQ(claudeArguments(), std::vector<std::string>{"/review it's done"});
    EXPECT_EQ(composer.text(), "");
    enter("/release first line\nsecond 'line'");
    EXPECT_EQ(claudeArguments(), std::vector<std::string>{"/release first line\nsecond 'line'"});
}

TEST_P(ComposerShellTest, ASkillFileMentionStartsClaudeUnchanged) {
    const std::string prompt = "use @docs/guide/SKILL.md then say it's \"quoted\", $HOME `id` !! \\n";
    enter("  " + prompt + "\n");
    EXPECT_EQ(claudeArguments(), std::vector<std::string>{prompt});
}

TEST_P(ComposerShellTest, ControlCharactersInAPromptArriveUnchanged) {
    // A line editor takes a raw tab or escape as a key even inside quotes.
    const std::string prompt = "/review col1\tcol2 \x1b[31mred\x1b[0m it's\nnext";
    enter(prompt);
    EXPECT_EQ(claudeArguments(), std::vector<std::string>{prompt});
}

INSTANTIATE_TEST_SUITE_P(Shells, ComposerShellTest, testing::Values("/bin/bash", "/bin/zsh"),
                         [](const auto& row) { return row.param == "/bin/bash" ? "Bash" : "Zsh"; });

} // namespace
} // namespace kelvra
