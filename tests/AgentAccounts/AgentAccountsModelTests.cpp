#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include "AgentAccountsModelFixture.h"
#include "AgentAccounts/AgentAccountEnvironment.h"
#include "Agents/CLIAgent.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using Error = AgentAccountError;
using Kind = AgentAccountKind;

std::string repeatedText(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

ino_t modelInodeOf(const fs::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_ino;
}

std::vector<fs::path> kindFolderEntries(const fs::path& root, Kind kind) {
    std::vector<fs::path> entries;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(root / std::string(rawValue(kind)), ignored))
        entries.push_back(entry.path());
    return entries;
}

class AccountsModelCore : public test::AccountsModelFixture, public ::testing::Test {
protected:
    // The store's folder becomes a file: every later save fails, even for root.
    void makeStoreUnwritable() const {
        fs::remove_all(storeFile.parent_path());
        std::ofstream(storeFile.parent_path()) << "a file";
    }
};

// --- adding: names, agents, the store --------------------------------------------------------------

enum class ModelAddSetup { none, agentMissing, storeUnwritable };

struct ModelAddCase {
    const char* name;
    Kind kind;
    std::string typed;
    ModelAddSetup setup;
    std::optional<Error> error;
    std::string stored; // the stored name when the add succeeds
};

class AccountsModelAdd : public AccountsModelCore, public ::testing::WithParamInterface<ModelAddCase> {};

TEST_P(AccountsModelAdd, ValidatesAndLeavesNothingBehindAFailure) {
    const auto& row = GetParam();
    auto model = makeModel();
    model->addAccount(Kind::claude, "Work");
    if (row.setup == ModelAddSetup::agentMissing)
        installed->erase(std::string(cliAgent(row.kind).commandPrefix()));
    if (row.setup == ModelAddSetup::storeUnwritable)
        makeStoreUnwritable();
    const auto before = model->state();
    const auto entriesBefore = kindFolderEntries(root, row.kind);

    if (row.error) {
        try {
            model->addAccount(row.kind, row.typed);
            ADD_FAILURE() << "added";
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), row.error->kind());
            if (row.setup == ModelAddSetup::storeUnwritable)
                EXPECT_TRUE(std::string(error.what()).starts_with("Couldn't save accounts: ")) << error.what();
            else
                EXPECT_EQ(error, *row.error);
        }
        EXPECT_EQ(model->state(), before);
        EXPECT_EQ(kindFolderEntries(root, row.kind), entriesBefore) << "no folder stays";
        EXPECT_EQ(model->statuses().size(), 1u);
        return;
    }
    const auto added = model->addAccount(row.kind, row.typed);
    EXPECT_EQ(added.name, row.stored);
    EXPECT_EQ(model->state().accounts.back(), added);
    EXPECT_EQ(added.directory, (root / std::string(rawValue(row.kind)) / lowerCaseID(added.id)).string());
    EXPECT_TRUE(fs::is_directory(added.directory));
    EXPECT_EQ(model->statuses().at(added.id), (AgentAccountStatus{AgentAccountStatus::SignIn::signedOut, {}, {}, {}, {}}));
    EXPECT_EQ(AgentAccountStore(storeFile).load().value, model->state());
}

// A woman technologist: four code points, one character.
const std::string kModelTechnologist = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB";

INSTANTIATE_TEST_SUITE_P(
    Rows, AccountsModelAdd,
    ::testing::Values(
        ModelAddCase{"OnlySpaces", Kind::claude, "  \n ", ModelAddSetup::none, Error::emptyName(), ""},
        ModelAddCase{"FortyOneCharacters", Kind::claude, repeatedText("a", 41), ModelAddSetup::none, Error::nameTooLong(), ""},
        ModelAddCase{"FortyAfterTrimming", Kind::claude, "  " + repeatedText("a", 40) + " \n", ModelAddSetup::none, std::nullopt,
                repeatedText("a", 40)},
        ModelAddCase{"FortyCharactersOfManyCodePoints", Kind::codex, repeatedText(kModelTechnologist, 40), ModelAddSetup::none,
                std::nullopt, repeatedText(kModelTechnologist, 40)},
        ModelAddCase{"FortyOneCharactersOfManyCodePoints", Kind::codex, repeatedText(kModelTechnologist, 41), ModelAddSetup::none,
                Error::nameTooLong(), ""},
        ModelAddCase{"DuplicateRegardlessOfCase", Kind::claude, " wORK ", ModelAddSetup::none, Error::duplicateName("wORK"),
                ""},
        ModelAddCase{"SameNameOfTheOtherKind", Kind::codex, "work", ModelAddSetup::none, std::nullopt, "work"},
        ModelAddCase{"CodexMissing", Kind::codex, "Home", ModelAddSetup::agentMissing, Error::cliMissing("Codex"), ""},
        ModelAddCase{"ClaudeMissing", Kind::claude, "Home", ModelAddSetup::agentMissing, Error::cliMissing("Claude Code"), ""},
        ModelAddCase{"StoreUnwritable", Kind::claude, "Home", ModelAddSetup::storeUnwritable, Error::couldNotSave(""), ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AccountsModelErrors, SayWhatWentWrongWordForWord) {
    EXPECT_STREQ(Error::duplicateName("Work").what(), "There is already an account named \u201cWork\u201d.");
    EXPECT_STREQ(Error::cliMissing("Codex").what(),
                 "Codex isn't installed \u2014 install it from Settings \u25b8 Setup first.");
    EXPECT_STREQ(Error::couldNotSave("disk full").what(), "Couldn't save accounts: disk full");
    EXPECT_STREQ(Error::couldNotCreateFolder("denied").what(), "Couldn't create the account folder: denied");
    EXPECT_STREQ(Error::emptyName().what(), "Give the account a name.");
    EXPECT_STREQ(Error::nameTooLong().what(), "Keep the name under 40 characters.");
}

// --- renaming ----------------------------------------------------------------------------------------

TEST_F(AccountsModelCore, RenameKeepsNamesDistinctPerKind) {
    auto model = makeModel();
    const auto work = model->addAccount(Kind::claude, "Work");
    const auto home = model->addAccount(Kind::claude, "Home");
    const auto codex = model->addAccount(Kind::codex, "Personal");

    model->rename(work.id, "  WORK ");
    EXPECT_EQ(model->state().account(work.id)->name, "WORK") << "its own name in another case";
    EXPECT_THROW(model->rename(home.id, "work"), Error);
    model->rename(codex.id, "home");
    EXPECT_EQ(model->state().account(codex.id)->name, "home");
    model->rename(Uuid::random(), "");
    EXPECT_EQ(AgentAccountStore(storeFile).load().value, model->state());

    makeStoreUnwritable();
    const auto before = model->state();
    EXPECT_THROW(model->rename(home.id, "House"), Error);
    EXPECT_EQ(model->state(), before);
}

// --- defaults and the commit order ------------------------------------------------------------------

TEST_F(AccountsModelCore, CommitSavesThenMirrorsThenWritesTheShellStateThenCalls) {
    auto model = makeModel();
    EXPECT_EQ(shellState(), "claude=\ncodex=\n");
    const auto work = model->addAccount(Kind::claude, "Work");

    struct Seen {
        std::optional<AgentAccountsState> stored;
        std::vector<AgentAccount> mirrored;
        std::string shellState;
    };
    std::vector<Seen> seen;
    model->setCallbacks({.onAccountsChanged = [&] {
        seen.push_back({AgentAccountStore(storeFile).load().value, model->threadSafeAccounts(Kind::claude),
                        shellState()});
    }});
    int published = 0;
    QObject::connect(model.get(), &AgentAccountsModel::stateChanged, [&] { ++published; });
    model->setDefault(AgentAccountSelection::account(work.id), Kind::claude);

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].stored, model->state());
    EXPECT_EQ(seen[0].mirrored, std::vector<AgentAccount>{work});
    EXPECT_EQ(seen[0].shellState, "claude=" + work.directory + "\ncodex=\n");
    EXPECT_EQ(published, 1);
    EXPECT_EQ(model->defaultSelection(Kind::claude), AgentAccountSelection::account(work.id));
    EXPECT_EQ(model->defaultSelection(Kind::codex), AgentAccountSelection::system());
}

enum class ModelNoChange { systemWithoutDefault, alreadyDefault, accountOfOtherKind, unknownAccount };

struct ModelNoChangeCase {
    const char* name;
    ModelNoChange setup;
};

class AccountsModelDefaultNoChange : public AccountsModelCore, public ::testing::WithParamInterface<ModelNoChangeCase> {};

TEST_P(AccountsModelDefaultNoChange, WritesAndCallsNothing) {
    auto model = makeModel();
    const auto work = model->addAccount(Kind::claude, "Work");
    if (GetParam().setup == ModelNoChange::alreadyDefault)
        model->setDefault(AgentAccountSelection::account(work.id), Kind::claude);
    const auto storeInode = modelInodeOf(storeFile);
    const auto stateInode = modelInodeOf(shellStateURL());
    int calls = 0;
    model->setCallbacks({.onAccountsChanged = [&] { ++calls; }});
    int published = 0;
    QObject::connect(model.get(), &AgentAccountsModel::stateChanged, [&] { ++published; });

    switch (GetParam().setup) {
    case ModelNoChange::systemWithoutDefault:
        model->setDefault(AgentAccountSelection::system(), Kind::claude);
        break;
    case ModelNoChange::alreadyDefault:
        model->setDefault(AgentAccountSelection::account(work.id), Kind::claude);
        break;
    case ModelNoChange::accountOfOtherKind:
        model->setDefault(AgentAccountSelection::account(work.id), Kind::codex);
        break;
    case ModelNoChange::unknownAccount:
        model->setDefault(AgentAccountSelection::account(Uuid::random()), Kind::claude);
        break;
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(published, 0);
    EXPECT_EQ(modelInodeOf(storeFile), storeInode) << "the store was rewritten";
    EXPECT_EQ(modelInodeOf(shellStateURL()), stateInode) << "the shell-state file was rewritten";
}

INSTANTIATE_TEST_SUITE_P(Rows, AccountsModelDefaultNoChange,
                         ::testing::Values(ModelNoChangeCase{"SystemWithoutDefault", ModelNoChange::systemWithoutDefault},
                                           ModelNoChangeCase{"AlreadyDefault", ModelNoChange::alreadyDefault},
                                           ModelNoChangeCase{"AccountOfOtherKind", ModelNoChange::accountOfOtherKind},
                                           ModelNoChangeCase{"UnknownAccount", ModelNoChange::unknownAccount}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AccountsModelCore, FailedDefaultSaveChangesNothing) {
    auto model = makeModel();
    const auto work = model->addAccount(Kind::claude, "Work");
    makeStoreUnwritable();
    int calls = 0;
    model->setCallbacks({.onAccountsChanged = [&] { ++calls; }});
    EXPECT_THROW(model->setDefault(AgentAccountSelection::account(work.id), Kind::claude), Error);
    EXPECT_EQ(model->defaultSelection(Kind::claude), AgentAccountSelection::system());
    EXPECT_EQ(shellState(), "claude=\ncodex=\n");
    EXPECT_EQ(calls, 0);
}

TEST_F(AccountsModelCore, LabelsNameTheLogin) {
    auto model = makeModel();
    const auto work = model->addAccount(Kind::codex, "Work");
    EXPECT_EQ(model->label(AgentAccountSelection::system(), Kind::claude), "System account");
    EXPECT_EQ(model->label(AgentAccountSelection::account(work.id), Kind::claude), "Work");
    EXPECT_EQ(model->label(AgentAccountSelection::account(Uuid::random()), Kind::codex), "Removed account");
}

// --- loading -------------------------------------------------------------------------------------------

TEST_F(AccountsModelCore, UnreadableStoreStartsEmptyAndIsKeptAside) {
    fs::create_directories(storeFile.parent_path());
    std::ofstream(storeFile) << "{ not json";
    auto model = makeModel();
    EXPECT_TRUE(model->state().accounts.empty());
    ASSERT_TRUE(model->unreadableBackup());
    EXPECT_EQ(test::readFile(*model->unreadableBackup()), "{ not json");
    model->addAccount(Kind::claude, "Work");
    EXPECT_EQ(AgentAccountStore(storeFile).load().value, model->state()) << "the first commit writes a fresh file";
}

TEST_F(AccountsModelCore, LoadsTheStoredAccounts) {
    const auto work = makeModel()->addAccount(Kind::codex, "Work");
    auto model = makeModel();
    EXPECT_EQ(model->state().accounts, std::vector<AgentAccount>{work});
    EXPECT_EQ(model->threadSafeAccounts(Kind::codex), std::vector<AgentAccount>{work});
    EXPECT_FALSE(model->unreadableBackup());
}

// A reader on another thread sees each committed state whole while the main thread commits.
TEST_F(AccountsModelCore, OtherThreadsReadWholeStates) {
    auto model = makeModel();
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::thread reader([&] {
        std::size_t seen = 0;
        while (!done) {
            const auto accounts = model->threadSafeAccounts(Kind::codex);
            for (std::size_t i = 0; i < accounts.size(); ++i)
                if (accounts[i].name != "Account " + std::to_string(i))
                    ++torn;
            if (accounts.size() < seen)
                ++torn;
            seen = accounts.size();
        }
    });
    for (int i = 0; i < 20; ++i)
        model->addAccount(Kind::codex, "Account " + std::to_string(i));
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(model->threadSafeAccounts(Kind::codex).size(), 20u);
}

// --- the launch environment --------------------------------------------------------------------------

struct ModelLaunchCase {
    const char* name;
    std::map<std::string, std::string> loginShell; // what environmentValue answers
    std::map<std::string, std::string> inherited;
    bool pinCodexToSystem;
    std::map<std::string, std::string> set; // expected, state variable aside
    std::set<std::string> unset;
};

class AccountsModelLaunch : public AccountsModelCore, public ::testing::WithParamInterface<ModelLaunchCase> {};

TEST_P(AccountsModelLaunch, AppliesDefaultsPinsAndUserExports) {
    const auto& row = GetParam();
    auto model = makeModel(std::nullopt, environmentOf(row.loginShell));
    const auto claude = model->addAccount(Kind::claude, "Work");
    const auto codex = model->addAccount(Kind::codex, "Work");
    model->setDefault(AgentAccountSelection::account(claude.id), Kind::claude);
    model->setDefault(AgentAccountSelection::account(codex.id), Kind::codex);
    QCoro::waitFor(model->refresh());

    AgentAccountsModel::Pins pins;
    if (row.pinCodexToSystem)
        pins.emplace(Kind::codex, AgentAccountSelection::system());
    auto launch = model->launchEnvironment(pins, row.inherited);
    EXPECT_EQ(launch.set.at(AgentAccountEnvironment::stateVariable), shellStateURL().string());
    launch.set.erase(AgentAccountEnvironment::stateVariable);
    auto expected = row.set;
    for (auto& [name, value] : expected) {
        if (value == "<claude>")
            value = claude.directory;
        if (value == "<codex>")
            value = codex.directory;
    }
    EXPECT_EQ(launch.set, expected);
    EXPECT_EQ(launch.unset, row.unset);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AccountsModelLaunch,
    ::testing::Values(
        ModelLaunchCase{"DefaultsApply",
                   {},
                   {},
                   false,
                   {{"CLAUDE_CONFIG_DIR", "<claude>"},
                    {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "<claude>"},
                    {"CODEX_HOME", "<codex>"},
                    {"KELVRA_MANAGED_CODEX_HOME", "<codex>"}},
                   {}},
        ModelLaunchCase{"LoginShellExportKeepsTheApplicationOut",
                   {{"CODEX_HOME", "/mine/codex"}},
                   {},
                   false,
                   {{"CLAUDE_CONFIG_DIR", "<claude>"}, {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "<claude>"}},
                   {"KELVRA_MANAGED_CODEX_HOME"}},
        ModelLaunchCase{"ExportAlreadyInheritedStaysTheUsers",
                   {{"CODEX_HOME", "/mine/codex"}},
                   {{"CODEX_HOME", "/other/codex"}},
                   false,
                   {{"CLAUDE_CONFIG_DIR", "<claude>"}, {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "<claude>"}},
                   {"KELVRA_MANAGED_CODEX_HOME"}},
        ModelLaunchCase{"ManagedValueIsNoExport",
                   {{"CODEX_HOME", "/old"}, {"KELVRA_MANAGED_CODEX_HOME", "/old"}},
                   {{"CODEX_HOME", "/old"}, {"KELVRA_MANAGED_CODEX_HOME", "/old"}},
                   false,
                   {{"CLAUDE_CONFIG_DIR", "<claude>"},
                    {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "<claude>"},
                    {"CODEX_HOME", "<codex>"},
                    {"KELVRA_MANAGED_CODEX_HOME", "<codex>"}},
                   {}},
        ModelLaunchCase{"PinWinsOverTheExport",
                   {{"CODEX_HOME", "/mine/codex"}},
                   {},
                   true,
                   {{"CLAUDE_CONFIG_DIR", "<claude>"}, {"KELVRA_MANAGED_CLAUDE_CONFIG_DIR", "<claude>"}},
                   {"CODEX_HOME", "KELVRA_MANAGED_CODEX_HOME"}}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
