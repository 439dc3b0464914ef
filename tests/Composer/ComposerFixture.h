#pragma once

#include "Completion/CommandHistory.h"
#include "Completion/CompletionEngine.h"
#include "Composer/ComposerSession.h"
#include "Composer/InputComposer.h"
#include "Skills/SkillStore.h"
#include "SlashCommands/SlashCommandStore.h"
#include "support/QtWait.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvra::test {

// The pane's shell as the composer's table tests see it: what would have been typed into it.
class RecordingSession final : public ComposerSession {
public:
    explicit RecordingSession(std::string workingDirectory) : m_workingDirectory(std::move(workingDirectory)) {}

    std::string workingDirectory() const override { return m_workingDirectory; }
    std::optional<std::string> gitBranch() const override { return branch; }
    void submit(const std::string& command) override { submitted.push_back(command); }
    void cancelCurrentCommand() override { ++cancels; }

    std::optional<std::string> branch;
    std::vector<std::string> submitted;
    int cancels = 0;

private:
    std::string m_workingDirectory;
};

inline std::string commandFile(const std::string& description, const std::string& extra = {}) {
    return "---\ndescription: " + description + "\n" + extra + "---\nDo the thing with $ARGUMENTS\n";
}

// The libraries behind a composer, read from real folders: user slash commands (review, release
// and the namespaced git/commit) and personal skills (lint-fix, notes) in the test's HOME; a
// working folder with files, a sub-folder and a name with a blank; a folder outside it; a search
// path with one executable.
class ComposerLibraries {
public:
    ComposerLibraries()
        : history(testHome() / "history.json"),
          slashCommands(testHome() / "command-export-manifest.json"),
          skills(testHome() / "skill-install-manifest.json", std::nullopt),
          engine(std::vector<std::string>{(bin.path()).string()}) {
        const std::filesystem::path home = testHome();
        writeFile(home / ".claude/commands/review.md", commandFile("Review the diff", "argument-hint: [path]\n"));
        writeFile(home / ".claude/commands/release.md", commandFile("Cut a release"));
        writeFile(home / ".claude/commands/git/commit.md", commandFile("Commit staged work"));
        writeFile(home / ".claude/skills/lint-fix/SKILL.md", "---\ndescription: Fix lint errors\n---\nRun the linter.\n");
        writeFile(home / ".claude/skills/notes/SKILL.md", "---\ndescription: Keep notes\n---\nWrite notes.\n");
        work.write("alpha.txt", "a\n");
        work.write("alpine.md", "b\n");
        work.write("my file.txt", "c\n");
        work.write("src/main.cpp", "int main() {}\n");
        work.write("docs/guide/SKILL.md", "guide\n");
        outside.write("far.txt", "far\n");
        const auto tool = bin.write("zebra-tool", "#!/bin/sh\n");
        ::chmod(tool.c_str(), 0755);
    }

    // Loads both libraries from disk; the composer's popups need them.
    void load() {
        slashCommands.refresh({}, true, false);
        skills.refresh({});
        ASSERT_TRUE(waitUntil([&] {
            return !slashCommands.isRefreshing() && !skills.isRefreshing() && slashCommands.commands().size() == 3
                   && skills.skills().size() == 2;
        }));
    }

    std::string workPath() const { return work.path().string(); }

    static void writeFile(const std::filesystem::path& file, const std::string& content) {
        std::filesystem::create_directories(file.parent_path());
        FILE* out = std::fopen(file.c_str(), "w");
        std::fputs(content.c_str(), out);
        std::fclose(out);
    }

    TempDir work{"composer-work"};
    TempDir outside{"composer-outside"};
    TempDir bin{"composer-bin"};
    CommandHistory history;
    SlashCommandStore slashCommands;
    SkillStore skills;
    CompletionEngine engine;
};

} // namespace kelvra::test
