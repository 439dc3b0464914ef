#include "AppModelFixture.h"
#include "StartupFixture.h"
#include "TerminalPaneFixture.h"

#include "core/ProcessEnvironment.h"
#include "Security/SecretStore.h"
#include "SlashCommands/SlashCommandImporter.h"
#include "support/GitRepoFixture.h"
#include "support/QtWait.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kelvra::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kDebounce = AppModel::repositoryRefreshDebounce;

fs::path claudeFolder() {
    return SlashCommandImporter::claudeConfigDirectory(ProcessEnvironment::current().variables(),
                                                       DataPaths::homeDirectory());
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The connectors with one stdio connector connected, so that a sync writes .mcp.json files.
std::unique_ptr<MCPConnectionsModel> connectedConnectors() {
    auto connections = QCoro::waitFor(
        MCPConnectionsModel::open(DataPaths::configDirectory() / "mcp_connections.json", SecretStore::system()));
    connections->setConnected("playwright", true, {});
    return connections;
}

bool hasMCPConfig(const GitRepoFixture& repo) {
    return fs::exists(repo.path() / ".mcp.json");
}

// How often a signal fired since the counter was made.
template <typename Sender, typename Signal>
std::shared_ptr<int> countOf(Sender* sender, Signal signal) {
    auto count = std::make_shared<int>(0);
    QObject::connect(sender, signal, sender, [count] { ++*count; });
    return count;
}

void waitUntilIdle(const AppModel& model) {
    EXPECT_TRUE(waitUntil([&] { return !model.skills().isRefreshing() && !model.slashCommands().isRefreshing(); }));
}

class RepositoryRefreshPaneTest : public TerminalPaneTest {};

// A restored layout registers pane after pane: one run of each kind, 1 s after the last.
TEST_F(RepositoryRefreshPaneTest, TwelveRegistrationsWithinASecondRunEachKindOnceAfterTheLast) {
    GitRepoFixture repo;
    model->setMCPConnections(connectedConnectors());
    const auto syncs = countOf(model->mcpConnections(), &MCPConnectionsModel::lastSyncSummaryChanged);
    const auto commandRuns = countOf(&model->slashCommands(), &SlashCommandStore::lastRefreshSummaryChanged);
    const auto skillRuns = countOf(&model->skills(), &SkillStore::lastRefreshSummaryChanged);

    for (int i = 0; i < 12; ++i) {
        if (i > 0)
            advance(80ms);
        PaneOptions options;
        options.workingDirectory = repo.pathString();
        openPane(std::move(options));
    }
    advance(kDebounce - 1ms);
    EXPECT_FALSE(model->slashCommands().isRefreshing());
    EXPECT_FALSE(model->skills().isRefreshing());
    EXPECT_EQ(*syncs, 0);
    EXPECT_FALSE(hasMCPConfig(repo));

    advance(1ms);
    EXPECT_TRUE(model->slashCommands().isRefreshing());
    EXPECT_TRUE(model->skills().isRefreshing());
    EXPECT_EQ(*syncs, 1);
    EXPECT_TRUE(hasMCPConfig(repo));

    waitUntilIdle(*model);
    advance(5s);
    EXPECT_EQ(*commandRuns, 1);
    EXPECT_EQ(*skillRuns, 1);
    EXPECT_EQ(*syncs, 1);
}

// The roots are taken when the work fires, so a pane closed meanwhile no longer counts.
TEST_F(RepositoryRefreshPaneTest, PaneClosedBeforeFiringNoLongerContributesItsRepository) {
    GitRepoFixture kept;
    GitRepoFixture closed;
    model->setMCPConnections(connectedConnectors());
    PaneOptions keptPane;
    keptPane.workingDirectory = kept.pathString();
    openPane(std::move(keptPane));
    PaneOptions closedPane;
    closedPane.workingDirectory = closed.pathString();
    const Uuid pane = openPane(std::move(closedPane));

    model->closePane(pane);
    ASSERT_FALSE(model->locatePane(pane));
    advance(kDebounce);

    EXPECT_TRUE(hasMCPConfig(kept));
    EXPECT_FALSE(hasMCPConfig(closed));
    waitUntilIdle(*model);
}

TEST_F(AppModelTest, RequestsOfOneKind1500msApartRunTwice) {
    const auto skillRuns = countOf(&model->skills(), &SkillStore::lastRefreshSummaryChanged);
    model->refreshSkillsSoon();
    scheduler->advance(kDebounce);
    ASSERT_TRUE(model->skills().isRefreshing());
    waitUntilIdle(*model);
    scheduler->advance(500ms);
    model->refreshSkillsSoon();
    scheduler->advance(kDebounce);
    waitUntilIdle(*model);
    EXPECT_EQ(*skillRuns, 2);
}

TEST_F(AppModelTest, KindsDoNotDelayEachOther) {
    model->refreshSlashCommandsSoon();
    scheduler->advance(600ms);
    model->refreshSkillsSoon();
    scheduler->advance(400ms);
    EXPECT_TRUE(model->slashCommands().isRefreshing());
    EXPECT_FALSE(model->skills().isRefreshing());
    scheduler->advance(600ms);
    EXPECT_TRUE(model->skills().isRefreshing());
    waitUntilIdle(*model);
}

TEST_F(AppModelTest, MCPRequestWithNothingConnectedAndNothingManagedSchedulesNothing) {
    model->setMCPConnections(QCoro::waitFor(
        MCPConnectionsModel::open(DataPaths::configDirectory() / "mcp_connections.json", SecretStore::system())));
    const GitRepoFixture repo;
    const Uuid pane = Uuid::random();
    addSession(pane, repo.pathString());
    model->addWorkspace(workspaceOf({paneTabOf({{pane, PaneKind::terminal, std::nullopt}})}));
    const std::size_t before = scheduler->pendingCount();

    model->syncMCPConnectionsSoon();

    EXPECT_EQ(scheduler->pendingCount(), before);
}

TEST_F(AppModelTest, NothingRunsOnceTheModelIsGone) {
    const GitRepoFixture repo;
    model->setMCPConnections(connectedConnectors());
    const Uuid pane = Uuid::random();
    addSession(pane, repo.pathString());
    model->addWorkspace(workspaceOf({paneTabOf({{pane, PaneKind::terminal, std::nullopt}})}));
    model->syncMCPConnectionsSoon();
    model->refreshSkillsSoon();
    model->refreshSlashCommandsSoon();

    model.reset();
    scheduler->advance(2 * kDebounce);

    EXPECT_EQ(scheduler->pendingCount(), 0u);
    EXPECT_FALSE(hasMCPConfig(repo));
}

// Flipping the import setting off and on within a second runs once, with the value in force then.
TEST_F(AppModelTest, SlashCommandSettingsFlippedTwiceRunOnceWithTheValuesAtFiring) {
    fs::create_directories(claudeFolder() / "commands");
    std::ofstream(claudeFolder() / "commands" / "hello.md") << "Say hello\n";
    const auto commandRuns = countOf(&model->slashCommands(), &SlashCommandStore::lastRefreshSummaryChanged);

    AppSettings off = model->settings();
    off.importClaudeSlashCommands = false;
    off.syncSlashCommandsToAgents = false;
    model->setSettings(off);
    scheduler->advance(500ms);
    AppSettings on = model->settings();
    on.importClaudeSlashCommands = true;
    on.syncSlashCommandsToAgents = true;
    model->setSettings(on);
    scheduler->advance(kDebounce - 1ms);
    EXPECT_FALSE(model->slashCommands().isRefreshing());
    scheduler->advance(1ms);
    waitUntilIdle(*model);

    EXPECT_EQ(*commandRuns, 1);
    ASSERT_EQ(model->slashCommands().commands().size(), 1u);
    EXPECT_EQ(model->slashCommands().commands().front().name, "hello");
}

TEST_F(AppModelTest, SettingsChangeOutsideTheSlashCommandSettingsRequestsNoRefresh) {
    AppSettings changed = model->settings();
    changed.restoreSessionOnLaunch = !changed.restoreSessionOnLaunch;
    model->setSettings(changed);
    scheduler->advance(2 * kDebounce);
    EXPECT_FALSE(model->slashCommands().isRefreshing());
    EXPECT_FALSE(model->slashCommands().lastRefreshSummary());
}

// A launch opens the stored connectors before the layout comes back, so the restored pane's
// repository gets their sync; the first scans follow the start-up.
TEST_F(StartupTest, ALaunchSyncsAndScansTheRestoredPanesRepositoriesOnceAfterStartUp) {
    const GitRepoFixture repo;
    connectedConnectors().reset();
    const Uuid pane = Uuid::random();
    std::string layout = layoutOfOnePane(pane);
    const std::string folder = R"("workingDirectory": "/")";
    layout.replace(layout.find(folder), folder.size(), R"("workingDirectory": ")" + repo.pathString() + "\"");
    writeData("settings.json", R"({"restoreSessionOnLaunch": true})");
    writeData("session_layout.json", layout);

    launch();
    ASSERT_NE(model->mcpConnections(), nullptr);
    EXPECT_EQ(model->mcpConnections()->connectedCount(), 1u);
    ASSERT_TRUE(model->terminalSessions().find(pane));
    scheduler->advance(kDebounce - 1ms);
    EXPECT_FALSE(hasMCPConfig(repo));
    EXPECT_FALSE(model->skills().isRefreshing());

    scheduler->advance(1ms);
    EXPECT_TRUE(hasMCPConfig(repo));
    EXPECT_TRUE(model->skills().isRefreshing());
    EXPECT_TRUE(model->slashCommands().isRefreshing());
    waitUntilIdle(*model);
}

// --- Skills in panes ---

constexpr const char* kSkillMarkdown = "---\nname: review\ndescription: Reviews a change\n---\nRead the diff.\n";

// A built-in skill whose SKILL.md sits in its own folder, as the shipped ones do.
Skill builtinSkill(const TempDir& folder) {
    const fs::path file = folder.write("review/SKILL.md", kSkillMarkdown);
    return *Skill::parse(kSkillMarkdown, "review", SkillScope::builtin, std::nullopt, fs::canonical(file).string());
}

TEST_F(RepositoryRefreshPaneTest, PersonalSkillAttachedToAPanePastesItsMentionAndASpaceWithoutToast) {
    const std::string markdown = "---\ndescription: My notes\n---\nKeep notes.\n";
    const auto path = model->createPersonalSkill("notes", markdown);
    ASSERT_TRUE(path);
    EXPECT_TRUE(model->skills().isRefreshing()) << "a created skill is rescanned at once";
    ASSERT_FALSE(model->toasts().empty());
    EXPECT_EQ(model->toasts().back().text, "Skill #notes created in the personal library");
    waitUntilIdle(*model);

    const Uuid pane = openPane();
    waitForShell(pane);
    model->setActiveModal(AppModal::PresetWizard{});
    const auto toastsBefore = model->toasts().size();
    const auto skill = Skill::parse(markdown, "notes", SkillScope::user, std::nullopt, *path);
    ASSERT_TRUE(skill);

    model->attachSkill(*skill, pane);

    EXPECT_FALSE(model->activeModal());
    EXPECT_EQ(model->toasts().size(), toastsBefore);
    ASSERT_TRUE(model->pendingInputInjection());
    EXPECT_EQ(model->pendingInputInjection()->first, pane);
    EXPECT_EQ(model->pendingInputInjection()->second, "@" + *path + " ");
}

TEST_F(AppModelTest, BuiltinSkillInstallsIntoTheRepositoryThenStaysThenKeepsTheEditedCopy) {
    const GitRepoFixture repo;
    const TempDir builtins{"kelvra-builtin"};
    const Skill skill = builtinSkill(builtins);
    const std::string workingDirectory = (repo.path() / "src").string();
    fs::create_directories(workingDirectory);
    const fs::path installed = repo.path() / ".claude/skills/review/SKILL.md";

    EXPECT_EQ(model->skillMention(skill, workingDirectory), "@" + installed.string());
    ASSERT_EQ(model->toasts().size(), 1u);
    EXPECT_EQ(model->toasts().back().text, "Skill #review added to the repository");
    EXPECT_EQ(model->toasts().back().kind, ToastKind::success);
    EXPECT_EQ(readFile(installed), kSkillMarkdown);
    scheduler->advance(kDebounce);
    EXPECT_TRUE(model->skills().isRefreshing()) << "an added skill requests a skill refresh";
    waitUntilIdle(*model);

    EXPECT_EQ(model->skillMention(skill, workingDirectory), "@" + installed.string());
    EXPECT_EQ(model->toasts().size(), 1u) << "an unchanged copy is not announced";

    std::ofstream(installed, std::ios::app) << "My own rule.\n";
    EXPECT_EQ(model->skillMention(skill, workingDirectory), "@" + installed.string());
    EXPECT_EQ(model->toasts().back().text, "Kept your edited copy of #review");
    EXPECT_EQ(readFile(installed), std::string(kSkillMarkdown) + "My own rule.\n");
}

TEST_F(AppModelTest, SkillThatCannotBeAddedToTheRepositoryGivesNoMentionAndAnErrorToast) {
    const GitRepoFixture repo;
    repo.write(".claude", "not a folder\n");
    const TempDir builtins{"kelvra-builtin"};

    EXPECT_FALSE(model->skillMention(builtinSkill(builtins), repo.pathString()));
    ASSERT_EQ(model->toasts().size(), 1u);
    EXPECT_EQ(model->toasts().back().text, "Couldn't add #review to the repository");
    EXPECT_EQ(model->toasts().back().kind, ToastKind::error);
}

TEST_F(AppModelTest, AttachingToAPaneThatIsGoneSaysSo) {
    const TempDir builtins{"kelvra-builtin"};
    model->attachSkill(builtinSkill(builtins), Uuid::random());
    ASSERT_EQ(model->toasts().size(), 1u);
    EXPECT_EQ(model->toasts().back().text, "Target pane is gone");
    EXPECT_EQ(model->toasts().back().kind, ToastKind::error);
    EXPECT_FALSE(model->pendingInputInjection());
}

struct AnnounceRow {
    const char* name;
    std::optional<SkillInstaller::Outcome> outcome;
    std::optional<std::string> toast;
    ToastKind kind;
    bool refreshes;
};

class AnnounceSkillInstallTest : public AppModelTest, public testing::WithParamInterface<AnnounceRow> {};

TEST_P(AnnounceSkillInstallTest, ToastAndRefresh) {
    const TempDir builtins{"kelvra-builtin"};
    model->announceSkillInstall(GetParam().outcome, builtinSkill(builtins), "personal library");

    if (GetParam().toast) {
        ASSERT_EQ(model->toasts().size(), 1u);
        EXPECT_EQ(model->toasts().front().text, *GetParam().toast);
        EXPECT_EQ(model->toasts().front().kind, GetParam().kind);
    } else {
        EXPECT_TRUE(model->toasts().empty());
    }
    scheduler->advance(kDebounce);
    EXPECT_EQ(model->skills().isRefreshing(), GetParam().refreshes);
    waitUntilIdle(*model);
}

using Kind = SkillInstaller::Outcome::Kind;
INSTANTIATE_TEST_SUITE_P(
    Outcomes, AnnounceSkillInstallTest,
    testing::Values(
        AnnounceRow{"Added", SkillInstaller::Outcome{Kind::installed, {}},
                    "Skill #review added to the personal library", ToastKind::success, true},
        AnnounceRow{"Updated", SkillInstaller::Outcome{Kind::updated, {}},
                    "Skill #review updated in the personal library", ToastKind::success, true},
        AnnounceRow{"Unchanged", SkillInstaller::Outcome{Kind::upToDate, {}}, std::nullopt, ToastKind::success, false},
        AnnounceRow{"KeptEditedCopy", SkillInstaller::Outcome{Kind::keptEdited, {}},
                    "Kept your edited copy of #review", ToastKind::success, false},
        AnnounceRow{"Failed", SkillInstaller::Outcome{Kind::failed, "disk full"},
                    "Skill install failed: disk full", ToastKind::error, false},
        AnnounceRow{"Absent", std::nullopt, std::nullopt, ToastKind::success, false}),
    [](const testing::TestParamInfo<AnnounceRow>& row) { return std::string(row.param.name); });

struct CreateSkillRow {
    const char* name;
    std::string skillName;
    std::string markdown;
    std::function<void()> prepare;
    std::string toast; // the start of the text when it ends in the system's message
};

class CreatePersonalSkillErrorTest : public AppModelTest, public testing::WithParamInterface<CreateSkillRow> {};

TEST_P(CreatePersonalSkillErrorTest, ToastsTheStoresText) {
    if (GetParam().prepare)
        GetParam().prepare();

    EXPECT_FALSE(model->createPersonalSkill(GetParam().skillName, GetParam().markdown));

    ASSERT_FALSE(model->toasts().empty());
    const std::string& text = model->toasts().back().text;
    if (GetParam().toast.ends_with(": "))
        EXPECT_TRUE(text.starts_with(GetParam().toast) && text.size() > GetParam().toast.size()) << text;
    else
        EXPECT_EQ(text, GetParam().toast);
    EXPECT_EQ(model->toasts().back().kind, ToastKind::error);
    EXPECT_FALSE(model->skills().isRefreshing());
}

INSTANTIATE_TEST_SUITE_P(
    StoreErrors, CreatePersonalSkillErrorTest,
    testing::Values(
        CreateSkillRow{"InvalidName", "Bad Name", "Do it.\n", {},
                       "\xE2\x80\x9C" "Bad Name\xE2\x80\x9D is not a valid skill name \xE2\x80\x94 use lowercase "
                       "letters, digits, and hyphens (max 64 characters)"},
        CreateSkillRow{"AlreadyExists", "notes", "Do it.\n",
                       [] {
                           fs::create_directories(claudeFolder() / "skills/notes");
                           std::ofstream(claudeFolder() / "skills/notes/SKILL.md") << "Mine.\n";
                       },
                       "A skill named \xE2\x80\x9Cnotes\xE2\x80\x9D already exists in your personal library"},
        CreateSkillRow{"EmptyBody", "notes", "---\ndescription: x\n---\n  \n", {},
                       "The skill needs instructions before it can be created"},
        CreateSkillRow{"WriteFailed", "notes", "Do it.\n",
                       [] {
                           fs::create_directories(claudeFolder());
                           std::ofstream(claudeFolder() / "skills") << "not a folder\n";
                       },
                       "Couldn't write the skill: "}),
    [](const testing::TestParamInfo<CreateSkillRow>& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra::test
