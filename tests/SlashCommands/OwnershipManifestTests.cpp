#include "SlashCommands/OwnershipManifest.h"

#include "Workspaces/RowName.h"
#include "support/FileMode.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace kelvra;
namespace fs = std::filesystem;

namespace {

TEST(OwnershipManifestFile, SavesTheStoreFormPrivately) {
    test::TempDir dir;
    OwnershipManifest manifest;
    manifest.files["/h/.gemini/commands/b.toml"] = "00000000000000ff";
    manifest.files["/h/.codex/prompts/a.md"] = "cbf29ce484222325";
    const fs::path file = dir.path() / "slash_command_exports.json";

    manifest.save(file);

    EXPECT_EQ(test::readFile(file), "{\n"
                                    "  \"files\" : {\n"
                                    "    \"\\/h\\/.codex\\/prompts\\/a.md\" : \"cbf29ce484222325\",\n"
                                    "    \"\\/h\\/.gemini\\/commands\\/b.toml\" : \"00000000000000ff\"\n"
                                    "  },\n"
                                    "  \"version\" : 1\n"
                                    "}");
    EXPECT_EQ(test::modeOf(file), mode_t(0600));
    EXPECT_EQ(OwnershipManifest::load(file), manifest);
}

TEST(OwnershipManifestFile, MissingFileReadsEmpty) {
    test::TempDir dir;
    EXPECT_EQ(OwnershipManifest::load(dir.path() / "none.json"), OwnershipManifest{});
}

struct UnusableRow {
    std::string name;
    std::string bytes;
};

class UnusableManifest : public testing::TestWithParam<UnusableRow> {};

// An unusable file reads as empty and is moved aside, so the next save cannot wipe the records
// it holds (a newer version's, or a damaged file's).
TEST_P(UnusableManifest, ReadsEmptyAndIsSetAside) {
    test::TempDir dir;
    const fs::path file = dir.write("skill_installs.json", GetParam().bytes);

    EXPECT_EQ(OwnershipManifest::load(file), OwnershipManifest{});

    EXPECT_FALSE(fs::exists(file));
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].filename().string().starts_with("skill_installs.json.unreadable-"));
    EXPECT_EQ(test::readFile(kept[0]), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnusableManifest,
    testing::Values(UnusableRow{"NewerVersion", R"({"files": {"/a": "0000000000000000"}, "version": 2})"},
                    UnusableRow{"FilesMissing", R"({"version": 1})"},
                    UnusableRow{"VersionMissing", R"({"files": {}})"},
                    UnusableRow{"HashNotText", R"({"files": {"/a": 1}, "version": 1})"},
                    UnusableRow{"NotJson", "{\"files\": "}, UnusableRow{"NotAnObject", "[1]"},
                    UnusableRow{"LargerThanOneMebibyte", std::string(1024 * 1024 + 1, ' ')}),
    [](const auto& row) { return test::rowName(row); });

} // namespace
