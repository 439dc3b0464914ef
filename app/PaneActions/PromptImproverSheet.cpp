#include "PaneActions/PromptImproverSheet.h"

#include <exception>
#include <utility>

#include <QCoro/QCoroTask>

#include "AI/CharacterCut.h"
#include "AI/PromptImprover.h"
#include "AppModel/AppModel.h"
#include "PaneActions/PaneActionHooks.h"
#include "Terminal/SystemClipboard.h"
#include "core/TextTrim.h"

namespace kelvra {

namespace {

bool blank(const std::string& text) { return TextTrim::whitespaceAndNewlines(text).empty(); }

std::string nameOrPlainTerminal(const std::optional<CLIAgent>& agent) {
    return agent ? std::string(agent->displayName()) : std::string("a plain terminal");
}

struct ImproveOutcome {
    std::optional<std::string> reply;
    std::optional<std::string> failure;
};

QCoro::Task<ImproveOutcome> catching(QCoro::Task<std::string> task) {
    ImproveOutcome outcome;
    try {
        outcome.reply = co_await std::move(task);
    } catch (const std::exception& failure) {
        outcome.failure = failure.what();
    }
    co_return outcome;
}

} // namespace

PromptImproverSheet::PromptImproverSheet(AppModel& app, Uuid paneID, std::optional<PromptImproverSeed> seed,
                                         QObject* parent)
    : QObject(parent), m_app(app), m_seed(std::move(seed)), m_targetPaneID(paneID) {}

void PromptImproverSheet::setTargetPaneID(const Uuid& pane) {
    m_targetPaneID = pane;
    emit changed();
}

void PromptImproverSheet::setRequest(std::string request) {
    m_request = std::move(request);
    emit changed();
}

void PromptImproverSheet::setImprovedText(std::string text) {
    m_improvedText = std::move(text);
    emit changed();
}

bool PromptImproverSheet::targetExists() const { return m_app.terminalSessions().contains(m_targetPaneID); }

std::optional<CLIAgent> PromptImproverSheet::agent() const {
    const CLIAgentSessionTracker* tracker = m_app.agentTrackers().find(m_targetPaneID);
    return tracker ? tracker->agent() : std::nullopt;
}

std::vector<PromptTargetGroup> PromptImproverSheet::targetGroups() const {
    std::vector<PromptTargetGroup> groups = m_app.promptTargetGroups();
    for (const PromptTargetGroup& group : groups)
        for (const PromptTargetChoice& choice : group.targets)
            if (choice.paneID == m_targetPaneID)
                return {group};
    std::erase_if(groups, [](const PromptTargetGroup& group) { return !group.isActiveWorkspace; });
    return groups;
}

std::optional<std::string> PromptImproverSheet::targetWorkspaceTitle() const {
    for (const PromptTargetGroup& group : targetGroups())
        for (const PromptTargetChoice& choice : group.targets)
            if (choice.paneID == m_targetPaneID)
                return group.title;
    return std::nullopt;
}

std::optional<std::string> PromptImproverSheet::targetSubtitle() const {
    const std::optional<std::string> title = targetWorkspaceTitle();
    const TerminalSession* session = m_app.terminalSessions().find(m_targetPaneID);
    const std::optional<std::string> directory =
        session ? std::optional(session->displayWorkingDirectory()) : std::nullopt;
    if (title && directory)
        return *title + " \u00B7 " + *directory;
    return title ? title : directory;
}

bool PromptImproverSheet::isConfigured() const { return PromptImprover::isConfigured(m_app.settings()); }

bool PromptImproverSheet::canImprove() const { return isConfigured() && !m_improving && !blank(m_request); }

bool PromptImproverSheet::canInsert() const {
    return m_hasResult && !m_improving && targetExists() && !blank(m_improvedText);
}

std::string PromptImproverSheet::resultComment() const {
    const std::optional<CLIAgent> current = agent();
    if (m_resultAgent == current)
        return "editable \u2014 tweak before inserting";
    return "tailored for " + nameOrPlainTerminal(m_resultAgent) + " \u2014 Improve again to retarget " +
           nameOrPlainTerminal(current);
}

std::string PromptImproverSheet::requestComment() const {
    if (m_seed)
        return "brief from " + m_seed->sourceLabel + " \u2014 edit freely";
    return "rough idea \u2014 goal, files, constraints";
}

std::optional<std::string> PromptImproverSheet::warning() const {
    if (isConfigured())
        return std::nullopt;
    if (m_app.settings().aiBackend == AIBackend::local)
        return "No local endpoint \u2014 set the server URL in Settings \u2192 Agents";
    return "No OpenAI connection \u2014 add your key in Settings \u2192 Agents";
}

std::string PromptImproverSheet::improveLabel() const {
    if (m_improving)
        return "Improving\u2026";
    return m_hasResult ? "Improve again" : "Improve";
}

std::string PromptImproverSheet::insertLabel() const {
    const std::optional<CLIAgent> current = agent();
    return "Insert into " + (current ? std::string(current->displayName()) : std::string("terminal"));
}

std::string PromptImproverSheet::chipText() const {
    if (!targetExists())
        return "Pane closed";
    const std::optional<CLIAgent> current = agent();
    return current ? std::string(current->displayName()) : std::string("Terminal");
}

std::string PromptImproverSheet::pickerTooltip() const {
    if (const std::optional<CLIAgent> current = agent())
        return "Choose where the improved prompt inserts \u2014 currently tailored for " +
               std::string(current->displayName());
    return "Choose where the improved prompt inserts \u2014 no agent in the current target, so the rewrite is "
           "tailored generically";
}

std::string PromptImproverSheet::menuTitle(const PromptTargetChoice& choice) {
    std::string title = choice.paneTitle;
    if (CharacterCut::prefix(title, 44).size() < title.size())
        title = std::string(CharacterCut::prefix(title, 42)) + "\u2026";
    if (choice.agent && choice.agent->displayName() != title)
        return std::string(choice.agent->displayName()) + " \u2014 " + title;
    return title;
}

void PromptImproverSheet::performDefaultAction() {
    if (defaultAction() == DefaultAction::improve) {
        if (canImprove())
            improve();
    } else if (canInsert()) {
        insert();
    }
}

void PromptImproverSheet::show() {
    if (!m_seed || !m_request.empty())
        return;
    setRequest(m_seed->request);
    if (canImprove())
        improve();
}

void PromptImproverSheet::improve() {
    const std::string request(TextTrim::whitespaceAndNewlines(m_request));
    if (request.empty() || m_improving)
        return;
    m_improving = true;
    m_error.reset();
    emit changed();

    const std::optional<CLIAgent> captured = agent();
    const TerminalSession* session = m_app.terminalSessions().find(m_targetPaneID);
    std::optional<std::string> directory = session ? std::optional(session->workingDirectory()) : std::nullopt;
    auto task = catching(PromptImprover::rewrite(m_app.settings(), m_seed ? m_seed->systemPrompt : std::nullopt, request, captured,
                                 std::move(directory)));
    // Bound to this object: a reply after the sheet closed is dropped with it.
    QCoro::connect(std::move(task), this, [this, captured](ImproveOutcome outcome) {
        finishImprove(std::move(outcome.reply), std::move(outcome.failure), captured);
    });
}

void PromptImproverSheet::finishImprove(std::optional<std::string> reply, std::optional<std::string> failure,
                                        std::optional<CLIAgent> agent) {
    if (reply) {
        m_improvedText = std::move(*reply);
        m_hasResult = true;
        m_resultAgent = agent;
    } else {
        m_error = std::move(failure);
    }
    m_improving = false;
    emit changed();
}

void PromptImproverSheet::insert() {
    if (!canInsert())
        return;
    // Everything the insertion needs is taken before the sheet (and with it this object) goes.
    AppModel& app = m_app;
    const Uuid pane = m_targetPaneID;
    const std::string text(TextTrim::whitespaceAndNewlines(m_improvedText));
    const std::optional<GitHubIssueDrag::Payload> issue = m_seed ? m_seed->githubIssue : std::nullopt;
    close();
    if (!app.injectPrompt(pane, text) || !issue)
        return;
    if (const auto& note = PaneActionHooks::shared().noteGitHubIssueStaged)
        note(*issue, pane, true);
}

void PromptImproverSheet::copy() const {
    if (canInsert())
        writeToSystemClipboard(m_improvedText);
}

void PromptImproverSheet::close() {
    if (m_app.activeModal() && m_app.activeModal()->as<AppModal::PromptImprover>())
        m_app.setActiveModal(std::nullopt);
}

void PromptImproverSheet::openSettings() { m_app.openSettings(SettingsCategory::agents); }

} // namespace kelvra

#include "moc_PromptImproverSheet.cpp"
