// The login a pane's header names, and "Make default" of a sign-in notice, over the real accounts
// model in the test's private home.
#include "TerminalPaneFixture.h"

#include "Workspaces/RowName.h"

#include <QCoro/QCoroTask>

namespace kelvra {
namespace {

struct LabelRow {
    std::string name;
    bool recorded;
    bool pinnedToWork;  // else the system login
    bool keepAnother;   // a second account of the kind stays
    bool removeWork;
    std::optional<std::string> expected;
};

class PaneAccountLabel : public test::TerminalPaneTest, public testing::WithParamInterface<LabelRow> {};

TEST_P(PaneAccountLabel, NamesThePinnedLoginWhileTheKindHasAccounts) {
    const LabelRow& row = GetParam();
    const AgentAccount work = model->agentAccounts().addAccount(AgentAccountKind::claude, "Work");
    if (row.keepAnother)
        model->agentAccounts().addAccount(AgentAccountKind::claude, "Home");
    const Uuid pane = Uuid::random();
    if (row.recorded)
        model->paneAgentAccounts()[pane] = {AgentAccountKind::claude, row.pinnedToWork
                                                                          ? AgentAccountSelection::account(work.id)
                                                                          : AgentAccountSelection::system()};
    if (row.removeWork)
        QCoro::waitFor(model->agentAccounts().remove(work.id));
    EXPECT_EQ(model->paneAgentAccountLabel(pane), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Panes, PaneAccountLabel,
    testing::Values(LabelRow{"NothingRecorded", false, true, false, false, std::nullopt},
                    LabelRow{"StoredAccount", true, true, false, false, "Work"},
                    LabelRow{"SystemLogin", true, false, false, false, "System account"},
                    LabelRow{"RemovedWhileAnotherRemains", true, true, true, true, "Removed account"},
                    LabelRow{"RemovedTheLastOfItsKind", true, true, false, true, std::nullopt},
                    LabelRow{"SystemLoginOfAKindWithoutAccounts", true, false, false, true, std::nullopt}),
    [](const auto& row) { return test::rowName(row); });

class MakeDefault : public test::TerminalPaneTest {};

TEST_F(MakeDefault, SignedInAccountBecomesTheDefaultOfNewPanes) {
    const AgentAccount work = model->agentAccounts().addAccount(AgentAccountKind::codex, "Work");
    model->makeAccountDefault(work);
    EXPECT_EQ(model->agentAccounts().defaultSelection(AgentAccountKind::codex), AgentAccountSelection::account(work.id));
    const Uuid pane = openPane();
    EXPECT_EQ(model->paneAccountSpawns().at(pane).defaultsAtSpawn.at(AgentAccountKind::codex),
              AgentAccountSelection::account(work.id));
}

TEST_F(MakeDefault, AnAccountRemovedSinceItsNoticeChangesNothing) {
    const AgentAccount work = model->agentAccounts().addAccount(AgentAccountKind::claude, "Work");
    QCoro::waitFor(model->agentAccounts().remove(work.id));
    model->makeAccountDefault(work);
    EXPECT_EQ(model->agentAccounts().defaultSelection(AgentAccountKind::claude), AgentAccountSelection::system());
}

} // namespace
} // namespace kelvra
