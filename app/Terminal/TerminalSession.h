#pragma once

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AgentAccounts/AgentAccountLaunchEnvironment.h"
#include "Agents/CLIAgentEvent.h"
#include "Isolation/IsolationConfig.h"
#include "Scheduler/ScheduledTask.h"
#include "Terminal/AnsiParser.h"
#include "Terminal/Block.h"
#include "Terminal/CommandBlockLifecycle.h"
#include "Terminal/GridEngine.h"
#include "Terminal/NativeCommandCapture.h"
#include "Terminal/TerminalAIChat.h"
#include "Terminal/TerminalInputPath.h"
#include "Terminal/TerminalModeTracker.h"
#include "Terminal/TerminalOscHandler.h"
#include "Terminal/TerminalOutputPump.h"
#include "Terminal/TerminalOutputText.h"
#include "Theme/Color.h"
#include "core/Uuid.h"

namespace kelvra {

class PseudoTerminal;

// The object behind one terminal pane. The application model creates one per terminal pane
// (keyed by the pane's id), sets its hooks, seeds the pane's scrollback and starts it; views
// observe its published fields (one signal each) and call its operations; the model destroys it
// when the pane closes. It owns the pane's pseudo-terminal, the escape-sequence parser and the
// grid engine, and coordinates the parts that do the work: the output pump (how output reaches
// the parser, once per turn), the mode tracker (the modes the program set, the alternate
// screen), the OSC handler (OSC commands and queries) and the command-block lifecycle (blocks cut
// from the shell integration's reports). It switches to the grid for full-screen programs,
// publishes the state below, and writes commands and keys to the child.
//
// Main thread only. Hooks are called synchronously at the moment described; every hook may be
// left unset.
class TerminalSession final : public QObject, private TerminalOscHandler::Target {
    Q_OBJECT

public:
    // What the pane shows: command blocks, or the grid (a full-screen program, a native terminal).
    enum class ScreenMode { blocks, alternate };
    enum class MouseReportAction { press, drag, release, motion };

    // Launch command typed anyway when no prompt report came in this long.
    static constexpr std::chrono::milliseconds kLaunchFallbackDelay{5000};
    static constexpr std::string_view kStartFailurePrefix = "Failed to start shell: ";
    // The limits of the parts, under the names callers know them by.
    static constexpr std::chrono::milliseconds kSynchronizedOutputLimit = TerminalModeTracker::kSynchronizedOutputLimit;
    static constexpr std::int64_t kBlockMaxLines = CommandBlockLifecycle::kBlockMaxLines;
    static constexpr std::string_view kAIChatCommand = CommandBlockLifecycle::kAIChatCommand;
    static constexpr std::chrono::microseconds kDefaultOutputTurnBudget = TerminalOutputPump::kDefaultTurnBudget;
    static constexpr std::size_t kOutputSliceBytes = TerminalOutputPump::kSliceBytes;
    static constexpr std::size_t kOutputTurnMaxBytes = TerminalOutputPump::kTurnMaxBytes;
    static constexpr std::size_t kBacklogReadAheadLimit = TerminalOutputPump::kReadAheadLimit;

    TerminalSession(const Uuid& id, const std::optional<std::string>& workingDirectory,
                    TerminalEnginePreference enginePreference, bool nativeTerminal,
                    const std::optional<IsolationSpec>& isolation, QObject* parent = nullptr);
    ~TerminalSession() override;

    // Published state.
    const Uuid& id() const { return m_id; }
    const std::vector<Block>& blocks() const { return m_commandBlocks.blocks(); }
    const std::optional<Block>& currentBlock() const { return m_commandBlocks.currentBlock(); }
    ScreenMode screenMode() const { return m_screenMode; }
    const std::string& workingDirectory() const { return m_workingDirectory; }
    const std::optional<std::string>& gitBranch() const { return m_gitBranch; }
    const std::optional<std::string>& applicationTitle() const { return m_applicationTitle; }
    bool isShellRunning() const { return m_isShellRunning; }
    std::uint64_t gridGeneration() const { return m_gridGeneration; }
    std::uint64_t outputGeneration() const { return m_outputGeneration; }
    const std::shared_ptr<TerminalAIChat>& aiChat() const { return m_aiChat; }
    // The AI feature clears it (nullptr) from the chat's exit hook.
    void setAIChat(std::shared_ptr<TerminalAIChat> chat);

    // Made on first use: most restored panes wait a while for their first output, and a fresh
    // screen buffer per pane was most of what restoring a large layout cost.
    GridEngine& grid() { return gridEngine(); }
    const TerminalGridFrame& gridFrame() const { return m_gridFrame; }
    bool isNativeTerminal() const { return m_isNativeTerminal; }
    const std::optional<IsolationSpec>& isolation() const { return m_isolation; }
    // Others only read its master descriptor and child id (the foreground test).
    const PseudoTerminal& pty() const { return *m_pty; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

    // Input modes the program asked for.
    bool bracketedPasteEnabled() const { return m_modes.bracketedPasteEnabled(); }
    std::optional<int> mouseTrackingMode() const { return m_modes.mouseTrackingMode(); }
    bool mouseSGRCoordinates() const { return m_modes.mouseSGRCoordinates(); }
    bool alternateScrollEnabled() const { return m_modes.alternateScrollEnabled(); }
    // DECCKM: arrows, Home and End are sent in their application (ESC O) form.
    bool applicationCursorKeys() const { return m_modes.applicationCursorKeys(); }
    bool declaredAlternateScreen() const { return m_modes.declaredAlternateScreen(); }

    // The working directory on this computer (inside an isolated workspace: the host folder
    // behind the container path).
    std::string hostWorkingDirectory() const;
    // The working directory with the home folder shown as "~".
    std::string displayWorkingDirectory() const;
    // Blocks at the front of `blocks` read back from the scrollback file.
    std::int64_t restoredBlockCount() const { return m_commandBlocks.restoredBlockCount(); }

    // Hooks (set by the application model).
    std::function<void(const std::string&)> onCommandSubmitted;
    std::function<void()> onShellExited;
    // The block is the last of blocks(); the reference holds until the block list next changes.
    std::function<void(const Block&)> onCommandFinished;
    std::function<void(const std::string&)> onNativeCommandEntered;
    std::function<void(std::int32_t)> onNativeCommandExited;
    // Every text token of a running command's output, and of the grid.
    std::function<void(std::string_view)> onRawOutput;
    // The title as received (possibly empty; capped in length; plain text).
    std::function<void(const std::string&)> onApplicationTitle;
    std::function<void(const CLIAgentEvent&)> onAgentEvent;
    // A notification body (capped in length; plain text).
    std::function<void(const std::string&)> onPlainNotification;
    std::function<void(const std::string&)> onWorkingDirectoryChanged;
    // (foreground, background) of the pane's theme, for colour queries.
    std::function<std::pair<Color, Color>()> queryColorProvider;
    std::function<void(const std::string&)> onQueryReply;
    // Never empty; the default puts the text on the system clipboard.
    std::function<void(const std::string&)> clipboardWriter;
    std::function<void(const std::string&)> onRawInput;

    // The write side: the application model sets its barriers and paste hooks here.
    TerminalInputPath& inputPath() { return *m_input; }

    // Mouse and wheel input from the grid view. Reports go straight to the terminal: no barrier,
    // no input hook. Rows and columns are 0-based viewport cells.
    std::string mouseButtonPayload(MouseReportAction action, std::int64_t row, std::int64_t column,
                                   Qt::KeyboardModifiers modifiers) const;
    std::string mouseWheelPayload(std::int64_t rows, std::int64_t row, std::int64_t column) const;
    void sendMouseWheel(std::int64_t rows, std::int64_t row, std::int64_t column);
    // What a wheel step over the grid does: a report, a viewport scroll or arrow keys.
    void deliverWheel(std::int64_t rows, std::int64_t row, std::int64_t column);
    void scrollGrid(std::int64_t rows);
    void scrollGridToTop();
    void scrollGridToBottom();

    // Test seams: when delayed work runs, and how the branch of a folder is found (called on a
    // worker thread; the default runs git).
    void setScheduler(std::shared_ptr<Scheduler> scheduler);
    // How long one turn of the main thread may parse the child's output before publishing it
    // and leaving the rest for the next turn (zero: one slice per turn).
    void setOutputTurnBudget(std::chrono::microseconds budget);
    std::function<std::optional<std::string>(const std::string& directory)> branchLookup;

    // Starts the shell (with integration unless native) and, when given, types the launch
    // command at the first prompt (at once in a native terminal). A start failure shows as a
    // block; it is never thrown.
    void start(const std::optional<std::string>& command, const AgentAccountLaunchEnvironment& accountEnvironment,
               const std::map<std::string, std::string>& extraEnvironment);
    void relocateBeforeStart(const std::string& path);
    void seedRestoredBlocks(std::vector<Block> restored);
    void terminate();
    void resize(int columns, int rows);
    void publishGridIfChanged();

    // One chunk of terminal output: the child's, or text the inline AI chat draws with. Parsed
    // and published at once, unless the child's output is still waiting to be parsed: then it
    // waits behind it, in order.
    void consume(std::string_view bytes);
    void consume(const QByteArray& bytes) { consume(std::string_view(bytes.constData(), std::size_t(bytes.size()))); }

    void beginAIChat(std::shared_ptr<TerminalAIChat> chat);
    void closeAIChatBlockIfNeeded();
    // Sends Ctrl-C at once and marks the running block cancelled.
    void cancelCurrentCommand();
    void toggleBookmark(const Uuid& blockID);
    // Empties the finished blocks; a running command keeps its block.
    void clearBlocks();

    // A command line or prompt, typed and entered ("clear" at a prompt empties the block list).
    void submit(const std::string& command);
    // Text written as typed, without Return.
    void sendRaw(std::string text);
    // A prompt whose pasted parts were shown collapsed: `display` is reported, `expanded` sent.
    void submitExpandedPrompt(const std::string& display, const std::string& expanded);
    void sendBracketedPaste(const std::string& text, bool expandIfCollapsed);
    // A paste already between the markers, its text holding none (TerminalInputPath::sendBracketed).
    void sendBracketed(std::string bracketed, bool expandIfCollapsed);

    // Plain text of the output: the grid of a native terminal, else every block's output lines.
    std::string copyOutputText(std::optional<std::int64_t> lastLines = std::nullopt);
    // The screen of a full-screen program without trailing spaces; none when none shows.
    std::optional<std::string> fullScreenProgramText(std::optional<std::int64_t> lastLines = std::nullopt);
    // What the program shows now: the grid, else the running block's last lines.
    std::string programScreenText() const;
    std::string gridSelectionText(const GridSelection& selection);

signals:
    void blocksChanged();
    void currentBlockChanged();
    void screenModeChanged();
    void workingDirectoryChanged();
    void gitBranchChanged();
    void applicationTitleChanged();
    void isShellRunningChanged();
    void gridGenerationChanged();
    void outputGenerationChanged();
    void aiChatChanged();

private:
    using PromptMark = TerminalOscHandler::PromptMark;

    GridEngine& gridEngine() const;

    // The child ended: reported once everything it wrote is parsed and published.
    void handleExit(int status);
    // Hands bytes to the grid and the parser; publishes nothing.
    void parseOutput(std::string_view bytes);
    void handleToken(const AnsiToken& token);
    // True when the sequence goes no further than the modes.
    bool applyPrivateMode(const AnsiToken& token);
    void route(const AnsiToken& token);
    // Publishes what the output parsed since the last call changed: the running block's lines
    // or the grid, and then the output generation.
    void finishBatch();
    void exitAlternateScreen();
    void handleSemanticPrompt(const PromptMark& mark);
    void handleNativePromptMark(const PromptMark& mark);
    CommandBlockLifecycle::Place blockPlace() const { return {m_workingDirectory, m_gitBranch}; }
    void refreshGitBranch();
    // The engine's alternate screen, or the one the program declared.
    bool gridShowsAlternateScreen() const;

    // TerminalOscHandler::Target
    void titleReceived(const std::string& title) override;
    void workingDirectoryReported(std::string path) override;
    void notificationReceived(const std::string& body) override;
    void clipboardReceived(const std::string& text) override;
    void promptMarkReceived(const PromptMark& mark) override;
    void agentEventReceived(const CLIAgentEvent& event) override;
    void commandReported(std::string command) override;
    std::pair<Color, Color> queryColors() override;
    TerminalQueryResponder::CursorPosition cursorPosition() override;
    void reply(const std::string& bytes) override;

    void noteNativeInput(std::string_view text);
    void setNativeInputAnchorFromScreen();
    std::vector<std::string> nativeScreenRows(GridCursorPosition& cursor);

    void setScreenMode(ScreenMode mode);
    void setWorkingDirectory(const std::string& directory);
    void setApplicationTitle(std::optional<std::string> title);
    void writeToPty(std::string bytes);

    const Uuid m_id;
    ScreenMode m_screenMode = ScreenMode::blocks;
    std::string m_workingDirectory;
    std::optional<std::string> m_gitBranch;
    std::optional<std::string> m_applicationTitle;
    bool m_isShellRunning = false;
    std::uint64_t m_gridGeneration = 0;
    std::uint64_t m_outputGeneration = 0;
    std::shared_ptr<TerminalAIChat> m_aiChat;
    mutable std::unique_ptr<GridEngine> m_grid;
    TerminalGridFrame m_gridFrame;
    bool m_isNativeTerminal;
    const std::optional<IsolationSpec> m_isolation;
    const TerminalEnginePreference m_enginePreference;
    std::unique_ptr<PseudoTerminal> m_pty;
    AnsiParser m_parser;
    CommandBlockLifecycle m_commandBlocks;
    TerminalModeTracker m_modes;
    TerminalOscHandler m_osc;
    TerminalOutputPump m_output;
    std::optional<std::string> m_queuedLaunchCommand;
    ScheduledTask m_launchFallback;
    int m_columns = 80;
    int m_rows = 24;
    std::optional<NativeCommandCapture::Anchor> m_nativeInputAnchor;
    std::unique_ptr<TerminalInputPath> m_input;
};

} // namespace kelvra
