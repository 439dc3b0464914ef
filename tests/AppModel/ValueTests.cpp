// The values the application model hands out: prompt targets and seeds, modals, pages and close
// requests, their equality and identity.
#include "AppModel/AppModal.h"
#include "AppModel/AppPage.h"
#include "AppModel/PaneCloseRequest.h"
#include "AppModel/PromptTargetGroup.h"
#include "AppModel/ReviewPromptTargetResolution.h"
#include "AppModel/ToastAction.h"

#include "Workspaces/RowName.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelvra {
namespace {

const Uuid paneA = *Uuid::parse("0F6C3E2A-5B7D-4C1E-9A8B-1D2E3F405162");
const Uuid paneB = *Uuid::parse("7A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");

GitHubIssueDrag::Payload issue42() {
    return {42, "Crash on start", "Steps…", "OPEN", std::nullopt, "https://github.com/acme/widgets/issues/42", "ada",
            {"bug"}, {"bob"}, std::nullopt, "acme/widgets", "github.com", "High"};
}

struct EqualityRow {
    std::string name;
    std::function<bool()> equal;
    bool expected;
};

class ValueEquality : public testing::TestWithParam<EqualityRow> {};

TEST_P(ValueEquality, ComparesEveryFieldAndNothingElse) {
    EXPECT_EQ(GetParam().equal(), GetParam().expected);
}

PromptTargetChoice choice(const Uuid& pane, std::string title, std::optional<CLIAgent> agent) {
    return {pane, std::move(title), agent};
}

PromptTargetGroup group(std::vector<PromptTargetChoice> targets) {
    return {paneA, "api", true, std::move(targets)};
}

PromptImproverSeed seed(std::optional<std::string> systemPrompt, std::optional<GitHubIssueDrag::Payload> issue) {
    return {"Work on #42", std::move(systemPrompt), "GitHub", std::move(issue)};
}

RecycleDraft draft(bool distilled) {
    return {CLIAgent::claude, "/clear", "# Briefing", distilled};
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, ValueEquality,
    testing::Values(
        EqualityRow{"ChoiceSamePaneOtherTitle",
                    [] { return choice(paneA, "api", std::nullopt) == choice(paneA, "web", std::nullopt); }, false},
        EqualityRow{"ChoiceSamePaneOtherAgent",
                    [] { return choice(paneA, "api", CLIAgent::claude) == choice(paneA, "api", CLIAgent::codex); }, false},
        EqualityRow{"ChoiceAllFieldsAlike",
                    [] { return choice(paneA, "api", CLIAgent::codex) == choice(paneA, "api", CLIAgent::codex); }, true},
        EqualityRow{"GroupTargetsInAnotherOrder",
                    [] {
                        const auto a = choice(paneA, "a", std::nullopt);
                        const auto b = choice(paneB, "b", std::nullopt);
                        return group({a, b}) == group({b, a});
                    },
                    false},
        EqualityRow{"GroupSameTargets",
                    [] { return group({choice(paneA, "a", std::nullopt)}) == group({choice(paneA, "a", std::nullopt)}); },
                    true},
        EqualityRow{"SeedEmptyAgainstAbsentSystemPrompt",
                    [] { return seed("", std::nullopt) == seed(std::nullopt, std::nullopt); }, false},
        EqualityRow{"SeedWithAndWithoutIssue", [] { return seed(std::nullopt, issue42()) == seed(std::nullopt, std::nullopt); },
                    false},
        EqualityRow{"SeedAllFieldsAlike", [] { return seed("Be brief", issue42()) == seed("Be brief", issue42()); }, true},
        EqualityRow{"DraftsDifferingOnlyInDistilled", [] { return draft(true) == draft(false); }, false},
        EqualityRow{"ToastActionsWithOtherHandlersAndEmphasis",
                    [] {
                        int ran = 0;
                        return ToastAction{"Undo", true, [&] { ++ran; }} == ToastAction{"Undo", false, {}};
                    },
                    true},
        EqualityRow{"ToastActionsWithOtherLabels",
                    [] { return ToastAction{"Undo", false, {}} == ToastAction{"Redo", false, {}}; }, false},
        EqualityRow{"CloseRequestsForOnePane",
                    [] {
                        const auto request = [] {
                            return PaneCloseRequest{Uuid::random(), PaneCloseRequest::Pane{paneA}, "api", "globe", 1, {},
                                                    false};
                        };
                        return request() == request();
                    },
                    false},
        EqualityRow{"CloseTargetsByCaseAndPayload",
                    [] {
                        return PaneCloseRequest::Target(PaneCloseRequest::PaneTab{paneA, paneB}) ==
                               PaneCloseRequest::Target(PaneCloseRequest::PaneTab{paneA, paneB});
                    },
                    true}),
    [](const auto& row) { return test::rowName(row); });

// A choice is identified by its pane, so a list keeps the row while the title or agent changes.
TEST(PromptTargetChoice, IdentityIsThePane) {
    EXPECT_EQ(choice(paneA, "api", std::nullopt).id(), choice(paneA, "web", CLIAgent::claude).id());
}

// Choosing never carries a terminal pane without an agent.
TEST(ReviewPromptTargetResolution, ChooseKeepsOnlyAgentPanesInOrder) {
    const auto resolution = ReviewPromptTargetResolution::choose(
        {{paneA, "api · Claude Code", true}, {Uuid::random(), "api · zsh", false}, {paneB, "api · Codex", true}});
    ASSERT_TRUE(resolution.asChoose());
    ASSERT_EQ(resolution.asChoose()->targets.size(), 2u);
    EXPECT_EQ(resolution.asChoose()->targets[0].paneID, paneA);
    EXPECT_EQ(resolution.asChoose()->targets[1].paneID, paneB);
    EXPECT_TRUE(ReviewPromptTargetResolution::none().isNone());
}

struct ModalRow {
    std::string name;
    AppModal modal;
    std::string id;
};

class ModalIdentity : public testing::TestWithParam<ModalRow> {};

// The sheet changes only when the id does: one id per case, except a recycle review's per pane.
TEST_P(ModalIdentity, IdNamesTheCase) {
    EXPECT_EQ(GetParam().modal.id(), GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, ModalIdentity,
    testing::Values(ModalRow{"NewWorktree", AppModal::NewWorktree{paneA, "/srv/app"}, "newWorktree"},
                    ModalRow{"CreateWorktree", AppModal::CreateWorktree{paneA, "/srv/app", "main"}, "createWorktree"},
                    ModalRow{"PromptImproverOfA", AppModal::PromptImprover{paneA, std::nullopt}, "promptImprover"},
                    ModalRow{"PromptImproverOfB", AppModal::PromptImprover{paneB, seed(std::nullopt, issue42())},
                             "promptImprover"},
                    ModalRow{"RecycleReviewOfA", AppModal::RecycleReview{paneA, draft(true)},
                             "recycleReview-0F6C3E2A-5B7D-4C1E-9A8B-1D2E3F405162"},
                    ModalRow{"RecycleReviewOfB", AppModal::RecycleReview{paneB, draft(true)},
                             "recycleReview-7A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9"},
                    ModalRow{"PresetWizard", AppModal::PresetWizard{}, "presetWizard"},
                    ModalRow{"SetupWizard", AppModal::SetupWizard{}, "setupWizard"},
                    ModalRow{"ThemeChooser", AppModal::ThemeChooser{}, "themeChooser"},
                    ModalRow{"WhatsNew", AppModal::WhatsNew{}, "whatsNew"}),
    [](const auto& row) { return test::rowName(row); });

TEST(AppPage, RawValuesTitlesAndTints) {
    std::vector<std::string> raw;
    for (AppPage page : allAppPages()) {
        raw.emplace_back(rawValue(page));
        EXPECT_EQ(appPageFromRawValue(rawValue(page)), page);
    }
    EXPECT_EQ(raw, (std::vector<std::string>{"dashboard", "claudeChat", "routines", "missionControl", "plugins",
                                             "skills"}));
    EXPECT_EQ(appPageFromRawValue("Dashboard"), std::nullopt);
    EXPECT_EQ(subtitle(AppPage::plugins), "Extend Kelvra \u2014 coming soon");
    EXPECT_EQ(title(AppPage::missionControl), "Mission Control");
    for (const Theme& theme : {Theme::named("Dark"), Theme::named("Nord")}) {
        EXPECT_EQ(tint(AppPage::claudeChat, theme), Color::fromRgb(0xD97757));
        EXPECT_EQ(tint(AppPage::dashboard, theme), theme.accent);
        EXPECT_EQ(tint(AppPage::routines, theme), theme.ansiNormal[5]);
        EXPECT_EQ(tint(AppPage::missionControl, theme), theme.ansiNormal[2]);
        EXPECT_EQ(tint(AppPage::plugins, theme), theme.ansiNormal[4]);
        EXPECT_EQ(tint(AppPage::skills, theme), theme.ansiNormal[6]);
    }
}

TEST(PaneCloseRequest, IconByKindAndTerminalForAMissingLeaf) {
    EXPECT_EQ(PaneCloseRequest::iconFor(std::nullopt), "terminal.fill");
    EXPECT_EQ(PaneCloseRequest::iconFor(PaneKind::browser), "globe");
    EXPECT_EQ(PaneCloseRequest::iconFor(PaneKind::swarm), "point.3.connected.trianglepath.dotted");
    EXPECT_EQ(PaneCloseRequest::iconFor(PaneKind::claudeChat), "bubble.left.and.text.bubble.right");
}

} // namespace
} // namespace kelvra
