#include "Agents/CLIAgentSessionTracker.h"

#include "Agents/AgentCommandLines.h"
#include "Agents/AgentPaneNames.h"

#include <QTextBoundaryFinder>

#include <array>

namespace kelvra {

namespace {

constexpr std::chrono::milliseconds workingWindow{2000};

// Prompts of agents that ask before acting, lower-cased; the first match blocks the run.
const std::array<QString, 14>& permissionPhrases() {
    static const std::array<QString, 14> phrases{
        QStringLiteral("waiting for your answer"), QStringLiteral("do you want to"),
        QStringLiteral("would you like to"),       QStringLiteral("allow this"),
        QStringLiteral("needs your permission"),   QStringLiteral("requesting permission"),
        QStringLiteral("grant permission"),        QStringLiteral("permission required"),
        QStringLiteral("approve"),                 QStringLiteral("(y/n)"),
        QStringLiteral("[y/n]"),                   QStringLiteral("yes/no"),
        QStringLiteral("press enter to continue"), QString::fromUtf8("\u276F 1."),
    };
    return phrases;
}

const QString codexTitlePrefix = QString::fromUtf8(AgentCommandLines::Codex::titlePrefix);

std::optional<QString> toQString(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

bool presentAndNotEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

// User-perceived characters, so a cap never splits an accented letter or an emoji.
// Whether the draft still takes typed text: at most `limit` characters (grapheme clusters). It
// is asked on every typed key, so counting stops at the first character past the limit, and a
// draft of at most `limit` UTF-16 units (never fewer units than characters) is not counted.
bool withinCharacterLimit(const QString& text, int limit) {
    if (text.size() <= limit)
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        if (++count > limit)
            return false;
    return true;
}

QString withoutLastCharacter(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype previous = finder.toPreviousBoundary();
    return text.left(previous < 0 ? 0 : previous);
}

} // namespace

CLIAgentSessionTracker::CLIAgentSessionTracker(Clock clock, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)) {
    m_statusChangedAt = m_clock();
    m_lastOutputAt = m_statusChangedAt;
}

bool CLIAgentSessionTracker::isBusy(CodexRunState state) {
    return state == CodexRunState::working || state == CodexRunState::thinking || state == CodexRunState::waiting;
}

// --- change rules -----------------------------------------------------------------------------

void CLIAgentSessionTracker::notifyStateChanged() {
    if (onStateChanged)
        onStateChanged();
}

void CLIAgentSessionTracker::setAgent(std::optional<CLIAgent> agent) {
    if (agent == m_agent)
        return;
    m_agent = agent;
    emit agentChanged();
    notifyStateChanged();
}

void CLIAgentSessionTracker::setStatus(CLIAgentSessionStatus status) {
    if (status == m_status)
        return;
    const bool wasBlocked = m_status.isBlocked();
    m_status = std::move(status);
    m_statusChangedAt = m_clock();
    emit statusChanged();
    notifyStateChanged();
    if (wasBlocked != m_status.isBlocked() && onBlockedChanged)
        onBlockedChanged(m_status.isBlocked());
}

void CLIAgentSessionTracker::setLatestQuery(std::optional<QString> query) {
    if (query == m_latestQuery)
        return;
    m_latestQuery = std::move(query);
    emit latestQueryChanged();
}

void CLIAgentSessionTracker::setPaneName(std::optional<QString> name) {
    if (name == m_paneName)
        return;
    m_paneName = std::move(name);
    emit paneNameChanged();
}

void CLIAgentSessionTracker::setHasUnseenCompletion(bool value) {
    if (value == m_hasUnseenCompletion)
        return;
    m_hasUnseenCompletion = value;
    emit hasUnseenCompletionChanged();
    if (onAttentionChanged)
        onAttentionChanged();
}

void CLIAgentSessionTracker::setCodexRunState(std::optional<CodexRunState> state) {
    if (state == m_codexRunState)
        return;
    m_codexRunState = state;
    notifyStateChanged();
}

void CLIAgentSessionTracker::setHasSubmittedPrompt(bool value) {
    if (value == m_hasSubmittedPrompt)
        return;
    m_hasSubmittedPrompt = value;
    notifyStateChanged();
}

void CLIAgentSessionTracker::setComposerDraft(QString draft) {
    m_composerDraft = std::move(draft);
    if (m_composerDraft.isEmpty())
        m_draftAnswersBlockedAgent = false;
}

void CLIAgentSessionTracker::dropAnsweredDraft() {
    // A menu answer ("1", "y") is taken by the agent without Return: once the agent moves on, the
    // keys are no longer waiting in its prompt.
    if (m_draftAnswersBlockedAgent)
        setComposerDraft({});
}

void CLIAgentSessionTracker::markInteraction() {
    m_hasUserInteracted = true;
    setHasUnseenCompletion(false);
    if (m_status.isBlocked())
        setStatus(CLIAgentSessionStatus::inProgress());
}

void CLIAgentSessionTracker::namePane() {
    if (makePaneName)
        setPaneName(makePaneName());
    else
        setPaneName(QString::fromStdString(AgentPaneNames::generate({})));
}

void CLIAgentSessionTracker::flagUnseen() {
    if (m_hasUserInteracted && !(isPaneVisible && isPaneVisible()))
        setHasUnseenCompletion(true);
}

// --- the shell --------------------------------------------------------------------------------

void CLIAgentSessionTracker::commandSubmitted(const QString& command, const std::filesystem::path& workingDirectory) {
    const std::optional<CLIAgent> detected = CLIAgent::detect(command.toStdString(), workingDirectory);
    if (!detected) {
        if (!m_agent)
            return;
        // A line typed into the running agent: a prompt.
        setLatestQuery(command);
        if (!m_codexRunState)
            setStatus(CLIAgentSessionStatus::inProgress());
        m_hasUserInteracted = true;
        setHasSubmittedPrompt(true);
        setComposerDraft({});
        setHasUnseenCompletion(false);
        if (onPromptSubmitted)
            onPromptSubmitted(command, true);
        return;
    }

    // A launch, also over a running agent: a new run.
    setAgent(*detected);
    m_agentSessionID.reset();
    if (onAgentLaunched)
        onAgentLaunched(*detected, command);
    namePane();
    setStatus(CLIAgentSessionStatus::inProgress());
    setLatestQuery(std::nullopt);
    m_isEventDriven = false;
    m_hasUserInteracted = false;
    setHasSubmittedPrompt(false);
    setCodexRunState(std::nullopt);
    setComposerDraft({});
    setHasUnseenCompletion(false);
}

void CLIAgentSessionTracker::commandFinished() {
    if (!m_agent)
        return;
    setStatus(CLIAgentSessionStatus::success());
    setAgent(std::nullopt);
    m_agentSessionID.reset();
    setPaneName(std::nullopt);
    m_isEventDriven = false;
    m_hasUserInteracted = false;
    setHasSubmittedPrompt(false);
    setCodexRunState(std::nullopt);
    setComposerDraft({});
    if (onAgentExited)
        onAgentExited();
}

// --- the keyboard -----------------------------------------------------------------------------

void CLIAgentSessionTracker::promptSubmitted() {
    if (!m_agent)
        return;
    m_hasUserInteracted = true;
    setHasSubmittedPrompt(true);
    setHasUnseenCompletion(false);
    if (!m_isEventDriven && !m_codexRunState)
        setStatus(CLIAgentSessionStatus::inProgress());
}

void CLIAgentSessionTracker::userInput(bool treatAsPromptInteraction) {
    if (treatAsPromptInteraction)
        markInteraction();
}

void CLIAgentSessionTracker::keystroke(const PromptKeystroke& key, bool byPerson) {
    using Kind = PromptKeystroke::Kind;
    if (key.kind == Kind::passive)
        return;
    if (byPerson)
        m_lastKeystrokeAt = m_clock();

    switch (key.kind) {
    case Kind::text:
        if (m_composerDraft.isEmpty() && m_status.isBlocked())
            m_draftAnswersBlockedAgent = true;
        markInteraction();
        if (m_agent && withinCharacterLimit(m_composerDraft, draftLimit))
            m_composerDraft += key.text;
        break;
    case Kind::backspace:
        markInteraction();
        if (!m_composerDraft.isEmpty())
            setComposerDraft(withoutLastCharacter(m_composerDraft));
        break;
    case Kind::submit: {
        // An answer to the agent's question is not a new prompt.
        const bool answering = m_status.isBlocked() || m_draftAnswersBlockedAgent;
        markInteraction();
        const QString prompt = m_composerDraft.trimmed();
        setComposerDraft({});
        if (m_agent && !prompt.isEmpty() && !prompt.startsWith(u'/')) {
            promptSubmitted();
            if (!answering && onPromptSubmitted)
                onPromptSubmitted(prompt, false);
        }
        break;
    }
    case Kind::clearDraft:
        markInteraction();
        setComposerDraft({});
        break;
    case Kind::clear:
        markInteraction();
        setComposerDraft({});
        if (m_agent && !m_isEventDriven && !m_codexRunState && m_status.isInProgress())
            setStatus(CLIAgentSessionStatus::success());
        break;
    case Kind::other:
        markInteraction();
        break;
    case Kind::passive:
        break;
    }
}

// --- hook events ------------------------------------------------------------------------------

void CLIAgentSessionTracker::apply(const CLIAgentEvent& event) {
    if (!m_agent && event.agent) {
        CLIAgent named = CLIAgent::unknown;
        for (const CLIAgent candidate : CLIAgent::allCases()) {
            if (candidate != CLIAgent::unknown && candidate.commandPrefix() == *event.agent) {
                named = candidate;
                break;
            }
        }
        setAgent(named);
        m_agentSessionID.reset();
        if (onAgentLaunched)
            onAgentLaunched(named, std::nullopt);
        if (!m_paneName)
            namePane();
    }
    if (!m_agent)
        return;
    if (presentAndNotEmpty(event.sessionID))
        m_agentSessionID = QString::fromStdString(*event.sessionID);

    using Type = CLIAgentEventType;
    if (event.type == Type::sessionStart)
        return;
    if (event.type == Type::idlePrompt) {
        if (m_status.isInProgress())
            setStatus(CLIAgentSessionStatus::success());
        return;
    }

    m_isEventDriven = true;
    setCodexRunState(std::nullopt);
    switch (event.type) {
    case Type::promptSubmit:
        if (presentAndNotEmpty(event.query))
            setLatestQuery(QString::fromStdString(*event.query));
        setStatus(CLIAgentSessionStatus::inProgress());
        m_hasUserInteracted = true;
        setHasSubmittedPrompt(true);
        setComposerDraft({});
        setHasUnseenCompletion(false);
        if (presentAndNotEmpty(event.query) && onPromptSubmitted)
            onPromptSubmitted(QString::fromStdString(*event.query), true);
        break;
    case Type::stop:
        if (presentAndNotEmpty(event.query))
            setLatestQuery(QString::fromStdString(*event.query));
        setStatus(CLIAgentSessionStatus::success());
        flagUnseen();
        dropAnsweredDraft();
        break;
    case Type::permissionRequest: {
        std::optional<QString> message = toQString(event.summary);
        if (!message)
            message = toQString(event.toolInputPreview);
        setStatus(CLIAgentSessionStatus::blocked(message.value_or(QStringLiteral("Waiting for permission"))));
        break;
    }
    case Type::questionAsked:
        setStatus(CLIAgentSessionStatus::blocked(
            toQString(event.summary).value_or(QStringLiteral("Waiting for your answer"))));
        break;
    case Type::toolComplete:
    case Type::permissionReplied:
        if (m_status.isBlocked())
            setStatus(CLIAgentSessionStatus::inProgress());
        dropAnsweredDraft();
        break;
    case Type::sessionStart:
    case Type::idlePrompt:
        break;
    }
}

// --- the terminal stream ----------------------------------------------------------------------

void CLIAgentSessionTracker::systemNotificationReceived() {
    if (m_agent != CLIAgent::codex || m_codexRunState || m_status.isBlocked())
        return;
    setStatus(CLIAgentSessionStatus::success());
    flagUnseen();
}

bool CLIAgentSessionTracker::terminalTitleReceived(const QString& title) {
    if (m_agent != CLIAgent::codex || m_isEventDriven || !title.startsWith(codexTitlePrefix))
        return false;
    // The run states in the order of CodexRunState.
    const QString rest = title.mid(codexTitlePrefix.size());
    std::optional<CodexRunState> state;
    const auto& runStates = AgentCommandLines::Codex::runStates;
    for (std::size_t i = 0; i < runStates.size(); ++i) {
        if (rest == QLatin1String(runStates[i].data(), static_cast<qsizetype>(runStates[i].size())))
            state = static_cast<CodexRunState>(i);
    }
    if (!state)
        return false;

    const std::optional<CodexRunState> old = m_codexRunState;
    setCodexRunState(state);
    if (isBusy(*state)) {
        setHasSubmittedPrompt(true);
        m_hasUserInteracted = true;
        setHasUnseenCompletion(false);
        if (!m_status.isBlocked())
            setStatus(CLIAgentSessionStatus::inProgress());
        return false;
    }
    setStatus(CLIAgentSessionStatus::success());
    if (old && isBusy(*old) && *state == CodexRunState::ready) {
        flagUnseen();
        return true;
    }
    return false;
}

void CLIAgentSessionTracker::outputReceived(std::string_view text) {
    m_lastOutputAt = m_clock();
    if (!m_agent || m_isEventDriven || !m_hasUserInteracted || m_status.isSuccess())
        return;
    if (m_codexRunState && !isBusy(*m_codexRunState))
        return;
    const QString lowered = QString::fromUtf8(text.data(), qsizetype(text.size())).toLower();
    for (const QString& phrase : permissionPhrases()) {
        if (lowered.contains(phrase)) {
            setStatus(CLIAgentSessionStatus::blocked());
            return;
        }
    }
}

bool CLIAgentSessionTracker::isWorking(Date at) const {
    if (!m_agent || !m_status.isInProgress())
        return false;
    if (m_codexRunState)
        return isBusy(*m_codexRunState);
    if (!m_hasSubmittedPrompt)
        return false;
    return m_isEventDriven || at - m_lastOutputAt <= workingWindow;
}

} // namespace kelvra

#include "moc_CLIAgentSessionTracker.cpp"
