#include "PaneActions/PaneOptionsMenu.h"

#include <filesystem>
#include <system_error>

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include "AI/HandoffGenerator.h"
#include "AI/LocalAIProvider.h"
#include "AppModel/AppModel.h"
#include "Terminal/GitInfo.h"
#include "Terminal/SystemClipboard.h"
#include "core/DataPaths.h"

namespace kelvra {

namespace {

PaneOptionsEntry action(std::string title, std::string icon, std::function<void()> trigger) {
    return {PaneOptionsEntry::Kind::action, std::move(title), std::move(icon), {}, std::move(trigger)};
}

PaneOptionsEntry submenu(std::string title, std::string icon, std::vector<PaneOptionsEntry> children) {
    return {PaneOptionsEntry::Kind::submenu, std::move(title), std::move(icon), std::move(children), {}};
}

QCoro::Task<std::optional<std::string>> repositoryRoot(std::string directory) {
    co_return co_await QtConcurrent::run([directory = std::move(directory)] { return GitInfo::repositoryRoot(directory); });
}

} // namespace

std::vector<PaneOptionsEntry> PaneOptionsMenu::entries(std::function<void()> startRename) const {
    // Entries hold copies of the model's address and the pane, never of this object, which the
    // button drops once the menu is built.
    AppModel* app = &m_app;
    const Uuid pane = m_pane;
    const auto with = [app, pane](auto member) { return [app, pane, member] { (PaneOptionsMenu(*app, pane).*member)(); }; };

    std::vector<PaneOptionsEntry> list;
    list.push_back(PaneOptionsEntry::header("Terminal \u2014 " + shortCWD()));
    list.push_back(action("Rename pane...", "pencil", std::move(startRename)));
    if (m_app.crew().canMakeOrchestrator(pane))
        list.push_back(action("Make orchestrator", "crown", [app, pane] { app->crew().makeOrchestrator(pane); }));
    list.push_back(PaneOptionsEntry::divider());

    std::vector<PaneOptionsEntry> targets;
    for (HandoffTarget target : allHandoffTargets)
        targets.push_back(action(std::string(displayName(target)), {},
                                 [app, pane, target] { PaneOptionsMenu(*app, pane).generateHandoff(target); }));
    list.push_back(submenu("Generate handoff", "arrow.left.arrow.right", std::move(targets)));
    list.push_back(action("Restore context from memory", "brain", [app, pane] { app->memory().restoreContext(pane); }));
    list.push_back(
        action("Recycle context (distill + clear)", "arrow.3.trianglepath", [app, pane] { app->memory().recycleContext(pane); }));
    list.push_back(action("Create Git worktree...", "arrow.triangle.branch", with(&PaneOptionsMenu::createWorktree)));
    list.push_back(action("Open Git panel", "sidebar.left", with(&PaneOptionsMenu::openGitPanel)));
    list.push_back(PaneOptionsEntry::divider());

    list.push_back(action("Copy current path", "doc.on.doc", with(&PaneOptionsMenu::copyPath)));
    std::vector<PaneOptionsEntry> counts;
    for (std::int64_t count : kLineCounts)
        counts.push_back(action(std::to_string(count), {}, [app, pane, count] { PaneOptionsMenu(*app, pane).copyOutput(count); }));
    counts.push_back(action("All", {}, [app, pane] { PaneOptionsMenu(*app, pane).copyOutput(std::nullopt); }));
    list.push_back(submenu("Copy output (" + std::to_string(m_app.settings().copyOutputLineCount) + ")",
                           "doc.on.clipboard", std::move(counts)));
    list.push_back(action("Open current directory", "folder", with(&PaneOptionsMenu::openDirectory)));
    return list;
}

std::string PaneOptionsMenu::shortCWD() const {
    const TerminalSession* session = m_app.terminalSessions().find(m_pane);
    return session ? DataPaths::abbreviatingHome(session->workingDirectory()) : std::string();
}

void PaneOptionsMenu::generateHandoff(HandoffTarget target) const {
    const TerminalSession* session = m_app.terminalSessions().find(m_pane);
    if (!session)
        return;
    if (!LocalAIProvider::availableProviders().empty())
        m_app.showToast("Generating handoff for " + std::string(displayName(target)) + "\u2026",
                        {.persistent = true, .objectID = kHandoffToastID});
    auto generation = HandoffGenerator::generateAndCopy(target, session->workingDirectory(), session->gitBranch(),
                                                        session->blocks(), writeToSystemClipboard);
    AppModel* app = &m_app;
    QCoro::connect(std::move(generation), app, [app](const HandoffGenerator::Outcome& outcome) {
        app->removeToast(kHandoffToastID);
        app->showToast(outcome.message, {.kind = outcome.failed ? ToastKind::error : ToastKind::success});
    });
}

void PaneOptionsMenu::openGitPanel() const {
    const TerminalSession* session = m_app.terminalSessions().find(m_pane);
    if (!session)
        return;
    AppModel* app = &m_app;
    QCoro::connect(repositoryRoot(session->workingDirectory()), app,
                   [app, pane = m_pane](const std::optional<std::string>& root) {
                       if (root)
                           app->openGitReviewSplit(pane, *root);
                       else
                           app->showToast("Not a Git repository", {.kind = ToastKind::error});
                   });
}

void PaneOptionsMenu::copyOutput(std::optional<std::int64_t> lastLines) const {
    TerminalSession* session = m_app.terminalSessions().find(m_pane);
    if (!session)
        return;
    if (lastLines) {
        AppSettings settings = m_app.settings();
        settings.copyOutputLineCount = *lastLines;
        m_app.setSettings(std::move(settings));
    }
    writeToSystemClipboard(session->copyOutputText(lastLines));
    m_app.showToast(lastLines ? "Last " + std::to_string(*lastLines) + " lines copied" : "All output copied");
}

void PaneOptionsMenu::copyPath() const {
    const TerminalSession* session = m_app.terminalSessions().find(m_pane);
    if (!session)
        return;
    writeToSystemClipboard(session->workingDirectory());
    m_app.showToast("Path copied");
}

void PaneOptionsMenu::createWorktree() const {
    const TerminalSession* session = m_app.terminalSessions().find(m_pane);
    if (!session)
        return;
    m_app.setActiveModal(AppModal::NewWorktree{m_pane, session->workingDirectory()});
}

void PaneOptionsMenu::openDirectory() const {
    const TerminalSession* session = m_app.terminalSessions().find(m_pane);
    if (!session)
        return;
    // The directory comes from the terminal stream: a file named there must not be opened, which
    // could start it as a program.
    std::error_code error;
    const std::string& directory = session->workingDirectory();
    if (directory.empty() || !std::filesystem::is_directory(directory, error))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(directory)));
}

} // namespace kelvra
