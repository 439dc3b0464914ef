// Restoring session_layout.json: each fixture is restored, saved again at once and compared with
// its golden file; files the reader cannot use are set aside untouched and nothing comes back.
#include "TerminalPaneFixture.h"

#include <nlohmann/json.hpp>

#include "Workspaces/RowName.h"
#include "core/StoreFile.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace kelvra {
namespace {

using test::TerminalPaneTest;

std::string restoreFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Blanks before the closing brace bring a document to exactly `size` bytes.
std::string paddedTo(std::string document, std::size_t size) {
    const std::size_t brace = document.rfind('}');
    document.insert(brace, size - document.size(), ' ');
    return document;
}

// Groups made by the restore get random ids: each is named by its order of appearance instead.
Json withNewGroupsNamed(Json document, const std::string& fixture) {
    std::map<std::string, std::string> names;
    if (document.contains("groups")) {
        for (Json& group : document["groups"]) {
            const std::string id = group["id"];
            if (fixture.find(id) == std::string::npos) {
                names.emplace(id, "new group " + std::to_string(names.size() + 1));
                group["id"] = names[id];
            }
        }
    }
    for (Json& tab : document["tabs"]) {
        if (tab.contains("groupID") && names.contains(tab["groupID"]))
            tab["groupID"] = names[tab["groupID"]];
    }
    return document;
}

struct RestoreRow {
    std::string name;
    std::string fixture;        // empty: no layout file at all
    std::size_t paddedSize = 0; // 0: as it is
    std::string golden;         // empty: nothing is restored
    bool setAside = false;
};

class RestoreLayoutTest : public TerminalPaneTest, public testing::WithParamInterface<RestoreRow> {
protected:
    std::string fixtureBytes() const {
        const RestoreRow& row = GetParam();
        std::string bytes = restoreFileBytes(std::filesystem::path(KELVRA_RESTORE_FIXTURE_DIR) / row.fixture);
        return row.paddedSize ? paddedTo(std::move(bytes), row.paddedSize) : bytes;
    }
};

TEST_P(RestoreLayoutTest, RestoresThenSavesTheGoldenLayoutOrSetsTheFileAside) {
    const RestoreRow& row = GetParam();
    const auto file = SessionSnapshot::filePath();
    std::filesystem::create_directories(file.parent_path());
    const std::string bytes = row.fixture.empty() ? std::string() : fixtureBytes();
    if (!row.fixture.empty())
        std::ofstream(file, std::ios::binary) << bytes;

    const bool restored = model->restoreSession();

    EXPECT_EQ(model->layoutWasSetAside(), row.setAside);
    if (row.golden.empty()) {
        EXPECT_FALSE(restored);
        EXPECT_TRUE(model->tabs().empty());
        EXPECT_EQ(model->terminalSessions().size(), 0u);
        std::set<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
            if (entry.path().filename().string().starts_with("session_layout"))
                kept.insert(restoreFileBytes(entry.path()));
        }
        EXPECT_EQ(std::filesystem::exists(file), !row.fixture.empty() && !row.setAside);
        if (!row.fixture.empty()) {
            EXPECT_EQ(kept, std::set<std::string>{bytes}) << "the file is kept whole";
        }
        return;
    }
    ASSERT_TRUE(restored);
    model->persistSession();
    model->waitForLayoutWrites();
    const Json saved = withNewGroupsNamed(StoreFile::parse(restoreFileBytes(file)), bytes);
    const Json golden = StoreFile::parse(
        restoreFileBytes(std::filesystem::path(KELVRA_LAYOUT_GOLDEN_DIR) / "restore" / row.golden));
    EXPECT_EQ(saved, golden) << saved.dump(2);
}

constexpr std::size_t kRestoreLimit = SessionSnapshot::maxFileBytes;

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RestoreLayoutTest,
    testing::Values(RestoreRow{"everyKindGroupsNullsAndIndexes", "full.json", 0, "full.json"},
                    RestoreRow{"exactlyTheLimit", "full.json", kRestoreLimit, "full.json"},
                    RestoreRow{"oneByteOverTheLimit", "full.json", kRestoreLimit + 1, "", true},
                    RestoreRow{"legacyRootAndOriginBackFill", "legacy_root.json", 0, "legacy_root.json"},
                    RestoreRow{"isolationNames", "isolation.json", 0, "isolation.json"},
                    RestoreRow{"versionTwo", "version2.json", 0, "", true},
                    RestoreRow{"badNodeShape", "bad_node.json", 0, "", true},
                    RestoreRow{"noWorkspaces", "empty_tabs.json", 0, "", false},
                    RestoreRow{"noFile", "", 0, "", false}),
    [](const auto& row) { return test::rowName(row); });

// Restored terminals run real shells: an isolated workspace's in its host folder whatever the pane
// stored, the others in their stored folders; pane ids are the stored ones.
TEST_F(TerminalPaneTest, RestoredTerminalsStartTheirShellsWhereTheLayoutSays) {
    const auto file = SessionSnapshot::filePath();
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file(std::filesystem::path(KELVRA_RESTORE_FIXTURE_DIR) / "full.json", file);

    ASSERT_TRUE(model->restoreSession());

    const Uuid server = *Uuid::parse("A1B2C3D4-0001-4000-8000-000000000001");
    const Uuid isolated = *Uuid::parse("A1B2C3D4-0004-4000-8000-000000000004");
    const Uuid native = *Uuid::parse("A1B2C3D4-0002-4000-8000-000000000002");
    for (const Uuid& pane : {server, isolated, native})
        waitForShell(pane);
    EXPECT_EQ(session(server).workingDirectory(), "/");
    EXPECT_EQ(session(isolated).workingDirectory(), "/usr");
    EXPECT_TRUE(session(native).isNativeTerminal());
    EXPECT_FALSE(session(server).isNativeTerminal());
    EXPECT_FALSE(model->terminalSessions().find(*Uuid::parse("A1B2C3D4-0009-4000-8000-000000000009")));
}

} // namespace
} // namespace kelvra
