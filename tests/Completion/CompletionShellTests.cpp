#include "Completion/CompletionEngine.h"

#include "core/ProcessEnvironment.h"
#include "core/ShellQuote.h"
#include "support/QtWait.h"
#include "support/TempDir.h"
#include "Terminal/PseudoTerminal.h"
#include "Workspaces/RowName.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace kelvra;
namespace fs = std::filesystem;

namespace {

// File names a shell would otherwise read as syntax, expansions, history references, keys or
// several words; three folders of at most twelve so one completion lists each folder whole.
const std::vector<std::vector<std::string>> kShellHostileNames{
    {"a b", "$HOME", "say \"hi\"", "wow!", "line\nfeed", "semi;touch PWNED", "$(touch PWNED)", "`touch PWNED`",
     "it's", "star*", "~tilde", "=ls"},
    {"^up", "tab\there", "back\\slash", "cr\rret", "esc\x1b[31m", "del\x7f", "c1\xC2\x9B", "caf\xC3\xA9", "#hash",
     "{a,b}", "a&b", "!!"},
    {"<in>", "x!y z$", "bad\xFF", "trail\\", "!-1", "bell\a"}};

std::string hexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 0xF]);
    }
    return hex;
}

struct ShellCase {
    std::string word;     // as typed
    std::string argument; // what must arrive
};

// An interactive shell in a pseudo-terminal with a function `f` that prints its argument count
// and its first argument in hexadecimal.
class InteractiveShell {
public:
    InteractiveShell(const std::string& shell, const std::vector<std::string>& arguments, const fs::path& folder) {
        m_pty.onData = [this](const QByteArray& chunk) { m_output.append(chunk); };
        m_pty.start(shell, arguments,
                    ProcessEnvironment::current()
                        .apply({{"LC_ALL", "C.UTF-8"}, {"TERM", "xterm-256color"}, {"HISTFILE", "/dev/null"}})
                        .variables(),
                    folder.string(), 200, 50);
        m_pty.write(std::string_view("echo SHELL-$((40+2))\n"));
        m_ready = test::waitUntil([this] { return m_output.contains("SHELL-42"); });
        m_pty.write(std::string_view(
            "f() { printf 'ARGS %d ' \"$#\"; printf '%s' \"$1\" | od -An -tx1 -v | tr -d ' \\n'; echo ' END'; }\n"));
    }

    bool ready() const { return m_ready; }

    // Types `f <word>` for each case, one line after the reply to the one before (a line editor
    // may drop what was typed ahead), and returns "count hex" for each reply. Stops at the first
    // line without a reply: a word that opened a quote or failed history expansion.
    std::vector<std::string> run(const std::vector<ShellCase>& cases) {
        std::vector<std::string> replies;
        for (const auto& shellCase : cases) {
            m_pty.write("f " + shellCase.word + "\n");
            if (!test::waitUntil([&] { return repliesSoFar().size() > replies.size(); }))
                break;
            replies = repliesSoFar();
        }
        return replies;
    }

private:
    std::vector<std::string> repliesSoFar() const {
        static const QRegularExpression reply("ARGS (\\d+) ([0-9a-f]*) END");
        std::vector<std::string> replies;
        auto matches = reply.globalMatch(QString::fromLatin1(m_output));
        while (matches.hasNext()) {
            const auto match = matches.next();
            replies.push_back((match.captured(1) + " " + match.captured(2)).toStdString());
        }
        return replies;
    }

    PseudoTerminal m_pty;
    QByteArray m_output;
    bool m_ready = false;
};

// Every word the engine and the quoting helpers produce for the hostile names.
std::vector<ShellCase> quotedWords(const fs::path& root) {
    std::vector<ShellCase> cases;
    CompletionEngine engine(std::vector<std::string>{});
    for (std::size_t folder = 0; folder < kShellHostileNames.size(); ++folder) {
        const std::string folderName = "names" + std::to_string(folder);
        for (const std::string& name : kShellHostileNames[folder]) {
            const std::string path = folderName + "/" + name;
            cases.push_back({ShellQuote::escape(name), name});
            cases.push_back({ShellQuote::doubleQuoted((root / path).string()), (root / path).string()});
        }
        const auto completed = engine.complete("f " + folderName + "/", root.string());
        const auto mentioned = engine.atMention("f @" + folderName + "/", root.string());
        EXPECT_TRUE(completed && mentioned);
        if (!completed || !mentioned)
            continue;
        EXPECT_EQ(completed->items.size(), kShellHostileNames[folder].size());
        for (const auto& item : completed->items)
            cases.push_back({item.replacement, folderName + "/" + item.display});
        for (const auto& item : mentioned->items)
            if (item.display != "../")
                cases.push_back({item.replacement, folderName + "/" + item.display});
    }
    return cases;
}

struct ShellRow {
    std::string name;
    std::string shell;
    std::vector<std::string> arguments;
};

class QuotedWordsInAShell : public testing::TestWithParam<ShellRow> {};

TEST_P(QuotedWordsInAShell, ArriveAsOneUnchangedArgumentAndRunNothing) {
    if (!fs::exists(GetParam().shell))
        GTEST_SKIP() << GetParam().shell << " is not installed";
    test::TempDir dir("kelvra-quoting-shell");
    for (std::size_t folder = 0; folder < kShellHostileNames.size(); ++folder)
        for (const std::string& name : kShellHostileNames[folder])
            dir.write(fs::path("names" + std::to_string(folder)) / name, "");
    const auto cases = quotedWords(dir.path());
    InteractiveShell shell(GetParam().shell, GetParam().arguments, dir.path());
    ASSERT_TRUE(shell.ready());
    const auto replies = shell.run(cases);
    for (std::size_t i = 0; i < std::min(cases.size(), replies.size()); ++i)
        EXPECT_EQ(replies[i], "1 " + hexOf(cases[i].argument)) << "typed: " << cases[i].word;
    if (replies.size() < cases.size())
        ADD_FAILURE() << "no reply to: " << cases[replies.size()].word;
    EXPECT_FALSE(fs::exists(dir.path() / "PWNED"));
    EXPECT_FALSE(fs::exists(dir.path() / "names0" / "PWNED"));
}

INSTANTIATE_TEST_SUITE_P(Shells, QuotedWordsInAShell,
                         testing::Values(ShellRow{"Bash", "/bin/bash", {"--norc", "--noprofile", "-i"}},
                                         ShellRow{"Zsh", "/usr/bin/zsh", {"-f", "-i"}}),
                         [](const auto& row) { return test::rowName(row); });

} // namespace
