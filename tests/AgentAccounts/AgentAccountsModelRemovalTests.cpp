#include <gtest/gtest.h>

#include <fstream>

#include "AgentAccountsModelFixture.h"
#include "Agents/CLIAgent.h"
#include "support/TaskOutcome.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using Kind = AgentAccountKind;

// Every entry below `folder`, links not followed: a file's content, a link's target, or "dir".
std::map<std::string, std::string> treeOf(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    std::error_code ignored;
    for (auto entry = fs::recursive_directory_iterator(folder, ignored);
         entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
        const auto name = fs::relative(entry->path(), folder).string();
        if (entry->is_symlink())
            tree[name] = "-> " + fs::read_symlink(entry->path()).string();
        else if (entry->is_directory())
            tree[name] = "dir";
        else
            tree[name] = test::readFile(entry->path());
    }
    return tree;
}

enum class RemovedRecord { ownFolder, usersOwnFolder, kindFolder };

// The user's own Claude Code and Codex folders (shared into every account by links), fake agents
// whose logout only logs, and a freedesktop Trash in a data home of the test's own.
class AccountsModelRemoval : public test::AccountsModelFixture, public ::testing::Test {
protected:
    AccountsModelRemoval() {
        fs::create_directories(home / ".claude" / "skills" / "mine");
        std::ofstream(home / ".claude" / "skills" / "mine" / "SKILL.md") << "a skill";
        std::ofstream(home / ".claude" / "settings.json") << R"({"theme": "dark"})";
        fs::create_directories(home / ".codex");
        std::ofstream(home / ".codex" / "config.toml") << "model = \"x\"";
        fs::create_directories(dataHome);
        writeAgent("claude", "exit 0");
        writeAgent("codex", "exit 0");
    }

    // A stored record whose folder is not its own, beside a real account of the same kind.
    std::unique_ptr<AgentAccountsModel> modelWithRecord(RemovedRecord record, Kind kind,
                                                        AgentAccount& removed) {
        auto model = makeModel(binProber());
        removed = model->addAccount(kind, "Removed");
        if (record == RemovedRecord::ownFolder)
            return model;
        auto state = model->state();
        const auto folder = record == RemovedRecord::usersOwnFolder ? home / std::string(homeFolderName(kind))
                                                                    : root / std::string(rawValue(kind));
        state.accounts.back().directory = folder.string();
        removed = state.accounts.back();
        model.reset();
        AgentAccountStore(storeFile).save(state);
        model = makeModel(binProber());
        model->addAccount(kind, "Kept");
        return model;
    }

    fs::path trashedFolder(const AgentAccount& account) const {
        return dataHome / "Trash" / "files" / lowerCaseID(account.id);
    }

    fs::path dataHome = dir.path() / "xdg-data";
    test::ScopedEnv m_dataHome{"XDG_DATA_HOME", dataHome.c_str()};
};

// Where the user's Trash cannot be made, Qt would move the folder under the working folder.
enum class Trash { usable, dataHomeIsAFile, dataHomeRelative };

struct RemovalCase {
    const char* name;
    Kind kind;
    RemovedRecord record;
    Trash trash;
    std::vector<std::string> logout; // none: not signed out
};

class AccountsModelRemove : public AccountsModelRemoval, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(AccountsModelRemove, SignsOutAndDisposesOfTheOwnFolderOnly) {
    const auto& row = GetParam();
    AgentAccount removed;
    auto model = modelWithRecord(row.record, row.kind, removed);
    const auto agent = std::string(cliAgent(row.kind).commandPrefix());
    const auto kindFolder = root / std::string(rawValue(row.kind));
    const auto userFolder = home / std::string(homeFolderName(row.kind));
    const auto userTree = treeOf(userFolder);
    const auto accountTree = treeOf(removed.directory);
    const auto kindTree = treeOf(kindFolder);
    const fs::path workingFolder = dir.path() / "working";
    fs::create_directories(workingFolder);
    fs::current_path(workingFolder);
    if (row.trash == Trash::dataHomeIsAFile) {
        fs::remove_all(dataHome);
        std::ofstream(dataHome) << "not a folder";
    } else if (row.trash == Trash::dataHomeRelative) {
        ::setenv("XDG_DATA_HOME", "relative-data", 1);
    }

    QCoro::waitFor(model->remove(removed.id));
    EXPECT_FALSE(model->state().account(removed.id));
    EXPECT_FALSE(model->statuses().contains(removed.id));
    EXPECT_EQ(treeOf(userFolder), userTree) << "the user's own folder, its contents and links stay";

    const auto runs = agentRuns(agent);
    if (row.logout.empty()) {
        EXPECT_TRUE(runs.empty());
        if (row.record == RemovedRecord::kindFolder) {
            EXPECT_EQ(treeOf(kindFolder), kindTree) << "no account of the kind is touched";
        }
        return;
    }
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, row.logout);
    EXPECT_EQ(runs[0].environment.at(std::string(environmentVariable(row.kind))), removed.directory);
    EXPECT_FALSE(fs::exists(fs::symlink_status(removed.directory)));
    if (row.trash == Trash::usable)
        EXPECT_EQ(treeOf(trashedFolder(removed)), accountTree) << "moved whole, links and all";
    else
        EXPECT_FALSE(fs::exists(trashedFolder(removed)));
    EXPECT_TRUE(fs::is_empty(workingFolder)) << "nothing lands in the working folder";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AccountsModelRemove,
    ::testing::Values(
        RemovalCase{"ClaudeFolderToTheTrash",
                    Kind::claude,
                    RemovedRecord::ownFolder,
                    Trash::usable,
                    {"auth", "logout"}},
        RemovalCase{
            "CodexFolderToTheTrash", Kind::codex, RemovedRecord::ownFolder, Trash::usable, {"logout"}},
        RemovalCase{"DeletedWhenTheDataHomeIsAFile",
                    Kind::claude,
                    RemovedRecord::ownFolder,
                    Trash::dataHomeIsAFile,
                    {"auth", "logout"}},
        RemovalCase{"DeletedWhenTheDataHomeIsRelative",
                    Kind::codex,
                    RemovedRecord::ownFolder,
                    Trash::dataHomeRelative,
                    {"logout"}},
        RemovalCase{
            "RecordOnTheUsersOwnFolder", Kind::claude, RemovedRecord::usersOwnFolder, Trash::usable, {}},
        RemovalCase{"RecordOnTheKindFolder", Kind::codex, RemovedRecord::kindFolder, Trash::usable, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(AccountsModelRemoval, RemovingTheDefaultFallsBackToTheSystemLogin) {
    auto model = makeModel(binProber());
    const auto work = model->addAccount(Kind::codex, "Work");
    model->setDefault(AgentAccountSelection::account(work.id), Kind::codex);
    int changes = 0;
    model->setCallbacks({.onAccountsChanged = [&] { ++changes; }});

    QCoro::waitFor(model->remove(work.id));
    EXPECT_EQ(model->defaultSelection(Kind::codex), AgentAccountSelection::system());
    EXPECT_TRUE(AgentAccountStore(storeFile).load().value->defaults.empty());
    EXPECT_EQ(shellState(), "claude=\ncodex=\n");
    EXPECT_EQ(changes, 1);
}

TEST_F(AccountsModelRemoval, FailedSaveKeepsTheAccountAndItsFolder) {
    auto model = makeModel(binProber());
    const auto work = model->addAccount(Kind::claude, "Work");
    fs::remove_all(storeFile.parent_path());
    std::ofstream(storeFile.parent_path()) << "a file";

    const auto outcome = test::awaitOutcome([&]() -> QCoro::Task<bool> {
        auto removal = model->remove(work.id);
        co_await std::move(removal);
        co_return true;
    }());
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->starts_with("Couldn't save accounts: ")) << *outcome.error;
    EXPECT_TRUE(model->state().account(work.id));
    EXPECT_TRUE(model->statuses().contains(work.id));
    EXPECT_TRUE(fs::is_directory(work.directory));
    EXPECT_TRUE(agentRuns("claude").empty());
}

} // namespace
} // namespace kelvra
