// The application model's state: the active workspace, announcements, and the side effects of
// its setters, with real settings files, a real child process and real sessions.
#include "AppModelFixture.h"

#include <nlohmann/json.hpp>

#include "Process/ProcessRunner.h"
#include "Settings/SettingsStore.h"
#include "Workspaces/RowName.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace kelvra {
namespace {

using test::AppModelTest;

struct ActiveTabRow {
    std::string name;
    int workspaces;
    int index;
    std::optional<int> expected;
};

class ActiveTab : public AppModelTest, public testing::WithParamInterface<ActiveTabRow> {};

TEST_P(ActiveTab, IsTheWorkspaceAtAnIndexInsideTheList) {
    const ActiveTabRow& row = GetParam();
    for (int i = 0; i < row.workspaces; ++i)
        model->addWorkspace(test::workspaceWithPanes({1}));
    model->setActiveTabIndex(row.index);
    if (row.expected)
        EXPECT_EQ(model->activeTab(), model->tabs()[std::size_t(*row.expected)]);
    else
        EXPECT_EQ(model->activeTab(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(AppModel, ActiveTab,
                         testing::Values(ActiveTabRow{"NoWorkspaces", 0, 0, std::nullopt},
                                         ActiveTabRow{"IndexEqualToCount", 2, 2, std::nullopt},
                                         ActiveTabRow{"NegativeIndex", 2, -1, std::nullopt},
                                         ActiveTabRow{"Second", 2, 1, 1}),
                         [](const auto& row) { return test::rowName(row); });

// Published fields reach a willChange observer still holding the old value; silent ones say nothing.
TEST_F(AppModelTest, PublishedFieldsAnnounceBeforeTheChange) {
    std::vector<std::string> seen;
    QObject::connect(model.get(), &AppModel::willChange, [&] {
        seen.push_back(std::to_string(model->activeTabIndex()) + "/" + (model->isCommandPaletteOpen() ? "open" : "shut") +
                       "/" + std::to_string(model->toasts().size()));
    });
    model->setActiveTabIndex(3);
    model->setCommandPaletteOpen(true);
    model->showToast("Link copied");
    EXPECT_EQ(seen, (std::vector<std::string>{"0/shut/0", "3/shut/0", "3/open/0"}));

    seen.clear();
    model->setLastSettingsCategory(SettingsCategory::keyboard);
    model->setPresetWizardTargetGroupID(Uuid::random());
    model->setLastLinkOpenTarget(TerminalLinkTarget::systemBrowser);
    model->setPaneAgentMenuGridSize(QSizeF(640, 480));
    EXPECT_TRUE(seen.empty());
}

// Switching workspaces announces itself, also for the same index again, and schedules no layout
// save: the active index belongs to the model, not to a workspace.
TEST_F(AppModelTest, ActiveIndexAgainAnnouncesAndSchedulesNothing) {
    model->addWorkspace(test::workspaceWithPanes({1}));
    model->addWorkspace(test::workspaceWithPanes({1}));
    scheduler->advance(std::chrono::seconds(5));
    std::filesystem::remove(SessionSnapshot::filePath());
    int announced = 0;
    QObject::connect(model.get(), &AppModel::activeTabIndexChanged, [&] { ++announced; });
    model->setActiveTabIndex(1);
    model->setActiveTabIndex(1);
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(scheduler->pendingCount(), 0u);
    scheduler->advance(std::chrono::seconds(5));
    EXPECT_FALSE(std::filesystem::exists(SessionSnapshot::filePath()));
}

// Every settings write saves settings.json, even one that changes nothing.
TEST_F(AppModelTest, UnchangedSettingsWriteStillSaves) {
    ASSERT_FALSE(std::filesystem::exists(SettingsStore::filePath()));
    model->setSettings(model->settings());
    EXPECT_EQ(savedSettingsOnceThemeIs("Dark").value("themeName", ""), "Dark");
}

struct MenuRow {
    std::string name;
    std::function<void(AppModel&)> first;
    std::function<void(AppModel&)> second;
    bool newTabMenuOpen;
    bool agentMenuOpen;
};

class MenuExclusion : public AppModelTest, public testing::WithParamInterface<MenuRow> {};

// The new-tab menu and a pane's agent menu never show together: the one opened last wins.
TEST_P(MenuExclusion, TheLastOpenedMenuWins) {
    const MenuRow& row = GetParam();
    row.first(*model);
    row.second(*model);
    EXPECT_EQ(model->isNewTabMenuOpen(), row.newTabMenuOpen);
    EXPECT_EQ(model->paneAgentMenuPaneID().has_value(), row.agentMenuOpen);
}

const auto openNewTabMenu = [](AppModel& model) { model.setNewTabMenuOpen(true); };
const auto openAgentMenu = [](AppModel& model) { model.setPaneAgentMenuPaneID(Uuid::random()); };
const auto closeNewTabMenu = [](AppModel& model) { model.setNewTabMenuOpen(false); };
const auto closeAgentMenu = [](AppModel& model) { model.setPaneAgentMenuPaneID(std::nullopt); };

INSTANTIATE_TEST_SUITE_P(AppModel, MenuExclusion,
                         testing::Values(MenuRow{"NewTabMenuClosesAgentMenu", openAgentMenu, openNewTabMenu, true, false},
                                         MenuRow{"AgentMenuClosesNewTabMenu", openNewTabMenu, openAgentMenu, false, true},
                                         MenuRow{"ClosingNewTabMenuKeepsAgentMenu", openAgentMenu, closeNewTabMenu, false,
                                                 true},
                                         MenuRow{"ClosingAgentMenuKeepsNewTabMenu", openNewTabMenu, closeAgentMenu, true,
                                                 false}),
                         [](const auto& row) { return test::rowName(row); });

struct ToolRow {
    std::string name;
    std::optional<SidebarTool> from;
    std::optional<SidebarTool> to;
    bool gitModelKept;
};

class SidebarToolChoice : public AppModelTest, public testing::WithParamInterface<ToolRow> {};

// Leaving the git tool drops its model; every other choice keeps it. The choice itself goes into
// the saved settings.
TEST_P(SidebarToolChoice, LeavingAToolDropsItsModelAndStoresTheChoice) {
    const ToolRow& row = GetParam();
    model->setActiveSidebarTool(row.from);
    const test::TempDir repository;
    model->setGitSidebar(std::make_unique<GitReviewModel>(repository.path().string()));
    // A theme change marks the save that must also hold the tool.
    model->setActiveSidebarTool(row.to);
    model->setTheme(Theme::named("Nord"));

    EXPECT_EQ(model->gitSidebar() != nullptr, row.gitModelKept);
    EXPECT_EQ(model->settings().activeSidebarTool, row.to);
    const Json saved = savedSettingsOnceThemeIs("Nord");
    if (row.to)
        EXPECT_EQ(saved.value("activeSidebarTool", ""), rawValue(*row.to));
    else
        EXPECT_FALSE(saved.contains("activeSidebarTool"));
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, SidebarToolChoice,
    testing::Values(ToolRow{"GitToFiles", SidebarTool::git, SidebarTool::files, false},
                    ToolRow{"GitToNone", SidebarTool::git, std::nullopt, false},
                    ToolRow{"GitAgain", SidebarTool::git, SidebarTool::git, true},
                    ToolRow{"ChatToFiles", SidebarTool::chat, SidebarTool::files, true},
                    ToolRow{"SearchToGit", SidebarTool::search, SidebarTool::git, true}),
    [](const auto& row) { return test::rowName(row); });

// The deleted folder of a preset gives way to the first listed pane that has a session.
TEST_F(AppModelTest, LaunchDirectoryOfADeletedFolder) {
    test::TempDir live;
    std::filesystem::path deleted;
    {
        test::TempDir gone;
        deleted = gone.path();
    }
    const Uuid noSession = Uuid::random();
    const Uuid withSession = Uuid::random();
    addSession(withSession, live.path().string());
    const auto& sessions = model->terminalSessions();
    EXPECT_EQ(AppModel::effectiveLaunchDirectory(deleted.string(), sessions, {noSession, withSession}),
              live.path().string());
    EXPECT_EQ(AppModel::effectiveLaunchDirectory(deleted.string(), sessions, {noSession}), deleted.string());
    EXPECT_EQ(AppModel::effectiveLaunchDirectory(live.path().string(), sessions, {}), live.path().string());
}

// ---- the language-model variables, as a child started afterwards sees them ----

using Variables = std::map<std::string, std::optional<std::string>>;

struct EnvironmentRow {
    std::string name;
    std::optional<AppSettings> previous;
    AppSettings next;
    Variables before;
    Variables after;
};

AppSettings languageModel(std::string key, std::string promptModel, AIBackend backend = AIBackend::openAI,
                          std::string baseURL = "", std::string localModel = "") {
    AppSettings settings;
    settings.openAIAPIKey = std::move(key);
    settings.openAIPromptModel = std::move(promptModel);
    settings.aiBackend = backend;
    settings.openAIBaseURL = std::move(baseURL);
    settings.localAIModel = std::move(localModel);
    return settings;
}

Variables childEnvironment() {
    ProcessRunner::Request request;
    request.executable = "/usr/bin/env";
    request.directory = "/";
    request.environment = ProcessEnvironment::current();
    const auto result = ProcessRunner::runBlocking(request);
    EXPECT_TRUE(result.succeeded()) << result.standardError;
    Variables seen{{"OPENAI_API_KEY", std::nullopt}, {"OPENAI_MODEL", std::nullopt}, {"OPENAI_BASE_URL", std::nullopt}};
    std::istringstream lines(result.standardOutput);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos && seen.contains(line.substr(0, equals)))
            seen[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return seen;
}

class LanguageModelEnvironment : public testing::TestWithParam<EnvironmentRow> {};

TEST_P(LanguageModelEnvironment, ChildrenSeeTheMirroredSettings) {
    const EnvironmentRow& row = GetParam();
    for (const char* name : {"OPENAI_API_KEY", "OPENAI_MODEL", "OPENAI_BASE_URL"}) {
        const auto given = row.before.find(name);
        if (given != row.before.end() && given->second)
            ::setenv(name, given->second->c_str(), 1);
        else
            ::unsetenv(name);
    }
    AppModel::applyOpenAIEnvironment(row.next, row.previous);
    Variables expected{{"OPENAI_API_KEY", std::nullopt}, {"OPENAI_MODEL", std::nullopt}, {"OPENAI_BASE_URL", std::nullopt}};
    for (const auto& [name, value] : row.after)
        expected[name] = value;
    EXPECT_EQ(childEnvironment(), expected);
}

const std::string localURL = "http://127.0.0.1:8080/v1";

INSTANTIATE_TEST_SUITE_P(
    AppModel, LanguageModelEnvironment,
    testing::Values(
        EnvironmentRow{"StartSetsTrimmedValues", std::nullopt, languageModel(" sk-new\t", "gpt-x "), {},
                       {{"OPENAI_API_KEY", "sk-new"}, {"OPENAI_MODEL", "gpt-x"}}},
        EnvironmentRow{"StartWithEmptyValuesUnsetsNothing", std::nullopt, languageModel("", ""),
                       {{"OPENAI_API_KEY", "sk-user"}, {"OPENAI_BASE_URL", "http://proxy"}},
                       {{"OPENAI_API_KEY", "sk-user"}, {"OPENAI_BASE_URL", "http://proxy"}}},
        EnvironmentRow{"ClearedKeyUnsetsWhatTheAppSet", languageModel("sk-old", "m"), languageModel("   ", "m"),
                       {{"OPENAI_API_KEY", "sk-old"}, {"OPENAI_MODEL", "m"}}, {{"OPENAI_MODEL", "m"}}},
        EnvironmentRow{"ClearedKeyKeepsTheUsersExport", languageModel(" sk-old ", "m"), languageModel("", "m"),
                       {{"OPENAI_API_KEY", "sk-user"}, {"OPENAI_MODEL", "m"}},
                       {{"OPENAI_API_KEY", "sk-user"}, {"OPENAI_MODEL", "m"}}},
        EnvironmentRow{"NewKeyReplacesTheUsersExport", languageModel("sk-old", "m"), languageModel("sk-new", "m"),
                       {{"OPENAI_API_KEY", "sk-user"}}, {{"OPENAI_API_KEY", "sk-new"}, {"OPENAI_MODEL", "m"}}},
        EnvironmentRow{"LocalToOpenAIUnsetsTheBaseURL",
                       languageModel("", "gpt-5", AIBackend::local, " " + localURL + " ", "llama"),
                       languageModel("", " gpt-5 ", AIBackend::openAI, localURL, "llama"),
                       {{"OPENAI_BASE_URL", localURL}, {"OPENAI_MODEL", "llama"}}, {{"OPENAI_MODEL", "gpt-5"}}},
        EnvironmentRow{"LocalToOpenAIKeepsAnotherBaseURL",
                       languageModel("", "gpt-5", AIBackend::local, localURL, "llama"),
                       languageModel("", "gpt-5", AIBackend::openAI, localURL, "llama"),
                       {{"OPENAI_BASE_URL", "http://proxy"}}, {{"OPENAI_BASE_URL", "http://proxy"}, {"OPENAI_MODEL", "gpt-5"}}},
        EnvironmentRow{"OpenAIToLocalSetsModelAndURL", languageModel("", "gpt-5"),
                       languageModel("", "gpt-5", AIBackend::local, localURL, "qwen"), {{"OPENAI_MODEL", "gpt-5"}},
                       {{"OPENAI_MODEL", "qwen"}, {"OPENAI_BASE_URL", localURL}}}),
    [](const auto& row) { return test::rowName(row); });

// A settings write that changes the key reaches the environment through the setter.
TEST_F(AppModelTest, SettingsWriteMirrorsAChangedKey) {
    ::unsetenv("OPENAI_API_KEY");
    AppSettings settings = model->settings();
    settings.openAIAPIKey = "sk-from-settings";
    model->setSettings(settings);
    EXPECT_EQ(childEnvironment().at("OPENAI_API_KEY"), "sk-from-settings");
}

} // namespace
} // namespace kelvra
