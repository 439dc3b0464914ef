#include "ToolInstallers/ToolConfigFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ParsedBack.h"
#include "support/FileMode.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

using namespace kelvra;
using namespace kelvra::ToolConfig;
namespace fs = std::filesystem;

namespace {

const std::string kServer = "kelvra-crew";
const std::string kBlock = "[mcp_servers.kelvra-crew]\ncommand = \"/opt/k/kelvra-crew\"\nargs = [\"mcp\"]\n";

std::string registered(const std::string& text, const std::string& path = "/opt/k/kelvra-crew") {
    return tomlRegistering(text, kServer, path, {"mcp"});
}

std::string golden(const std::string& name) { return test::readFile(fs::path(KELVRA_GOLDEN_DIR) / name); }

struct HeaderRow {
    std::string line;
    bool own;
};

class OwnHeader : public testing::TestWithParam<HeaderRow> {};

TEST_P(OwnHeader, IsRecognised) { EXPECT_EQ(isOwnTableHeader(GetParam().line, kServer), GetParam().own) << GetParam().line; }

INSTANTIATE_TEST_SUITE_P(Lines, OwnHeader,
                         testing::Values(HeaderRow{"[mcp_servers.kelvra-crew]", true},
                                         HeaderRow{"[mcp_servers.\"kelvra-crew\"]", true},
                                         HeaderRow{"[mcp_servers.'kelvra-crew']", true},
                                         HeaderRow{"[ mcp_servers . kelvra-crew ]", true},
                                         HeaderRow{"[mcp_servers.kelvra-crew]   # mine", true},
                                         HeaderRow{"[mcp_servers.kelvra-crew.env]", true},
                                         HeaderRow{"[[mcp_servers.kelvra-crew]]", false},
                                         HeaderRow{"[mcp_servers.kelvra-crew] x = 1", false},
                                         HeaderRow{"[mcp_servers.kelvra-crewx]", false},
                                         HeaderRow{"[mcp_servers]", false},
                                         HeaderRow{"[mcp_servers.kelvra-crew", false},
                                         HeaderRow{"mcp_servers.kelvra-crew = 1", false}));

struct TextRow {
    std::string name;
    std::string text;
    bool expected;
};

class HandWritten : public testing::TestWithParam<TextRow> {};

TEST_P(HandWritten, IsFound) { EXPECT_EQ(tomlHasHandWrittenEntry(GetParam().text, kServer), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Texts, HandWritten,
    testing::Values(TextRow{"InlineTable", "[mcp_servers]\nkelvra-crew = { command = \"x\" }\n", true},
                    TextRow{"QuotedDottedKey", "[ mcp_servers ]\n\"kelvra-crew\".command = \"x\"\n", true},
                    TextRow{"DottedKeyInOtherTable", "[other]\nmcp_servers.kelvra-crew.command = \"x\"\n", true},
                    TextRow{"DottedKeyAtTop", "mcp_servers.'kelvra-crew' = {}\n", true},
                    TextRow{"OwnTable", "[mcp_servers.kelvra-crew]\ncommand = \"x\"\n", false},
                    TextRow{"Comment", "[mcp_servers]\n# kelvra-crew = 1\n", false},
                    TextRow{"OtherServerTable", "[mcp_servers.other]\nkelvra-crew = 1\n", false},
                    TextRow{"LongerName", "[mcp_servers]\nkelvra-crewx = 1\n", false}),
    [](const auto& row) { return row.param.name; });

struct RewriteRow {
    std::string name;
    std::string before;
    std::string after;
};

class Removing : public testing::TestWithParam<RewriteRow> {};

TEST_P(Removing, CutsTheOwnBlocks) { EXPECT_EQ(tomlRemoving(GetParam().before, kServer), GetParam().after); }

INSTANTIATE_TEST_SUITE_P(
    Texts, Removing,
    testing::Values(
        RewriteRow{"TrailingCommentsStay", "[mcp_servers.kelvra-crew]\ncommand = \"a\"\n# about b\n[b]\nx = 1\n",
                   "# about b\n[b]\nx = 1\n"},
        RewriteRow{"OneEmptyLineGoes", "a = 1\n\n[mcp_servers.kelvra-crew]\ncommand = \"a\"\n\n\n[b]\nx = 1\n",
                   "a = 1\n\n\n[b]\nx = 1\n"},
        RewriteRow{"CrLfKept", "a = 1\r\n[mcp_servers.kelvra-crew]\r\nc = 1\r\n\r\n[b]\r\n", "a = 1\r\n[b]\r\n"},
        RewriteRow{"SubTableFarAway",
                   "[mcp_servers.kelvra-crew]\nc = 1\n[x]\ny = 2\n[mcp_servers.\"kelvra-crew\".env]\nK = \"v\"\n",
                   "[x]\ny = 2\n"},
        RewriteRow{"NoOwnTable", "[mcp_servers.other]\ncommand = \"o\"\n", "[mcp_servers.other]\ncommand = \"o\"\n"},
        RewriteRow{"ArrayOfTablesStays", "[[mcp_servers.kelvra-crew]]\nc = 1\n", "[[mcp_servers.kelvra-crew]]\nc = 1\n"}),
    [](const auto& row) { return row.param.name; });

class Registering : public testing::TestWithParam<RewriteRow> {};

TEST_P(Registering, PutsTheBlockLast) { EXPECT_EQ(registered(GetParam().before), GetParam().after); }

INSTANTIATE_TEST_SUITE_P(
    Texts, Registering,
    testing::Values(RewriteRow{"Empty", "", kBlock},
                    RewriteRow{"NoFinalLineFeed", "model = \"o3\"", "model = \"o3\"\n\n" + kBlock},
                    RewriteRow{"OldPathReplaced",
                               "a = 1\n[mcp_servers.kelvra-crew]\ncommand = \"/old\"\nargs = [\"mcp\"]\n\n[b]\nx = 1\n",
                               "a = 1\n[b]\nx = 1\n\n" + kBlock},
                    RewriteRow{"AlreadyThere", "a = 1\n\n" + kBlock, "a = 1\n\n" + kBlock}),
    [](const auto& row) { return row.param.name; });

TEST(TomlBlock, EscapesBackslashesThenQuotes) {
    EXPECT_EQ(tomlBlock("kelvra-memory", "C:\\x \"y\"", {"--sessions", "/a:/b"}),
              "[mcp_servers.kelvra-memory]\ncommand = \"C:\\\\x \\\"y\\\"\"\nargs = [\"--sessions\", \"/a:/b\"]\n");
}

// --- Files ---

class ConfigFiles : public testing::Test {
protected:
    fs::path codex = test::testHome() / ".codex/config.toml";
    fs::path gemini = test::testHome() / ".gemini/settings.json";

    void registerCodex(const std::string& path = "/opt/k/kelvra-crew") {
        rewriteTomlConfig(codex, kServer, [&](std::string text) { return registered(text, path); });
    }
    void registerGemini(const Json& seed = Json::object()) {
        rewriteJson(gemini, seed,
                    [](Json root) {
                        return jsonRegistering(std::move(root), JsonShape::mcpServers, kServer,
                                               jsonEntry(JsonShape::mcpServers, "/opt/k/kelvra-crew", {"mcp"}));
                    },
                    Slashes::plain);
    }
    std::string failureOf(const std::function<void()>& edit) {
        try {
            edit();
        } catch (const std::exception& error) {
            return describe(error);
        }
        return "";
    }
};

TEST_F(ConfigFiles, CodexFileIsCreatedWithTheBlockOnlyAndNoBackup) {
    registerCodex();
    EXPECT_EQ(test::readFile(codex), kBlock);
    EXPECT_FALSE(fs::exists(backupPath(codex)));
    EXPECT_EQ(test::parsedBack(codex, true), R"({"mcp_servers":{"kelvra-crew":{"args":["mcp"],"command":"/opt/k/kelvra-crew"}}})");
}

TEST_F(ConfigFiles, CodexGoldenKeepsTheUserTextAndItsMode) {
    fs::create_directories(codex.parent_path());
    fs::copy_file(fs::path(KELVRA_GOLDEN_DIR) / "codex-before.toml", codex);
    fs::permissions(codex, fs::perms(0600));
    registerCodex("/home/a b/.kelvra-ide/bin/kelvra-crew");
    EXPECT_EQ(test::readFile(codex), golden("codex-after.toml"));
    EXPECT_EQ(test::readFile(backupPath(codex)), golden("codex-before.toml"));
    EXPECT_EQ(test::modeOf(codex), 0600u);
    EXPECT_EQ(test::modeOf(backupPath(codex)), 0600u);
    EXPECT_EQ(test::parsedBack(codex, true).rfind("error", 0), std::string::npos) << test::parsedBack(codex, true);

    // A new path replaces the old block and leaves the first backup alone; the same path writes nothing.
    registerCodex("/new/kelvra-crew");
    const std::string second = test::readFile(codex);
    EXPECT_TRUE(second.ends_with("[mcp_servers.kelvra-crew]\ncommand = \"/new/kelvra-crew\"\nargs = [\"mcp\"]\n"));
    EXPECT_EQ(second.find("a b"), std::string::npos);
    EXPECT_EQ(test::readFile(backupPath(codex)), golden("codex-before.toml"));
    const auto stamp = fs::last_write_time(codex);
    registerCodex("/new/kelvra-crew");
    EXPECT_EQ(fs::last_write_time(codex), stamp);
}

TEST_F(ConfigFiles, CodexHandWrittenEntryIsLeftAlone) {
    const std::string text = "[mcp_servers]\nkelvra-crew = { command = \"/mine\" }\n";
    fs::create_directories(codex.parent_path());
    { std::ofstream(codex) << text; }
    EXPECT_EQ(failureOf([&] { registerCodex(); }), "config.toml already defines kelvra-crew by hand, so it was left alone.");
    EXPECT_EQ(failureOf([&] { rewriteTomlConfig(codex, kServer, [](std::string t) { return tomlRemoving(t, kServer); }); }),
              "config.toml already defines kelvra-crew by hand, so it was left alone.");
    EXPECT_EQ(test::readFile(codex), text);
    EXPECT_FALSE(fs::exists(backupPath(codex)));
}

TEST_F(ConfigFiles, CodexFileThatIsNotUtf8IsLeftAlone) {
    fs::create_directories(codex.parent_path());
    { std::ofstream(codex) << "a = \"\xff\"\n"; }
    EXPECT_EQ(failureOf([&] { registerCodex(); }), "config.toml could not be read, so it was left alone.");
    EXPECT_EQ(test::readFile(codex), "a = \"\xff\"\n");
}

TEST_F(ConfigFiles, RemovingFromNoFileCreatesNothing) {
    rewriteTomlConfig(codex, kServer, [](std::string t) { return tomlRemoving(t, kServer); });
    EXPECT_FALSE(fs::exists(codex.parent_path()));
}

TEST_F(ConfigFiles, JsonGoldenAndRemovalLeavesAnEmptyObject) {
    fs::create_directories(gemini.parent_path());
    fs::copy_file(fs::path(KELVRA_GOLDEN_DIR) / "gemini-before.json", gemini);
    registerGemini();
    EXPECT_EQ(test::readFile(gemini), golden("gemini-after.json"));
    EXPECT_EQ(test::readFile(backupPath(gemini)), golden("gemini-before.json"));
    rewriteJson(gemini, Json::object(),
                [](Json root) { return jsonRemoving(std::move(root), JsonShape::mcpServers, kServer); }, Slashes::plain);
    EXPECT_EQ(test::parsedBack(gemini, false), R"({"mcpServers":{},"theme":"Dark","ui":{"path":"/x/y"}})");
    EXPECT_EQ(test::readFile(backupPath(gemini)), golden("gemini-before.json"));
}

TEST_F(ConfigFiles, JsonServersOfAnotherKindAreReplaced) {
    fs::create_directories(gemini.parent_path());
    { std::ofstream(gemini) << R"({"mcpServers": [1, 2]})"; }
    registerGemini();
    EXPECT_EQ(test::parsedBack(gemini, false),
              R"({"mcpServers":{"kelvra-crew":{"args":["mcp"],"command":"/opt/k/kelvra-crew"}}})");
}

TEST_F(ConfigFiles, BlankJsonCountsAsMissingAndTheSeedIsUsed) {
    fs::create_directories(gemini.parent_path());
    { std::ofstream(gemini) << " \n\t\n"; }
    registerGemini(Json{{"$schema", "https://opencode.ai/config.json"}});
    EXPECT_EQ(test::parsedBack(gemini, false),
              R"({"$schema":"https://opencode.ai/config.json","mcpServers":{"kelvra-crew":{"args":["mcp"],"command":"/opt/k/kelvra-crew"}}})");
}

TEST_F(ConfigFiles, JsonThatIsNotPlainIsLeftAlone) {
    for (const std::string text : {"// mine\n{\"a\": 1}\n", "{\"a\": 1,}", "[1]"}) {
        fs::create_directories(gemini.parent_path());
        { std::ofstream(gemini) << text; }
        EXPECT_EQ(failureOf([&] { registerGemini(); }),
                  "settings.json is not plain JSON, so it was left alone. Add the server by hand.");
        EXPECT_EQ(test::readFile(gemini), text);
        EXPECT_FALSE(fs::exists(backupPath(gemini)));
    }
}

TEST_F(ConfigFiles, EscapedSlashesForTheStoreForm) {
    rewriteJson(gemini, Json::object(), [](Json root) { root["p"] = "/a/b"; return root; }, Slashes::escaped);
    EXPECT_NE(test::readFile(gemini).find(R"("\/a\/b")"), std::string::npos);
    EXPECT_EQ(test::parsedBack(gemini, false), R"({"p":"/a/b"})");
}

} // namespace
