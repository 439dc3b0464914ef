#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <nlohmann/json.hpp>

#include "AI/PromptImprover.h"
#include "PaneActions/PaneActionHooks.h"
#include "PaneActions/PromptImproverSheet.h"
#include "PaneActionsFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtWait.h"

namespace kelvra {
namespace {

using test::LoopbackHttpServer;
using test::chatReply;
using Json = nlohmann::json;

class ImproverSheet : public test::PaneActionsTest {
protected:
    ImproverSheet() {
        m_claude = Uuid::random();
        m_codex = Uuid::random();
        m_plain = Uuid::random();
        addSessionPanes({m_claude, m_codex, m_plain}, workFolder().string());
        addTracker(m_claude).commandSubmitted("claude");
        addTracker(m_codex).commandSubmitted("codex");
    }
    ~ImproverSheet() override { PaneActionHooks::shared() = {}; }

    void configure() {
        AppSettings settings = model->settings();
        settings.aiBackend = AIBackend::local;
        settings.openAIBaseURL = m_server.baseURL() + "/v1";
        model->setSettings(settings);
    }
    // The sheet as the main window shows it: the modal set, then the sheet made and shown.
    std::unique_ptr<PromptImproverSheet> open(const Uuid& pane, std::optional<PromptImproverSeed> seed = std::nullopt) {
        model->setActiveModal(AppModal::PromptImprover{pane, seed});
        auto sheet = std::make_unique<PromptImproverSheet>(*model, pane, std::move(seed));
        sheet->show();
        return sheet;
    }
    bool waitIdle(const PromptImproverSheet& sheet) {
        return test::waitUntil([&] { return !sheet.improving(); });
    }
    static PromptImproverSeed seedFrom(const std::string& label, std::optional<std::string> systemPrompt = std::nullopt) {
        PromptImproverSeed seed{"Fix #12: the sidebar forgets its width", std::move(systemPrompt), label, std::nullopt};
        if (label == "GitHub")
            seed.githubIssue = GitHubIssueDrag::Payload{.number = 12, .title = "Sidebar width"};
        return seed;
    }

    Uuid m_claude, m_codex, m_plain;
    LoopbackHttpServer m_server;
};

// What the sheet shows in one of its states.
struct StateView {
    std::string improveLabel;
    bool canImprove;
    bool hasResult;
    bool canInsert;
    PromptImproverSheet::DefaultAction returnKey;
    bool operator==(const StateView&) const = default;
};

void PrintTo(const StateView& view, std::ostream* out) {
    *out << view.improveLabel << (view.canImprove ? " enabled" : " disabled") << (view.hasResult ? ", result" : "")
         << (view.canInsert ? ", insert" : "") << (view.returnKey == PromptImproverSheet::DefaultAction::insert ? ", return inserts" : "");
}

StateView viewOf(const PromptImproverSheet& sheet) {
    return {sheet.improveLabel(), sheet.canImprove(), sheet.hasResult(), sheet.canInsert(), sheet.defaultAction()};
}

TEST_F(ImproverSheet, WalksThroughItsFourStates) {
    using Return = PromptImproverSheet::DefaultAction;
    configure();
    m_server.enqueue(LoopbackHttpServer::Response::json(chatReply("\n  Fix the sidebar width.  \n")));
    m_server.enqueue(LoopbackHttpServer::Response::never());
    auto sheet = open(m_claude);
    EXPECT_EQ(sheet->requestComment(), "rough idea \u2014 goal, files, constraints");
    EXPECT_EQ(viewOf(*sheet), (StateView{"Improve", false, false, false, Return::improve})) << "empty request";
    sheet->setRequest(" \n\t ");
    EXPECT_FALSE(sheet->canImprove()) << "blank request";
    sheet->setRequest("\n  sidebar width  \n");
    EXPECT_EQ(viewOf(*sheet), (StateView{"Improve", true, false, false, Return::improve})) << "idle";

    sheet->performDefaultAction();
    EXPECT_EQ(viewOf(*sheet), (StateView{"Improving\u2026", false, false, false, Return::improve})) << "improving";
    ASSERT_TRUE(waitIdle(*sheet));
    EXPECT_EQ(viewOf(*sheet), (StateView{"Improve again", true, true, true, Return::insert})) << "result";
    EXPECT_EQ(sheet->improvedText(), "Fix the sidebar width.");
    EXPECT_EQ(sheet->resultComment(), "editable \u2014 tweak before inserting");
    EXPECT_EQ(sheet->insertLabel(), "Insert into Claude Code");

    sheet->improve();
    EXPECT_EQ(viewOf(*sheet), (StateView{"Improving\u2026", false, true, false, Return::insert})) << "improving again";
    EXPECT_EQ(sheet->improvedText(), "Fix the sidebar width.") << "the previous rewrite stays shown";
    sheet->improve();
    ASSERT_TRUE(test::waitUntil([&] { return m_server.requests().size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_server.requests().size(), 2u) << "one request at a time";
}

TEST_F(ImproverSheet, SendsTheInstructionsAndBriefingOrTheSeedsOwnPromptUnchanged) {
    configure();
    m_server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response::json(chatReply("done")); });
    auto sheet = open(m_claude);
    sheet->setRequest("\n  make it remember  \n");
    sheet->improve();
    ASSERT_TRUE(waitIdle(*sheet));
    ASSERT_EQ(m_server.requests().size(), 1u);
    EXPECT_EQ(m_server.requests()[0].path, "/v1/chat/completions");
    EXPECT_EQ(m_server.requests()[0].json()["messages"],
              Json::array({{{"role", "system"},
                            {"content", PromptImprover::instructions() + PromptImprover::agentBriefing(CLIAgent::claude)}},
                           {{"role", "user"},
                            {"content", "Target agent: Claude Code\nWorking directory: " + workFolder().string() +
                                            "\n\nTask description to rewrite:\nmake it remember"}}}));

    for (const std::string& own : {std::string("Write a brief from the issue."), std::string()}) {
        sheet = open(m_plain, seedFrom("Linear", own));
        ASSERT_TRUE(sheet->improving()) << "a seeded, configured sheet starts by itself";
        ASSERT_TRUE(waitIdle(*sheet));
        EXPECT_EQ(m_server.requests().back().json()["messages"][0]["content"], own);
    }
}

TEST_F(ImproverSheet, ASeededSheetWithoutConfigurationOnlyFillsTheRequest) {
    for (const AIBackend backend : {AIBackend::local, AIBackend::openAI}) {
        AppSettings settings = model->settings();
        settings.aiBackend = backend;
        model->setSettings(settings);
        auto sheet = open(m_claude, seedFrom("GitHub"));
        EXPECT_EQ(sheet->request(), "Fix #12: the sidebar forgets its width");
        EXPECT_EQ(sheet->requestComment(), "brief from GitHub \u2014 edit freely");
        EXPECT_FALSE(sheet->improving());
        EXPECT_FALSE(sheet->canImprove());
        EXPECT_EQ(sheet->warning(), backend == AIBackend::local
                                        ? "No local endpoint \u2014 set the server URL in Settings \u2192 Agents"
                                        : "No OpenAI connection \u2014 add your key in Settings \u2192 Agents");
    }
    EXPECT_TRUE(m_server.requests().empty());

    // The banner's button leaves the sheet for the agents' settings.
    auto sheet = open(m_claude);
    sheet->openSettings();
    EXPECT_FALSE(model->activeModal());
    EXPECT_EQ(model->settingsCategory(), SettingsCategory::agents);
}

TEST_F(ImproverSheet, AFailureKeepsTheEditedRewriteAndShowsTheProvidersText) {
    configure();
    m_server.enqueue(LoopbackHttpServer::Response::json(chatReply("first")));
    m_server.enqueue(LoopbackHttpServer::Response::json(chatReply("   ")));
    auto sheet = open(m_claude);
    sheet->setRequest("task");
    sheet->improve();
    ASSERT_TRUE(waitIdle(*sheet));
    sheet->setImprovedText("first, edited");

    sheet->improve();
    EXPECT_EQ(sheet->error(), std::nullopt) << "cleared when a request starts";
    ASSERT_TRUE(waitIdle(*sheet));
    EXPECT_EQ(sheet->error(), "Empty model response");
    EXPECT_EQ(sheet->improvedText(), "first, edited");
    EXPECT_TRUE(sheet->canInsert());

    // Without any provider by the time the request runs: the not-configured text.
    AppSettings settings = model->settings();
    settings.openAIBaseURL = "";
    model->setSettings(settings);
    sheet->setRequest("task");
    sheet->improve();
    ASSERT_TRUE(waitIdle(*sheet));
    EXPECT_EQ(sheet->error(),
              "No local AI provider configured. Set OPENAI_API_KEY or ANTHROPIC_API_KEY (or a *_BASE_URL for a local "
              "server) in your environment or ~/.kelvra-ide/.env.local.");
    EXPECT_EQ(sheet->improvedText(), "first, edited");
}

TEST_F(ImproverSheet, RetargetingNamesBothAgentsAndInsertsIntoTheNewPane) {
    configure();
    m_server.enqueue(LoopbackHttpServer::Response::json(chatReply("  rewrite \n")));
    auto sheet = open(m_claude);
    sheet->setRequest("task");
    sheet->improve();
    ASSERT_TRUE(waitIdle(*sheet));

    sheet->setTargetPaneID(m_codex);
    EXPECT_EQ(sheet->resultComment(), "tailored for Claude Code \u2014 Improve again to retarget Codex");
    EXPECT_EQ(sheet->insertLabel(), "Insert into Codex");
    sheet->setTargetPaneID(m_plain);
    EXPECT_EQ(sheet->resultComment(), "tailored for Claude Code \u2014 Improve again to retarget a plain terminal");
    EXPECT_EQ(sheet->insertLabel(), "Insert into terminal");
    EXPECT_EQ(sheet->chipText(), "Terminal");

    sheet->setImprovedText("  edited rewrite \n");
    sheet->copy();
    EXPECT_EQ(clipboard(), "  edited rewrite \n") << "copied as shown";
    EXPECT_TRUE(model->activeModal()) << "Copy keeps the sheet";

    bool injectedBeforeClosing = false;
    QObject::connect(model.get(), &AppModel::activeModalChanged, [&] {
        injectedBeforeClosing = model->pendingInputInjection().has_value();
    });
    sheet->performDefaultAction();
    EXPECT_FALSE(model->activeModal());
    EXPECT_FALSE(injectedBeforeClosing) << "the sheet closes first";
    EXPECT_EQ(model->pendingInputInjection(), (std::pair{m_plain, std::string("edited rewrite")}));
}

TEST_F(ImproverSheet, InsertNotesAGitHubIssueOnlyForGitHubSeedsThatArrive) {
    configure();
    std::vector<std::pair<std::int64_t, Uuid>> noted;
    PaneActionHooks::shared().noteGitHubIssueStaged = [&](const GitHubIssueDrag::Payload& issue, const Uuid& pane,
                                                          bool toast) {
        EXPECT_TRUE(toast);
        noted.emplace_back(issue.number, pane);
    };
    m_server.setHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response::json(chatReply("brief")); });

    for (const std::string& label : {"GitHub pull request", "Linear", "Quennmark Time", "GitHub"}) {
        auto sheet = open(m_codex, seedFrom(label));
        ASSERT_TRUE(waitIdle(*sheet));
        sheet->insert();
    }
    EXPECT_EQ(noted, (std::vector<std::pair<std::int64_t, Uuid>>{{12, m_codex}}));

    // A pane whose session outlives its place in the workspaces: the insertion finds no pane,
    // says so, and nothing is noted.
    const Uuid loose = Uuid::random();
    addSession(loose, workFolder().string());
    auto sheet = open(loose, seedFrom("GitHub"));
    ASSERT_TRUE(waitIdle(*sheet));
    ASSERT_TRUE(sheet->canInsert());
    sheet->insert();
    EXPECT_FALSE(model->activeModal());
    ASSERT_NE(toastWithText("Target pane is gone"), nullptr);
    EXPECT_EQ(noted.size(), 1u);
}

TEST_F(ImproverSheet, TargetGroupsAreTheTargetsWorkspaceElseTheActiveOnes) {
    const Uuid other = Uuid::random();
    addSessionPanes({other}, workFolder().string());
    model->setActiveTabIndex(0);
    auto sheet = std::make_unique<PromptImproverSheet>(*model, other, std::nullopt);
    ASSERT_EQ(sheet->targetGroups().size(), 1u);
    EXPECT_EQ(sheet->targetGroups()[0].targets.front().paneID, other);
    EXPECT_FALSE(sheet->targetGroups()[0].isActiveWorkspace);
    EXPECT_EQ(sheet->targetWorkspaceTitle(), sheet->targetGroups()[0].title);
    EXPECT_EQ(sheet->targetSubtitle(),
              sheet->targetGroups()[0].title + " \u00B7 " + DataPaths::abbreviatingHome(workFolder().string()));

    sheet->setTargetPaneID(Uuid::random());
    ASSERT_EQ(sheet->targetGroups().size(), 1u);
    EXPECT_TRUE(sheet->targetGroups()[0].isActiveWorkspace);
    EXPECT_EQ(sheet->targetSubtitle(), std::nullopt);
    EXPECT_EQ(sheet->chipText(), "Pane closed");
    EXPECT_EQ(sheet->pickerTooltip(),
              "Choose where the improved prompt inserts \u2014 no agent in the current target, so the rewrite is "
              "tailored generically");
}

struct MenuTitleRow {
    std::string name;
    std::string title;
    std::optional<CLIAgent> agent;
    std::string expected;
};

class ImproverMenuTitle : public testing::TestWithParam<MenuTitleRow> {};

TEST_P(ImproverMenuTitle, ShortensLongTitlesAndNamesADifferentAgent) {
    EXPECT_EQ(PromptImproverSheet::menuTitle({Uuid::random(), GetParam().title, GetParam().agent}), GetParam().expected);
}

const std::string k44 = "abcdefghij\u00E9bcdefghijabcdefghijabcdefghijabcd"; // 44 characters, one of two bytes
const std::string k50 = k44 + "efghij";

INSTANTIATE_TEST_SUITE_P(
    Rows, ImproverMenuTitle,
    testing::Values(MenuTitleRow{"FortyFourWhole", k44, std::nullopt, k44},
                    MenuTitleRow{"FiftyCut", k50, std::nullopt, k44.substr(0, k44.size() - 2) + "\u2026"},
                    MenuTitleRow{"FiftyCutWithAgent", k50, CLIAgent::codex,
                                 "Codex \u2014 " + k44.substr(0, k44.size() - 2) + "\u2026"},
                    MenuTitleRow{"AgentNamedLikeTheTitle", "Claude Code", CLIAgent::claude, "Claude Code"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ImproverSheet, AReplyAfterTheSheetClosedIsDropped) {
    configure();
    m_server.enqueue(LoopbackHttpServer::Response::json(chatReply("late")));
    auto sheet = open(m_claude);
    sheet->setRequest("task");
    sheet->improve();
    sheet->close();
    sheet.reset();
    ASSERT_TRUE(test::waitUntil([&] { return m_server.requests().size() == 1; }));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(model->activeModal());
    EXPECT_EQ(model->pendingInputInjection(), std::nullopt);
}

} // namespace
} // namespace kelvra
