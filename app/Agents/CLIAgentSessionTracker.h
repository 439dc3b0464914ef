#pragma once

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "Agents/CLIAgent.h"
#include "Agents/CLIAgentEvent.h"
#include "Agents/CLIAgentSessionStatus.h"
#include "Agents/PromptKeystroke.h"
#include "core/IsoDate.h"

namespace kelvra {

// Follows the coding agent of one terminal pane: whether one runs, which, and whether it works,
// waits for the user or has finished its turn. The application model creates one with each
// terminal session, feeds it the pane's command lines, keystrokes, output, titles, OSC 9
// notifications and hook events, and drops it with the pane. Main thread only.
//
// Per agent run one source decides the status: hook events once any but session_start or
// idle_prompt has arrived; otherwise Codex's window title while it carries a run state;
// otherwise keystrokes, recent output and permission phrases in the output.
//
// Callbacks run synchronously inside the call that causes them, in a fixed order (for a status
// change onStateChanged, then onBlockedChanged). The Qt signals announce changes of the
// published fields to views.
class CLIAgentSessionTracker final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<Date()>;

    // The longest draft kept, in characters; later typing is not recorded.
    static constexpr int draftLimit = 4095;

    explicit CLIAgentSessionTracker(Clock clock = &std::chrono::system_clock::now, QObject* parent = nullptr);

    // Published.
    std::optional<CLIAgent> agent() const { return m_agent; }
    const CLIAgentSessionStatus& status() const { return m_status; }
    const std::optional<QString>& latestQuery() const { return m_latestQuery; }
    const std::optional<QString>& paneName() const { return m_paneName; }
    bool hasUnseenCompletion() const { return m_hasUnseenCompletion; }

    Date statusChangedAt() const { return m_statusChangedAt; }
    const std::optional<QString>& agentSessionID() const { return m_agentSessionID; }
    bool isEventDriven() const { return m_isEventDriven; }
    bool hasUserInteracted() const { return m_hasUserInteracted; }
    bool hasSubmittedPrompt() const { return m_hasSubmittedPrompt; }
    // What the person has typed into the agent's prompt and not yet sent.
    const QString& composerDraft() const { return m_composerDraft; }
    std::optional<Date> lastKeystrokeAt() const { return m_lastKeystrokeAt; }
    Date lastOutputAt() const { return m_lastOutputAt; }

    // Set by the application model; all optional.
    std::function<void()> onStateChanged;
    // The agent, and the command line that started it (none when a hook event named it).
    std::function<void(CLIAgent, const std::optional<QString>&)> onAgentLaunched;
    std::function<void()> onAgentExited;
    // A prompt went to the agent; `confirmed` is false when it was rebuilt from keystrokes.
    std::function<void(const QString& prompt, bool confirmed)> onPromptSubmitted;
    std::function<void(bool blocked)> onBlockedChanged;
    std::function<void()> onAttentionChanged;
    std::function<bool()> isPaneVisible;
    std::function<QString()> makePaneName;

    // From the shell. A relative executable path in the line is looked up in workingDirectory.
    void commandSubmitted(const QString& command, const std::filesystem::path& workingDirectory = {});
    void commandFinished();

    // From the keyboard; `byPerson` is false when the application types on the user's behalf.
    void keystroke(const PromptKeystroke& key, bool byPerson);
    void userInput(bool treatAsPromptInteraction);
    void promptSubmitted();

    void apply(const CLIAgentEvent& event);
    void systemNotificationReceived();
    // The user has seen the finished turn (its pane is shown); calls onAttentionChanged when
    // there was one.
    void markCompletionSeen() { setHasUnseenCompletion(false); }
    // True exactly when a Codex turn has just finished.
    bool terminalTitleReceived(const QString& title);
    // A run of the program's output text, as UTF-8. Called for every run the parser routes: the
    // text is decoded only when it is looked at.
    void outputReceived(std::string_view text);

    bool isWorking(Date at) const;

signals:
    void agentChanged();
    void statusChanged();
    void latestQueryChanged();
    void paneNameChanged();
    void hasUnseenCompletionChanged();

private:
    enum class CodexRunState { starting, ready, working, thinking, waiting };
    static bool isBusy(CodexRunState state);

    void setAgent(std::optional<CLIAgent> agent);
    void setStatus(CLIAgentSessionStatus status);
    void setLatestQuery(std::optional<QString> query);
    void setPaneName(std::optional<QString> name);
    void setHasUnseenCompletion(bool value);
    void setCodexRunState(std::optional<CodexRunState> state);
    void setHasSubmittedPrompt(bool value);
    void setComposerDraft(QString draft);

    void markInteraction();
    void dropAnsweredDraft();
    void namePane();
    void flagUnseen();
    void notifyStateChanged();

    Clock m_clock;

    std::optional<CLIAgent> m_agent;
    CLIAgentSessionStatus m_status;
    std::optional<QString> m_latestQuery;
    std::optional<QString> m_paneName;
    bool m_hasUnseenCompletion = false;

    Date m_statusChangedAt;
    std::optional<QString> m_agentSessionID;
    bool m_isEventDriven = false;
    bool m_hasUserInteracted = false;
    bool m_hasSubmittedPrompt = false;
    std::optional<CodexRunState> m_codexRunState;
    QString m_composerDraft;
    std::optional<Date> m_lastKeystrokeAt;
    bool m_draftAnswersBlockedAgent = false;
    Date m_lastOutputAt;
};

} // namespace kelvra
