// A pane working in a git repository shows the repository's branch beside its command line, and a
// branch made and committed to in the pane shows there once the command ends. (The application has
// no source-control panel yet, so the sidebar shows no branch or status.)

#include <gtest/gtest.h>

#include "AgentJourneySupport.h"

#include <QProcess>

namespace kelvra::e2e {
namespace {

namespace fs = std::filesystem;

void git(const fs::path& repository, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(repository.string()));
    process.start(QStringLiteral("git"), arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

QString gitOutput(const fs::path& repository, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(repository.string()));
    process.start(QStringLiteral("git"), arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The branch chip at the trailing end of the focused pane's command line, read close up.
bool showsBranch(const E2eSession& session, const QString& branch) {
    return E2eSession::waitUntil([&] {
        const auto frame = panes::focusedPaneFrame(session.windowImage());
        if (!frame)
            return false;
        // The chip sits on the command line's last rows, at or just past the frame's found edge.
        const QRect chip(frame->right() - 260, frame->bottom() - 56, 254, 72);
        return session.findText(branch, chip).has_value();
    });
}

TEST(GitJourney, ThePaneFollowsTheRepositorysBranch) {
    QString whyNot;
    const auto session = sessionWithScriptedAgent(&whyNot);
    if (!session)
        GTEST_SKIP() << whyNot.toStdString();
    const fs::path repository = session->scratch() / "project";
    fs::create_directories(repository);
    git(repository, {"init", "-q", "-b", "baseline"});
    git(repository, {"-c", "user.name=E2E", "-c", "user.email=e2e@example.invalid", "commit", "-q", "--allow-empty", "-m", "start"});
    session->launch();
    ASSERT_TRUE(session->waitForWindow()) << session->output().toStdString();
    ASSERT_TRUE(closeSetupWizard(*session));
    ASSERT_TRUE(openPlainTerminal(*session));

    // A pane with command blocks beside the plain terminal (an agent started and left at once).
    ASSERT_TRUE(openPaneAgentMenu(*session));
    ASSERT_TRUE(launchAgentFromMenu(*session));
    session->typeLine(QStringLiteral("/exit"));
    ASSERT_TRUE(E2eSession::waitUntil([&] { return agentRuns(session->home()).back().first("exit").has_value(); }));

    session->typeLine(QStringLiteral("cd ") + QString::fromStdString(repository.string()) + QStringLiteral(" && git status --short"));
    EXPECT_TRUE(showsBranch(*session, QStringLiteral("baseline"))) << "the pane in the repository shows no branch";
    session->checkpoint("on-baseline");

    // The branch is named through a variable so that only the branch chip spells it out.
    session->typeLine(QStringLiteral("b=topic; git switch -q -c $b-branch && echo change > file.txt && git add file.txt && "
                                     "git -c user.name=E2E -c user.email=e2e@example.invalid commit -q -m change"));
    ASSERT_TRUE(E2eSession::waitUntil([&] { return gitOutput(repository, {"log", "-1", "--format=%s"}) == "change"; }))
        << "the commit made in the pane never happened";
    session->typeLine(QStringLiteral("git log --oneline | wc -l"));
    EXPECT_TRUE(showsBranch(*session, QStringLiteral("topic-branch"))) << "the pane does not show the new branch";
    session->checkpoint("on-topic");
}

} // namespace
} // namespace kelvra::e2e
