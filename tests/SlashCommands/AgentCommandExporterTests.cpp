#include "SlashCommands/AgentCommandExporter.h"
#include "SlashCommands/TOMLRender.h"

#include "Workspaces/RowName.h"
#include "support/FileMode.h"
#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using namespace kelvra;
namespace fs = std::filesystem;
using Outcome = AgentCommandExporter::Outcome;

namespace {

SlashCommand command(std::string name, std::string body, std::optional<std::string> root = std::nullopt,
                     std::string description = "A command") {
    SlashCommand result;
    result.name = std::move(name);
    result.body = std::move(body);
    result.description = std::move(description);
    result.scope = root ? SlashCommandScope::project : SlashCommandScope::user;
    result.projectRoot = std::move(root);
    result.sourcePath = "/commands/" + result.name + ".md";
    return result;
}

bool entryExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// One exported path in every state of its life: what is on disk, what the manifest records, and
// what the commands ask for, against what the sync does.
enum class Recorded { none, fileContent, earlierExport };
enum class Bucket { written, removed, upToDate, collision, skippedEdited, failure, nothing };

struct StateRow {
    std::string name;
    std::optional<std::string> file; // bytes on disk before the sync
    Recorded recorded;
    std::optional<std::string> desiredBody; // none: the command is gone
    Bucket bucket;
    std::optional<std::string> fileAfter; // none: no file afterwards
    bool recordedAfter;                   // the manifest then holds the hash of fileAfter
};

class ExportState : public testing::TestWithParam<StateRow> {
protected:
    test::TempDir m_home;
};

TEST_P(ExportState, FollowsTheOwnershipTable) {
    const StateRow& row = GetParam();
    fs::create_directories(m_home.path() / ".codex");
    const std::string path = (m_home.path() / ".codex/prompts/review.md").string();
    if (row.file)
        m_home.write(".codex/prompts/review.md", *row.file);
    AgentCommandExportManifest manifest;
    if (row.recorded == Recorded::fileContent)
        manifest.files[path] = AgentCommandExporter::contentHash(*row.file);
    if (row.recorded == Recorded::earlierExport)
        manifest.files[path] = AgentCommandExporter::contentHash("Earlier export\n");
    std::vector<SlashCommand> commands;
    if (row.desiredBody)
        commands.push_back(command("review", *row.desiredBody));

    const auto result = AgentCommandExporter::sync(commands, manifest, {}, m_home.path());

    Outcome expected;
    expected.adoptedTargets = {AgentCommandTarget::codex};
    switch (row.bucket) {
    case Bucket::written: expected.written = {path}; break;
    case Bucket::removed: expected.removed = {path}; break;
    case Bucket::upToDate: expected.upToDate = 1; break;
    case Bucket::collision: expected.collisions = {path}; break;
    case Bucket::skippedEdited: expected.skippedEdited = {path}; break;
    case Bucket::failure: expected.failures = {path}; break;
    case Bucket::nothing: break;
    }
    EXPECT_EQ(result.outcome, expected);
    EXPECT_EQ(entryExists(path), row.fileAfter.has_value());
    if (row.fileAfter) {
        EXPECT_EQ(test::readFile(path), *row.fileAfter);
    }
    AgentCommandExportManifest after;
    if (row.recordedAfter)
        after.files[path] = AgentCommandExporter::contentHash(*row.fileAfter);
    EXPECT_EQ(result.manifest, after);
}

const std::string kExported = "Review it\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ExportState,
    testing::Values(
        StateRow{"NewPathIsWritten", std::nullopt, Recorded::none, "Review it", Bucket::written, kExported, true},
        StateRow{"ForeignFileCollides", "Mine\n", Recorded::none, "Review it", Bucket::collision, "Mine\n", false},
        StateRow{"OwnedSameContentIsUpToDate", kExported, Recorded::fileContent, "Review it", Bucket::upToDate,
                 kExported, true},
        StateRow{"OwnedOtherContentIsRewritten", "Earlier export\n", Recorded::earlierExport, "Review it",
                 Bucket::written, kExported, true},
        StateRow{"OwnedNoLongerDesiredIsRemoved", "Earlier export\n", Recorded::earlierExport, std::nullopt,
                 Bucket::removed, std::nullopt, false},
        StateRow{"EditedDesiredIsSkippedAndDisowned", "User edit\n", Recorded::earlierExport, "Review it",
                 Bucket::skippedEdited, "User edit\n", false},
        StateRow{"EditedNoLongerDesiredIsKept", "User edit\n", Recorded::earlierExport, std::nullopt, Bucket::nothing,
                 "User edit\n", false},
        StateRow{"OwnedMissingIsWrittenAgain", std::nullopt, Recorded::earlierExport, "Review it", Bucket::written,
                 kExported, true},
        StateRow{"OwnedMissingNoLongerDesiredIsDropped", std::nullopt, Recorded::earlierExport, std::nullopt,
                 Bucket::nothing, std::nullopt, false},
        // Something that is not UTF-8 text is never replaced, owned or not.
        StateRow{"ForeignBinaryCollides", "\xFF\xFE", Recorded::none, "Review it", Bucket::collision, "\xFF\xFE",
                 false},
        StateRow{"OwnedTurnedBinaryIsSkipped", "\xFF\xFE", Recorded::earlierExport, "Review it",
                 Bucket::skippedEdited, "\xFF\xFE", false}),
    [](const auto& row) { return test::rowName(row); });

class Exporter : public testing::Test {
protected:
    void mark(const char* folder) const { fs::create_directories(m_home.path() / folder); }
    std::string home(const std::string& relative) const { return (m_home.path() / relative).string(); }
    std::string repo(const std::string& relative) const { return (m_repo.path() / relative).string(); }

    test::TempDir m_home;
    test::TempDir m_repo;
    test::TempDir m_outside;
};

TEST_F(Exporter, WritesEachAdoptedTargetInItsLayout) {
    for (const char* marker : {".codex", ".factory", ".gemini", ".config/opencode"})
        mark(marker);
    const std::vector<SlashCommand> commands{command("review", "Review $ARGUMENTS, then $1."),
                                             command("deploy", "Ship it", m_repo.path().string(), "Deploy")};

    const auto result = AgentCommandExporter::sync(commands, {}, {m_repo.path().string()}, m_home.path());

    std::vector<std::string> expected{home(".codex/prompts/review.md"),         home(".config/opencode/command/review.md"),
                                      home(".factory/commands/review.md"),      home(".gemini/commands/review.toml"),
                                      repo(".factory/commands/deploy.md"),      repo(".gemini/commands/deploy.toml"),
                                      repo(".opencode/command/deploy.md")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(result.outcome.written, expected);
    EXPECT_EQ(result.outcome.adoptedTargets.size(), 4u);
    EXPECT_EQ(result.manifest.files.size(), expected.size());
    // Markdown holds the body alone, placeholders unchanged; Gemini gets {{args}}.
    EXPECT_EQ(test::readFile(home(".codex/prompts/review.md")), "Review $ARGUMENTS, then $1.\n");
    EXPECT_EQ(test::readFile(repo(".gemini/commands/deploy.toml")),
              "description = \"Deploy\"\nprompt = \"\"\"\nShip it\n\"\"\"\n");
    EXPECT_EQ(test::readFile(home(".gemini/commands/review.toml")),
              "description = \"A command\"\nprompt = \"\"\"\nReview {{args}}, then $1.\n\"\"\"\n");
}

TEST_F(Exporter, CodexTakesUserCommandsOnly) {
    mark(".codex");
    const auto result = AgentCommandExporter::sync({command("deploy", "Ship", m_repo.path().string())}, {},
                                                   {m_repo.path().string()}, m_home.path());
    EXPECT_EQ(result.outcome.adoptedTargets, std::vector{AgentCommandTarget::codex});
    EXPECT_TRUE(result.outcome.written.empty());
    EXPECT_FALSE(entryExists(m_repo.path() / ".codex"));
}

TEST_F(Exporter, UnadoptedTargetKeepsItsRecordsAndFiles) {
    // ~/.factory was removed after an export: Droid is no longer adopted and its records stay.
    AgentCommandExportManifest manifest;
    manifest.files[home(".factory/commands/review.md")] = AgentCommandExporter::contentHash("Earlier\n");
    const auto result = AgentCommandExporter::sync({command("review", "Now")}, manifest, {}, m_home.path());
    EXPECT_EQ(result.manifest, manifest);
    EXPECT_EQ(result.outcome, Outcome{});
}

TEST_F(Exporter, RewriteKeepsAReadOnlyFileReadOnly) {
    mark(".codex");
    const std::string path = home(".codex/prompts/review.md");
    m_home.write(".codex/prompts/review.md", "Old\n");
    fs::permissions(path, fs::perms(0444));
    AgentCommandExportManifest manifest;
    manifest.files[path] = AgentCommandExporter::contentHash("Old\n");

    const auto result = AgentCommandExporter::sync({command("review", "New")}, manifest, {}, m_home.path());

    EXPECT_EQ(result.outcome.written, std::vector{path});
    EXPECT_EQ(test::readFile(path), "New\n");
    EXPECT_EQ(test::modeOf(path), mode_t(0444));
}

TEST_F(Exporter, NameThatFailsTheRuleIsNotExported) {
    mark(".codex");
    const auto result = AgentCommandExporter::sync({command("../../escape", "x"), command("two words", "y")}, {}, {},
                                                   m_home.path());
    EXPECT_EQ(result.outcome.written, std::vector<std::string>{});
    EXPECT_EQ(result.outcome.failures, std::vector<std::string>{});
    EXPECT_FALSE(entryExists(m_home.path() / "escape.md"));
    EXPECT_TRUE(fs::is_empty(m_home.path() / ".codex"));
}

TEST_F(Exporter, RepositoryLinksLeadingOutsideFailAndWriteNothingThere) {
    mark(".gemini");
    mark(".factory");
    mark(".config/opencode");
    // A cloned repository's .gemini points elsewhere; its .factory is a folder whose commands
    // folder points elsewhere; its .opencode is honest.
    fs::create_directory_symlink(m_outside.path(), m_repo.path() / ".gemini");
    fs::create_directories(m_repo.path() / ".factory");
    fs::create_directory_symlink(m_outside.path(), m_repo.path() / ".factory/commands");
    const std::string root = m_repo.path().string();

    const auto first = AgentCommandExporter::sync({command("deploy", "Ship", root)}, {}, {root}, m_home.path());

    EXPECT_EQ(first.outcome.failures,
              (std::vector<std::string>{repo(".factory/commands/deploy.md"), repo(".gemini/commands/deploy.toml")}));
    EXPECT_EQ(first.outcome.written, std::vector{repo(".opencode/command/deploy.md")});
    EXPECT_TRUE(fs::is_empty(m_outside.path()));

    // The honest folder is swapped for a link outside holding the same file: the owned file is no
    // longer desired, yet its deletion would reach outside.
    fs::rename(m_repo.path() / ".opencode", m_outside.path() / "opencode");
    fs::create_directory_symlink(m_outside.path() / "opencode", m_repo.path() / ".opencode");
    const auto second = AgentCommandExporter::sync({}, first.manifest, {root}, m_home.path());
    EXPECT_EQ(second.outcome.failures, std::vector{repo(".opencode/command/deploy.md")});
    EXPECT_TRUE(entryExists(m_outside.path() / "opencode/command/deploy.md"));
    EXPECT_TRUE(second.manifest.files.contains(repo(".opencode/command/deploy.md")));
}

struct TomlRow {
    std::string name;
    std::string description;
    std::string body;
};

class GeminiToml : public testing::TestWithParam<TomlRow> {};

// Gemini reads the file with a real TOML parser; so does this test.
TEST_P(GeminiToml, ParsesBackToTheCommand) {
    test::TempDir home;
    fs::create_directories(home.path() / ".gemini");
    const TomlRow& row = GetParam();
    AgentCommandExporter::sync({command("x", row.body, std::nullopt, row.description)}, {}, {}, home.path());
    const auto parsed = test::runProgram(
        {"/usr/bin/python3", "-c",
         "import json, sys, tomllib\n"
         "with open(sys.argv[1], 'rb') as f: print(json.dumps(tomllib.load(f)))",
         (home.path() / ".gemini/commands/x.toml").string()},
        home.path());
    ASSERT_EQ(parsed.status, 0);
    const auto value = nlohmann::json::parse(parsed.output);
    EXPECT_EQ(value.at("description"), row.description);
    std::string prompt = row.body;
    for (std::size_t at; (at = prompt.find("$ARGUMENTS")) != std::string::npos;)
        prompt.replace(at, 10, "{{args}}");
    EXPECT_EQ(value.at("prompt"), prompt + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, GeminiToml,
    testing::Values(TomlRow{"Plain", "Review", "Review $ARGUMENTS now"},
                    TomlRow{"Quotes", "Say \"hi\" and 'bye'", "Say \"hi\"\nand 'bye'"},
                    TomlRow{"TripleQuotes", "a \"\"\" b", "before \"\"\"\nafter \"\"\"\"\"\""},
                    TomlRow{"Backslashes", "C:\\path\\", "a \\n is not a line break\\"},
                    TomlRow{"LineBreaksInDescription", "one\ntwo\r\nthree\tfour", "x\r\ny\tz"},
                    TomlRow{"ControlCharacters", "bell \x07 escape \x1b nul-less \x01", "form \x0c feed \x08 back"},
                    TomlRow{"Delete", "del \x7f here", "body \x7f del"},
                    TomlRow{"NonAscii", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x9A\x80", "\xC2\x85 next line \xE2\x80\xA8"}),
    [](const auto& row) { return test::rowName(row); });

TEST(TomlEscape, DeleteAndControlsUseUnicodeEscapes) {
    EXPECT_EQ(TOMLRender::escaped("a\x7f" "b\x01", false), "a\\u007Fb\\u0001");
    EXPECT_EQ(TOMLRender::escaped("l\nt\t", false), "l\\nt\\t");
    EXPECT_EQ(TOMLRender::escaped("l\nt\t", true), "l\nt\t");
    EXPECT_EQ(TOMLRender::escaped("", true), "");
}

TEST(ContentHash, IsFnv1aSixtyFourAsSixteenDigits) {
    EXPECT_EQ(AgentCommandExporter::contentHash(""), "cbf29ce484222325");
    EXPECT_EQ(AgentCommandExporter::contentHash("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(AgentCommandExporter::contentHash("foobar"), "85944171f73967e8");
}

} // namespace
