#include "Terminal/TerminalSession.h"

#include "Isolation/IsolatedWorkspace.h"
#include "Terminal/CallHook.h"
#include "Terminal/GitInfo.h"
#include "Terminal/PseudoTerminal.h"
#include "Terminal/ShellIntegration.h"
#include "Terminal/SystemClipboard.h"
#include "Terminal/Ghostty/GridEngineFactory.h"
#include "Terminal/TerminalSessionNotifications.h"
#include "core/DataPaths.h"
#include "core/StandardizedPath.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kelvra {

namespace {

bool isDirectory(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

std::uint16_t windowSizeField(int value) { return std::uint16_t(std::clamp(value, 2, 65535)); }

// The first `count` code points of UTF-8 text.
std::string leadingCharacters(const std::string& text, std::int64_t count) {
    std::size_t end = 0;
    for (std::int64_t taken = 0; end < text.size() && taken < count; ++taken) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return text.substr(0, end);
}

// "clear" at a prompt empties the block list instead of reaching the shell.
// What a fresh grid shows, made once per engine choice: a session publishes it, with line ids
// of its own, until its grid, made on first use, has something else to show.
const TerminalGridFrame& blankGridFrameTemplate(TerminalEnginePreference preference) {
    const auto blank = [](TerminalEnginePreference engine) {
        return TerminalGridFrame::fromGrid(*makeGridEngine(engine, 80, 24));
    };
    if (preference == TerminalEnginePreference::builtin) {
        static const TerminalGridFrame builtin = blank(TerminalEnginePreference::builtin);
        return builtin;
    }
    // Every other choice gets the same engine.
    static const TerminalGridFrame other = blank(TerminalEnginePreference::automatic);
    return other;
}

TerminalGridFrame blankGridFrame(TerminalEnginePreference preference) {
    TerminalGridFrame frame = blankGridFrameTemplate(preference);
    for (StyledLine& line : frame.lines)
        line.id = Uuid::random();
    return frame;
}

bool isClearCommand(const std::string& command) {
    const auto first = command.find_first_not_of(" \t\r\n\v\f");
    const auto last = command.find_last_not_of(" \t\r\n\v\f");
    return first != std::string::npos && command.substr(first, last - first + 1) == "clear";
}

} // namespace

TerminalSession::TerminalSession(const Uuid& id, const std::optional<std::string>& workingDirectory,
                                 TerminalEnginePreference enginePreference, bool nativeTerminal,
                                 const std::optional<IsolationSpec>& isolation, QObject* parent)
    : QObject(parent),
      m_id(id),
      m_isNativeTerminal(nativeTerminal),
      m_isolation(isolation),
      m_enginePreference(enginePreference),
      m_pty(std::make_unique<PseudoTerminal>()),
      m_commandBlocks({[this] { emit blocksChanged(); }, [this] { emit currentBlockChanged(); },
                       [this](const Block& block) { callHook(onCommandFinished, block); }}),
      m_modes([this] { finishBatch(); }),
      m_osc(*this),
      m_output({[this](std::string_view bytes) { parseOutput(bytes); }, [this] { finishBatch(); },
                [this](std::chrono::microseconds delay) {
                    if (delay <= std::chrono::microseconds::zero())
                        QMetaObject::invokeMethod(this, [this] { m_output.runTurn(); }, Qt::QueuedConnection);
                    else
                        QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(delay), Qt::PreciseTimer, this,
                                           [this] { m_output.runTurn(); });
                },
                [this](bool paused) { m_pty->setReadingPaused(paused); }}) {
    clipboardWriter = writeToSystemClipboard;
    m_input = std::make_unique<TerminalInputPath>([this](std::string bytes) { writeToPty(std::move(bytes)); });
    m_input->screenText = [this] { return programScreenText(); };
    m_input->bracketedPasteEnabled = [this] { return m_modes.bracketedPasteEnabled(); };
    m_input->onRawInput = [this](const std::string& text) {
        callHook(onRawInput, text);
        noteNativeInput(text);
    };
    branchLookup = [](const std::string& directory) { return GitInfo::currentBranch(directory); };

    m_workingDirectory = workingDirectory && isDirectory(*workingDirectory)
                             ? *workingDirectory
                             : DataPaths::homeDirectory().string();

    m_gridFrame = blankGridFrame(enginePreference);

    if (m_isNativeTerminal)
        m_screenMode = ScreenMode::alternate;
}

TerminalSession::~TerminalSession() = default;

GridEngine& TerminalSession::gridEngine() const {
    if (!m_grid)
        m_grid = makeGridEngine(m_enginePreference, 80, 24);
    return *m_grid;
}

void TerminalSession::setScheduler(std::shared_ptr<Scheduler> scheduler) {
    m_modes.setScheduler(scheduler);
    m_launchFallback.setScheduler(std::move(scheduler));
}

void TerminalSession::setAIChat(std::shared_ptr<TerminalAIChat> chat) {
    if (m_aiChat == chat)
        return;
    m_aiChat = std::move(chat);
    emit aiChatChanged();
}

// --- Derived values -------------------------------------------------------------------------

std::string TerminalSession::hostWorkingDirectory() const {
    if (!m_isolation)
        return m_workingDirectory;
    const std::string& hostFolder = m_isolation->hostFolder;
    if (auto host = IsolatedWorkspace::hostPath(m_workingDirectory, hostFolder))
        return *host;
    const auto resolvedFolder = IsolatedWorkspace::resolvedHostDirectory(hostFolder);
    const auto resolvedDirectory = IsolatedWorkspace::resolvedHostDirectory(m_workingDirectory);
    if (resolvedFolder && resolvedDirectory && IsolatedWorkspace::isLexicalSubpath(*resolvedDirectory, *resolvedFolder))
        return *resolvedDirectory;
    if (resolvedFolder)
        return *resolvedFolder;
    return standardizedPath(hostFolder);
}

std::string TerminalSession::displayWorkingDirectory() const {
    return DataPaths::abbreviatingHome(m_workingDirectory);
}

bool TerminalSession::gridShowsAlternateScreen() const {
    return gridEngine().activeScreenIsAlternate() || m_modes.declaredAlternateScreen();
}

// --- Start, exit and size -------------------------------------------------------------------

void TerminalSession::start(const std::optional<std::string>& command,
                            const AgentAccountLaunchEnvironment& accountEnvironment,
                            const std::map<std::string, std::string>& extraEnvironment) {
    ShellLaunchSpec spec;
    if (m_isolation)
        spec = IsolatedWorkspace::launchSpec(*m_isolation, m_isNativeTerminal);
    else if (m_isNativeTerminal)
        spec = ShellIntegration::plainLaunchSpec(std::nullopt, extraEnvironment);
    else
        spec = ShellIntegration::launchSpec(std::nullopt, extraEnvironment);

    // A shell that cannot be integrated (one we have no startup file for, or a startup file
    // that could not be written) never reports prompts or commands: shown as blocks its output
    // would be dropped while waiting for marks, so the pane becomes a native terminal instead.
    if (!m_isNativeTerminal && !m_isolation && !spec.integrated) {
        m_isNativeTerminal = true;
        setScreenMode(ScreenMode::alternate);
    }
    const bool typedImmediately = m_isNativeTerminal;

    QPointer<TerminalSession> guard(this);
    m_pty->onData = [guard](const QByteArray& chunk) {
        if (guard)
            guard->m_output.receive(chunk);
    };
    m_pty->onExit = [guard](int status) {
        if (guard)
            guard->handleExit(status);
    };

    std::map<std::string, std::string> environment = spec.environment;
    if (!m_isolation)
        accountEnvironment.apply(environment);
    environment["PWD"] = m_workingDirectory;

    try {
        m_pty->start(spec.executable, spec.arguments, environment, m_workingDirectory, windowSizeField(m_columns),
                     windowSizeField(m_rows));
    } catch (const std::exception& error) {
        Block failure;
        failure.command = spec.executable;
        failure.workingDirectory = m_workingDirectory;
        failure.startedAt = std::chrono::system_clock::now();
        failure.status = BlockStatus::finished(127);
        failure.outputLines.push_back(StyledLine{StyledRun{std::string(kStartFailurePrefix) + error.what(), TextStyle::plain()}});
        m_commandBlocks.appendFinishedBlock(std::move(failure));
        return;
    }

    m_isShellRunning = true;
    emit isShellRunningChanged();

    if (!command)
        return;
    if (typedImmediately) {
        submit(*command);
        return;
    }
    m_queuedLaunchCommand = *command;
    if (m_isolation)
        return; // the container's shell may take long to come up; only its prompt report counts
    m_launchFallback.start(kLaunchFallbackDelay, [this] {
        if (auto queued = std::exchange(m_queuedLaunchCommand, std::nullopt))
            submit(*queued);
    });
}

void TerminalSession::handleExit(int status) {
    // Everything the shell wrote belongs to the pane before its end is.
    m_output.drainThen([this, status] {
        m_isShellRunning = false;
        emit isShellRunningChanged();
        m_commandBlocks.shellExited(status);
        callHook(onShellExited);
    });
}

void TerminalSession::relocateBeforeStart(const std::string& path) {
    if (m_isShellRunning || !isDirectory(path))
        return;
    setWorkingDirectory(path);
}

void TerminalSession::seedRestoredBlocks(std::vector<Block> restored) {
    m_commandBlocks.seedRestoredBlocks(std::move(restored));
}

void TerminalSession::terminate() { m_pty->terminate(); }

void TerminalSession::resize(int columns, int rows) {
    columns = std::max(columns, 2);
    rows = std::max(rows, 2);
    // A size that clamps to the current one is a repeat too: the grid and the pty keep theirs.
    if (columns == m_columns && rows == m_rows)
        return;
    m_columns = columns;
    m_rows = rows;
    gridEngine().resize(m_columns, m_rows);
    publishGridIfChanged();
    if (m_pty->masterFD() >= 0)
        m_pty->setWindowSize(windowSizeField(m_columns), windowSizeField(m_rows));
}

void TerminalSession::publishGridIfChanged() {
    if (m_modes.synchronizedOutput() || m_gridGeneration == gridEngine().generation())
        return;
    m_gridFrame = TerminalGridFrame::fromGrid(gridEngine());
    m_gridGeneration = gridEngine().generation();
    emit gridGenerationChanged();
}

// --- Output ---------------------------------------------------------------------------------

void TerminalSession::consume(std::string_view bytes) { m_output.consume(bytes); }

void TerminalSession::setOutputTurnBudget(std::chrono::microseconds budget) { m_output.setTurnBudget(budget); }

void TerminalSession::parseOutput(std::string_view bytes) {
    if (gridEngine().prefersRawInput())
        gridEngine().feedRaw(bytes);
    m_parser.feed(bytes, [this](const AnsiToken& token) { handleToken(token); });
}

void TerminalSession::finishBatch() {
    const bool synchronized = m_modes.synchronizedOutput();
    const bool blockChanged = !synchronized && m_commandBlocks.publishRecordedOutput();
    if (m_screenMode == ScreenMode::alternate && !synchronized && m_gridGeneration != gridEngine().generation())
        publishGridIfChanged();
    else if (!blockChanged)
        return;
    ++m_outputGeneration;
    emit outputGenerationChanged();
    m_input->checkPasteWatch();
}

void TerminalSession::handleToken(const AnsiToken& token) {
    switch (token.kind) {
    case AnsiToken::Kind::osc:
        m_osc.handleOsc(token.text);
        return;
    case AnsiToken::Kind::esc:
        if (token.final == U'c' && token.intermediates.empty())
            m_modes.handleFullReset();
        break;
    case AnsiToken::Kind::csi:
        if (token.isPrivate ? applyPrivateMode(token) : m_osc.answerQuery(token))
            return;
        break;
    default:
        break;
    }
    route(token);
}

bool TerminalSession::applyPrivateMode(const AnsiToken& token) {
    switch (m_modes.handlePrivateMode(token)) {
    case TerminalModeTracker::Effect::passOn:
        return false;
    case TerminalModeTracker::Effect::consumed:
        return true;
    case TerminalModeTracker::Effect::alternateScreenEntered:
        if (!gridEngine().prefersRawInput())
            gridEngine().reset();
        // A native terminal shows the grid all the time.
        if (!m_isNativeTerminal)
            setScreenMode(ScreenMode::alternate);
        return true;
    case TerminalModeTracker::Effect::alternateScreenLeft:
        if (!m_isNativeTerminal)
            exitAlternateScreen();
        else if (!gridEngine().prefersRawInput())
            gridEngine().reset();
        return true;
    }
    return false;
}

void TerminalSession::route(const AnsiToken& token) {
    if (m_screenMode == ScreenMode::alternate) {
        if (!gridEngine().prefersRawInput())
            gridEngine().handle(token);
        if (token.kind == AnsiToken::Kind::text)
            callHook(onRawOutput, token.text);
        return;
    }
    if (m_commandBlocks.isAIChatBlockActive()) {
        m_commandBlocks.record(token);
        return;
    }
    if (!m_commandBlocks.isCommandRunning())
        return;
    if (TerminalModeTracker::addressesBelowFirstRow(token)) {
        m_modes.noteSyntheticAlternateScreen();
        if (!gridEngine().prefersRawInput())
            gridEngine().reset();
        setScreenMode(ScreenMode::alternate);
        if (!gridEngine().prefersRawInput())
            gridEngine().handle(token);
        return;
    }
    m_commandBlocks.record(token);
    if (token.kind == AnsiToken::Kind::text)
        callHook(onRawOutput, token.text);
}

void TerminalSession::exitAlternateScreen() {
    m_modes.leaveAlternateScreen();
    setScreenMode(ScreenMode::blocks);
    // What the program left on the grid is not published again.
    m_gridGeneration = gridEngine().generation();
}

void TerminalSession::handleSemanticPrompt(const PromptMark& mark) {
    if (mark.kind == "A") {
        if (m_modes.syntheticAlternateScreen())
            exitAlternateScreen();
        m_modes.resetMouseModes();
        m_modes.endSynchronizedOutput();
        m_commandBlocks.promptStarted();
    } else if (mark.kind == "B") {
        m_commandBlocks.inputStarted();
        if (auto queued = std::exchange(m_queuedLaunchCommand, std::nullopt)) {
            m_launchFallback.cancel();
            submit(*queued);
        }
    } else if (mark.kind == "C") {
        if (m_commandBlocks.isAIChatBlockActive() && m_aiChat)
            m_aiChat->abandon();
        if (m_commandBlocks.commandStarted(blockPlace()))
            m_modes.endSynchronizedOutput();
    } else if (mark.kind == "D") {
        if (m_modes.syntheticAlternateScreen())
            exitAlternateScreen();
        m_modes.endSynchronizedOutput();
        m_commandBlocks.commandEnded(mark.exitCode);
        setApplicationTitle(std::nullopt);
    }
}

void TerminalSession::handleNativePromptMark(const PromptMark& mark) {
    if (mark.kind == "B") {
        if (!m_aiChat && !gridShowsAlternateScreen())
            setNativeInputAnchorFromScreen();
    } else if (mark.kind == "D") {
        callHook(onNativeCommandExited, mark.exitCode);
    }
}

// --- AI chat, cancel, bookmarks -------------------------------------------------------------

void TerminalSession::beginAIChat(std::shared_ptr<TerminalAIChat> chat) {
    if (m_aiChat || !chat)
        return;
    if (!m_isNativeTerminal &&
        (m_screenMode == ScreenMode::alternate || !m_commandBlocks.startAIChatBlock(blockPlace())))
        return;
    setAIChat(std::move(chat));
    m_aiChat->begin();
}

void TerminalSession::closeAIChatBlockIfNeeded() { m_commandBlocks.closeAIChatBlock(); }

void TerminalSession::cancelCurrentCommand() {
    m_input->endPasteWatch();
    writeToPty("\x03"); // at once, ahead of anything waiting behind a barrier
    m_commandBlocks.cancelRunningCommand();
}

void TerminalSession::toggleBookmark(const Uuid& blockID) { m_commandBlocks.toggleBookmark(blockID); }

void TerminalSession::clearBlocks() { m_commandBlocks.clear(); }

// --- Input ----------------------------------------------------------------------------------

void TerminalSession::submit(const std::string& command) {
    if (!m_commandBlocks.isCommandRunning() && isClearCommand(command)) {
        m_commandBlocks.clear();
        return;
    }
    m_commandBlocks.commandSubmitted(command);
    callHook(onCommandSubmitted, command);
    noteNativeInput(command + "\n");
    m_input->submit(command);
}

void TerminalSession::submitExpandedPrompt(const std::string& display, const std::string& expanded) {
    callHook(onCommandSubmitted, display);
    m_input->submitExpandedPrompt(display, expanded);
}

void TerminalSession::sendRaw(std::string text) { m_input->sendRaw(std::move(text)); }

void TerminalSession::sendBracketedPaste(const std::string& text, bool expandIfCollapsed) {
    m_input->sendBracketedPaste(text, expandIfCollapsed);
}

void TerminalSession::sendBracketed(std::string bracketed, bool expandIfCollapsed) {
    m_input->sendBracketed(std::move(bracketed), expandIfCollapsed);
}

void TerminalSession::writeToPty(std::string bytes) {
    if (m_pty->isRunning())
        m_pty->write(std::move(bytes));
}

void TerminalSession::noteNativeInput(std::string_view text) {
    if (!m_isNativeTerminal || m_aiChat || gridShowsAlternateScreen())
        return;
    if (text == "\r" || text == "\n") {
        if (m_nativeInputAnchor) {
            GridCursorPosition cursor;
            const auto rows = nativeScreenRows(cursor);
            if (const auto command = NativeCommandCapture::extract(rows, *m_nativeInputAnchor, int(cursor.row)))
                callHook(onNativeCommandEntered, *command);
        }
        m_nativeInputAnchor.reset();
        return;
    }
    if (text == "\x03" || text == "\x04") {
        m_nativeInputAnchor.reset();
        return;
    }
    if (auto command = NativeCommandCapture::programmaticCommand(text)) {
        m_nativeInputAnchor.reset();
        callHook(onNativeCommandEntered, *command);
        return;
    }
    if (!m_nativeInputAnchor)
        setNativeInputAnchorFromScreen();
}

std::vector<std::string> TerminalSession::nativeScreenRows(GridCursorPosition& cursor) {
    gridEngine().scrollViewportToBottom();
    auto rows = TerminalOutputText::plainTexts(gridEngine().styledLines());
    cursor = gridEngine().viewportCursor().value_or(GridCursorPosition{gridEngine().cursorRow(), gridEngine().cursorCol()});
    return rows;
}

void TerminalSession::setNativeInputAnchorFromScreen() {
    GridCursorPosition cursor;
    const auto rows = nativeScreenRows(cursor);
    NativeCommandCapture::Anchor anchor;
    anchor.row = int(cursor.row);
    anchor.column = int(std::max<std::int64_t>(cursor.col, 0));
    if (cursor.row >= 0 && cursor.row < std::int64_t(rows.size()))
        anchor.promptPrefix = leadingCharacters(rows[std::size_t(cursor.row)], anchor.column);
    m_nativeInputAnchor = std::move(anchor);
}

// --- OSC commands and queries --------------------------------------------------------------

void TerminalSession::titleReceived(const std::string& title) {
    setApplicationTitle(title.empty() ? std::nullopt : std::optional<std::string>(title));
    callHook(onApplicationTitle, title);
}

void TerminalSession::workingDirectoryReported(std::string path) {
    if (m_isolation) {
        auto containerPath = IsolatedWorkspace::resolvedWorkspacePath(path);
        if (!containerPath || !IsolatedWorkspace::hostPath(*containerPath, m_isolation->hostFolder))
            return;
        path = std::move(*containerPath);
    }
    const bool changed = path != m_workingDirectory;
    setWorkingDirectory(path);
    refreshGitBranch();
    if (changed)
        callHook(onWorkingDirectoryChanged, m_workingDirectory);
}

void TerminalSession::notificationReceived(const std::string& body) {
    callHook(onPlainNotification, body);
    TerminalSessionNotifications::instance().post(this, QString::fromStdString(body));
}

void TerminalSession::clipboardReceived(const std::string& text) { callHook(clipboardWriter, text); }

void TerminalSession::promptMarkReceived(const PromptMark& mark) {
    if (m_isNativeTerminal)
        handleNativePromptMark(mark);
    else
        handleSemanticPrompt(mark);
}

void TerminalSession::agentEventReceived(const CLIAgentEvent& event) { callHook(onAgentEvent, event); }

void TerminalSession::commandReported(std::string command) {
    // A native terminal has no blocks to name.
    if (!m_isNativeTerminal)
        m_commandBlocks.commandReported(std::move(command));
}

std::pair<Color, Color> TerminalSession::queryColors() {
    return queryColorProvider ? queryColorProvider() : std::pair(Color::grey(1), Color::grey(0));
}

TerminalQueryResponder::CursorPosition TerminalSession::cursorPosition() {
    TerminalQueryResponder::CursorPosition position;
    if (m_screenMode == ScreenMode::alternate) {
        position.row = gridEngine().cursorRow() + 1;
        position.column = gridEngine().cursorCol() + 1;
    } else if (const auto recorded = m_commandBlocks.recorderCursor()) {
        // The recorder has no screen size: its cursor is told within the pane's.
        position.row = std::min<std::int64_t>(recorded->row + 1, m_rows);
        position.column = std::min<std::int64_t>(recorded->col + 1, m_columns);
    }
    return position;
}

void TerminalSession::reply(const std::string& bytes) {
    callHook(onQueryReply, bytes);
    writeToPty(bytes);
}

void TerminalSession::refreshGitBranch() {
    const std::string directory = m_workingDirectory;
    const std::string hostDirectory = hostWorkingDirectory();
    QPointer<TerminalSession> guard(this);
    auto lookup = branchLookup;
    QThreadPool::globalInstance()->start([guard, directory, hostDirectory, lookup = std::move(lookup)] {
        std::optional<std::string> branch = lookup ? lookup(hostDirectory) : std::nullopt;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, directory, branch = std::move(branch)] {
                // A lookup for a folder the shell has left since is stale.
                if (!guard || guard->m_workingDirectory != directory || guard->m_gitBranch == branch)
                    return;
                guard->m_gitBranch = branch;
                emit guard->gitBranchChanged();
            },
            Qt::QueuedConnection);
    });
}

// --- Published setters ----------------------------------------------------------------------

void TerminalSession::setScreenMode(ScreenMode mode) {
    if (m_screenMode == mode)
        return;
    m_screenMode = mode;
    emit screenModeChanged();
}

void TerminalSession::setWorkingDirectory(const std::string& directory) {
    if (m_workingDirectory == directory)
        return;
    m_workingDirectory = directory;
    emit workingDirectoryChanged();
}

void TerminalSession::setApplicationTitle(std::optional<std::string> title) {
    if (m_applicationTitle == title)
        return;
    m_applicationTitle = std::move(title);
    emit applicationTitleChanged();
}

// --- Text -----------------------------------------------------------------------------------

std::string TerminalSession::copyOutputText(std::optional<std::int64_t> lastLines) {
    if (m_isNativeTerminal)
        return TerminalOutputText::joinLast(TerminalOutputText::plainTexts(gridEngine().styledLines()), lastLines);
    std::vector<std::string> texts;
    const auto add = [&](const Block& block) {
        for (const StyledLine& line : block.outputLines)
            texts.push_back(line.plainText());
    };
    for (const Block& block : blocks())
        add(block);
    if (currentBlock())
        add(*currentBlock());
    return TerminalOutputText::joinLast(texts, lastLines);
}

std::optional<std::string> TerminalSession::fullScreenProgramText(std::optional<std::int64_t> lastLines) {
    const bool showsProgram = m_isNativeTerminal ? gridShowsAlternateScreen() : m_screenMode == ScreenMode::alternate;
    if (!showsProgram)
        return std::nullopt;
    std::vector<std::string> texts;
    for (const StyledLine& line : gridEngine().styledLines())
        texts.emplace_back(TerminalOutputText::withoutTrailingSpaces(line.plainText()));
    return TerminalOutputText::joinLast(texts, lastLines);
}

std::string TerminalSession::programScreenText() const {
    if (m_screenMode == ScreenMode::alternate)
        return TerminalOutputText::joinLast(TerminalOutputText::plainTexts(m_gridFrame.lines), std::nullopt);
    if (!currentBlock())
        return {};
    const auto& lines = currentBlock()->outputLines;
    const std::size_t keep = std::size_t(std::max(m_rows, 24));
    std::vector<std::string> texts;
    for (std::size_t i = lines.size() > keep ? lines.size() - keep : 0; i < lines.size(); ++i)
        texts.push_back(lines[i].plainText());
    return TerminalOutputText::joinLast(texts, std::nullopt);
}

std::string TerminalSession::gridSelectionText(const GridSelection& selection) {
    const GridPoint start = selection.start();
    const GridPoint end = selection.end();
    const std::int64_t top = m_gridFrame.viewportTop;
    const auto lineCount = std::int64_t(m_gridFrame.lines.size());
    if (start.row >= top && end.row < top + lineCount) {
        const GridSelection shifted{{selection.anchor.row - top, selection.anchor.col},
                                    {selection.head.row - top, selection.head.col}};
        return GridSelectionText::extract(TerminalOutputText::plainTexts(m_gridFrame.lines), shifted).value_or("");
    }
    return GridSelectionText::extract(gridEngine().bufferSnapshot().lines, selection).value_or("");
}

std::string TerminalSession::mouseButtonPayload(MouseReportAction action, std::int64_t row, std::int64_t column,
                                                Qt::KeyboardModifiers modifiers) const {
    return TerminalInputPath::mouseButtonPayload(m_modes.mouseModes(), static_cast<TerminalInputPath::MouseAction>(action),
                                                 row, column, modifiers);
}

std::string TerminalSession::mouseWheelPayload(std::int64_t rows, std::int64_t row, std::int64_t column) const {
    return TerminalInputPath::mouseWheelPayload(m_modes.mouseSGRCoordinates(), rows, row, column);
}

void TerminalSession::sendMouseWheel(std::int64_t rows, std::int64_t row, std::int64_t column) {
    const std::string payload = mouseWheelPayload(rows, row, column);
    if (!payload.empty())
        writeToPty(payload);
}

void TerminalSession::deliverWheel(std::int64_t rows, std::int64_t row, std::int64_t column) {
    const TerminalInputPath::WheelContext context{m_modes.mouseModes(), gridShowsAlternateScreen(),
                                                  gridEngine().supportsScrollback(), m_modes.alternateScrollEnabled()};
    const auto delivery = TerminalInputPath::deliverWheel(context, rows, row, column);
    switch (delivery.kind) {
    case TerminalInputPath::WheelDelivery::Kind::nothing:
        break;
    case TerminalInputPath::WheelDelivery::Kind::report:
        writeToPty(delivery.bytes);
        break;
    case TerminalInputPath::WheelDelivery::Kind::scrollGrid:
        scrollGrid(delivery.rows);
        break;
    case TerminalInputPath::WheelDelivery::Kind::sendKeys:
        sendRaw(delivery.bytes);
        break;
    }
}

void TerminalSession::scrollGrid(std::int64_t rows) {
    gridEngine().scrollViewportByRows(rows);
    publishGridIfChanged();
}

void TerminalSession::scrollGridToTop() {
    gridEngine().scrollViewportToTop();
    publishGridIfChanged();
}

void TerminalSession::scrollGridToBottom() {
    gridEngine().scrollViewportToBottom();
    publishGridIfChanged();
}

} // namespace kelvra

#include "moc_TerminalSession.cpp"
