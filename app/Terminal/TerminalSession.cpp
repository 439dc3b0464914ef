#include "Terminal/TerminalSession.h"

#include "Isolation/IsolatedWorkspace.h"
#include "Terminal/GitInfo.h"
#include "Terminal/OscCommand.h"
#include "Terminal/PseudoTerminal.h"
#include "Terminal/ShellIntegration.h"
#include "Terminal/Ghostty/GridEngineFactory.h"
#include "Terminal/TerminalQueryResponder.h"
#include "Terminal/TerminalSessionNotifications.h"
#include "core/DataPaths.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QString>
#include <QThreadPool>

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

void writeToSystemClipboard(const std::string& text) {
    if (!qGuiApp)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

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

} // namespace

TerminalSession::TerminalSession(const Uuid& id, const std::optional<std::string>& workingDirectory,
                                 TerminalEnginePreference enginePreference, bool nativeTerminal,
                                 const std::optional<IsolationSpec>& isolation, QObject* parent)
    : QObject(parent),
      m_id(id),
      m_isNativeTerminal(nativeTerminal),
      m_isolation(isolation),
      m_pty(std::make_unique<PseudoTerminal>()),
      m_scheduler(Scheduler::eventLoop()) {
    clipboardWriter = writeToSystemClipboard;
    m_input = std::make_unique<TerminalInputPath>([this](std::string_view bytes) { writeToPty(bytes); });
    m_input->screenText = [this] { return programScreenText(); };
    m_input->bracketedPasteEnabled = [this] { return m_bracketedPasteEnabled; };
    m_input->onRawInput = [this](const std::string& text) {
        if (onRawInput)
            onRawInput(text);
        noteNativeInput(text);
    };
    branchLookup = [](const std::string& directory) { return GitInfo::currentBranch(directory); };

    m_workingDirectory = workingDirectory && isDirectory(*workingDirectory)
                             ? *workingDirectory
                             : DataPaths::homeDirectory().string();

    m_grid = makeGridEngine(enginePreference, 80, 24);
    m_gridFrame = TerminalGridFrame::fromGrid(*m_grid);

    if (m_isNativeTerminal)
        m_screenMode = ScreenMode::alternate;
}

TerminalSession::~TerminalSession() {
    if (m_syncReleaseTask)
        m_scheduler->cancel(*m_syncReleaseTask);
    if (m_launchFallbackTask)
        m_scheduler->cancel(*m_launchFallbackTask);
}

void TerminalSession::setScheduler(std::shared_ptr<Scheduler> scheduler) {
    m_scheduler = std::move(scheduler);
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
    return IsolatedWorkspace::standardizedPath(hostFolder);
}

std::string TerminalSession::displayWorkingDirectory() const {
    return DataPaths::abbreviatingHome(m_workingDirectory);
}

std::int64_t TerminalSession::restoredBlockCount() const {
    const auto firstLive = std::find_if(m_blocks.begin(), m_blocks.end(), [](const Block& b) { return !b.isRestored; });
    return std::int64_t(firstLive - m_blocks.begin());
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
            guard->receiveOutput(chunk);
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
        m_blocks.push_back(std::move(failure));
        emit blocksChanged();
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
    m_launchFallbackTask = m_scheduler->schedule(kLaunchFallbackDelay, [guard] {
        if (!guard)
            return;
        guard->m_launchFallbackTask.reset();
        if (auto queued = std::exchange(guard->m_queuedLaunchCommand, std::nullopt))
            guard->submit(*queued);
    });
}

void TerminalSession::handleExit(int status) {
    // Everything the shell wrote belongs to the pane before its end is.
    if (!m_backlog.isEmpty()) {
        while (!m_backlog.isEmpty())
            parseOutput(m_backlog.take(SIZE_MAX));
        finishBatch();
    }
    m_isShellRunning = false;
    emit isShellRunningChanged();
    if (m_currentBlock) {
        // The shell's own end decides the status, also over a cancel.
        m_currentBlock->status = BlockStatus::finished(status);
        finishBlock(BlockStatus::finished(status));
    }
    if (onShellExited)
        onShellExited();
}

void TerminalSession::relocateBeforeStart(const std::string& path) {
    if (m_isShellRunning || !isDirectory(path))
        return;
    setWorkingDirectory(path);
}

void TerminalSession::seedRestoredBlocks(std::vector<Block> restored) {
    if (restored.empty() || !m_blocks.empty() || m_currentBlock)
        return;
    m_blocks = std::move(restored);
    emit blocksChanged();
}

void TerminalSession::terminate() { m_pty->terminate(); }

void TerminalSession::resize(int columns, int rows) {
    if (columns == m_columns && rows == m_rows)
        return;
    m_columns = std::max(columns, 2);
    m_rows = std::max(rows, 2);
    m_grid->resize(m_columns, m_rows);
    publishGridIfChanged();
    if (m_pty->masterFD() >= 0)
        m_pty->setWindowSize(windowSizeField(m_columns), windowSizeField(m_rows));
}

void TerminalSession::publishGridIfChanged() {
    if (m_synchronizedOutput || m_gridGeneration == m_grid->generation())
        return;
    m_gridFrame = TerminalGridFrame::fromGrid(*m_grid);
    m_gridGeneration = m_grid->generation();
    emit gridGenerationChanged();
}

// --- Output ---------------------------------------------------------------------------------

void TerminalSession::consume(std::string_view bytes) {
    if (m_consuming) {
        m_deferredOutput.append(bytes);
        return;
    }
    if (!m_backlog.isEmpty()) {
        // Behind the child's output that is not shown yet.
        m_backlog.append(QByteArray(bytes.data(), qsizetype(bytes.size())));
        return;
    }
    parseOutput(bytes);
    finishBatch();
}

void TerminalSession::setOutputTurnBudget(std::chrono::microseconds budget) { m_outputTurnBudget = budget; }

void TerminalSession::receiveOutput(const QByteArray& chunk) {
    // Parsed on the next turn, together with every other chunk handed over meanwhile.
    m_backlog.append(chunk);
    if (!m_backlogDrainScheduled)
        scheduleDrain();
}

void TerminalSession::scheduleDrain() {
    m_backlogDrainScheduled = true;
    QMetaObject::invokeMethod(this, &TerminalSession::drainBacklog, Qt::QueuedConnection);
}

void TerminalSession::drainBacklog() {
    m_backlogDrainScheduled = false;
    // A program flooding its pane must not hold the main thread: output is parsed in slices
    // until the turn's time or size budget is spent (publishing costs about as much again as
    // parsing, per line), and published once; the rest waits for a later turn, and the terminal
    // is read only a little ahead (the program then waits for us, not the interface).
    const auto deadline = std::chrono::steady_clock::now() + m_outputTurnBudget;
    std::size_t parsed = 0;
    do {
        const std::string_view slice = m_backlog.take(kOutputSliceBytes);
        parsed += slice.size();
        parseOutput(slice);
    } while (!m_backlog.isEmpty() && parsed < kOutputTurnMaxBytes && std::chrono::steady_clock::now() < deadline);
    finishBatch();

    m_pty->setReadingPaused(m_backlog.size() >= kBacklogReadAheadLimit);
    if (!m_backlog.isEmpty())
        scheduleDrain();
}

void TerminalSession::parseOutput(std::string_view bytes) {
    m_consuming = true;
    auto onToken = [this](const AnsiToken& token) { handleToken(token); };
    std::string deferred;
    while (true) {
        if (m_grid->prefersRawInput())
            m_grid->feedRaw(bytes);
        m_parser.feed(bytes, onToken);
        if (m_deferredOutput.empty())
            break;
        deferred = std::exchange(m_deferredOutput, std::string());
        bytes = deferred;
    }
    m_consuming = false;
}

void TerminalSession::finishBatch() {
    bool blockChanged = false;
    if (m_currentBlockNeedsSync && !m_synchronizedOutput) {
        m_currentBlockNeedsSync = false;
        syncCurrentBlockOutput();
        blockChanged = true;
    }
    if (m_screenMode == ScreenMode::alternate && !m_synchronizedOutput && m_gridGeneration != m_grid->generation())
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
        handleOSC(token.text);
        return;
    case AnsiToken::Kind::esc:
        if (token.final == U'c' && token.intermediates.empty()) {
            resetMouseModes();
            m_bracketedPasteEnabled = false;
            m_applicationCursorKeys = false;
        }
        break;
    case AnsiToken::Kind::csi:
        if (!token.isPrivate) {
            if (respondToTerminalQuery(token))
                return;
        } else {
            bool consumed = false;
            handlePrivateMode(token, consumed);
            if (consumed)
                return;
        }
        break;
    default:
        break;
    }
    route(token);
}

void TerminalSession::handlePrivateMode(const AnsiToken& token, bool& consumed) {
    // Only "h" and "l" switch anything: a mode query ("$p") or save ("s") names the same modes
    // and must leave the screen as it is.
    const bool isSet = token.final == U'h' && token.intermediates.empty();
    const bool isReset = token.final == U'l' && token.intermediates.empty();
    if (!isSet && !isReset)
        return;
    const auto& params = token.params;

    for (const std::int64_t mode : params) {
        if (mode == 1000 || mode == 1002 || mode == 1003)
            m_mouseTrackingMode = isSet ? std::optional<int>(int(mode)) : std::nullopt;
        else if (mode == 1006)
            m_mouseSGRCoordinates = isSet;
        else if (mode == 1)
            m_applicationCursorKeys = isSet;
    }

    consumed = true;
    const std::int64_t first = params.empty() ? 0 : params[0];
    if (first == 47 || first == 1047 || first == 1049) {
        m_declaredAlternateScreen = isSet;
        if (m_isNativeTerminal) {
            if (isReset)
                resetMouseModes();
            if (!m_grid->prefersRawInput())
                m_grid->reset();
            return;
        }
        if (isSet) {
            if (!m_grid->prefersRawInput())
                m_grid->reset();
            setScreenMode(ScreenMode::alternate);
        } else {
            exitAlternateScreen();
        }
        return;
    }
    if (std::find(params.begin(), params.end(), 1007) != params.end()) {
        m_alternateScrollEnabled = isSet;
        return;
    }
    if (first == 2026) {
        if (isSet) {
            beginSynchronizedFrame();
        } else {
            m_synchronizedOutput = false;
            if (m_syncReleaseTask)
                m_scheduler->cancel(*std::exchange(m_syncReleaseTask, std::nullopt));
        }
        return;
    }
    if (first == 2004) {
        m_bracketedPasteEnabled = isSet;
        return;
    }
    if (std::any_of(params.begin(), params.end(),
                    [](std::int64_t m) { return m == 1000 || m == 1002 || m == 1003 || m == 1006; }))
        return;
    consumed = false;
}

void TerminalSession::route(const AnsiToken& token) {
    if (m_screenMode == ScreenMode::alternate) {
        if (!m_grid->prefersRawInput())
            m_grid->handle(token);
        if (token.kind == AnsiToken::Kind::text && onRawOutput)
            onRawOutput(token.text);
        return;
    }
    if (m_aiChatBlockActive) {
        if (m_recorder)
            m_recorder->handle(token);
        m_currentBlockNeedsSync = true;
        return;
    }
    if (m_phase != IntegrationPhase::running)
        return;
    if (token.kind == AnsiToken::Kind::csi && !token.isPrivate && token.intermediates.empty() &&
        (token.final == U'H' || token.final == U'f') && !token.params.empty() && token.params[0] >= 2) {
        // A command addressing the cursor below the first row is a full-screen program that did
        // not declare the alternate screen.
        m_syntheticAltScreen = true;
        if (!m_grid->prefersRawInput())
            m_grid->reset();
        setScreenMode(ScreenMode::alternate);
        if (!m_grid->prefersRawInput())
            m_grid->handle(token);
        return;
    }
    if (m_recorder)
        m_recorder->handle(token);
    m_currentBlockNeedsSync = true;
    if (token.kind == AnsiToken::Kind::text && onRawOutput)
        onRawOutput(token.text);
}

void TerminalSession::syncCurrentBlockOutput() {
    if (!m_currentBlock || !m_recorder)
        return;
    // Only the lines that changed since the last chunk are copied.
    m_recorder->updateSnapshot(m_currentBlock->outputLines);
    m_currentBlock->truncatedLineCount = m_recorder->truncatedLineCount();
    publishCurrentBlock();
}

void TerminalSession::exitAlternateScreen() {
    m_syntheticAltScreen = false;
    m_declaredAlternateScreen = false;
    setScreenMode(ScreenMode::blocks);
    m_gridGeneration = m_grid->generation();
    resetMouseModes();
}

void TerminalSession::resetMouseModes() {
    m_mouseTrackingMode.reset();
    m_mouseSGRCoordinates = false;
    m_alternateScrollEnabled = true;
}

void TerminalSession::beginSynchronizedFrame() {
    if (m_synchronizedOutput)
        return;
    m_synchronizedOutput = true;
    if (m_syncReleaseTask)
        m_scheduler->cancel(*m_syncReleaseTask);
    QPointer<TerminalSession> guard(this);
    m_syncReleaseTask = m_scheduler->schedule(kSynchronizedOutputLimit, [guard] {
        if (!guard)
            return;
        guard->m_syncReleaseTask.reset();
        guard->releaseSynchronizedFrame();
    });
}

void TerminalSession::releaseSynchronizedFrame() {
    if (!m_synchronizedOutput)
        return;
    m_synchronizedOutput = false;
    if (m_syncReleaseTask)
        m_scheduler->cancel(*std::exchange(m_syncReleaseTask, std::nullopt));
    finishBatch();
}

void TerminalSession::endSynchronizedFrame() {
    m_synchronizedOutput = false;
    if (m_syncReleaseTask)
        m_scheduler->cancel(*std::exchange(m_syncReleaseTask, std::nullopt));
}

void TerminalSession::finishBlock(BlockStatus status, bool announce) {
    if (!m_currentBlock)
        return;
    if (m_recorder) {
        m_recorder->updateFinalSnapshot(m_currentBlock->outputLines);
        m_currentBlock->truncatedLineCount = m_recorder->truncatedLineCount();
    }
    releaseRecorder();
    if (m_currentBlock->status.kind() != BlockStatus::Kind::cancelled)
        m_currentBlock->status = status;
    m_currentBlock->finishedAt = std::chrono::system_clock::now();

    // Moved, never copied: a block holds up to 10,000 styled lines.
    m_blocks.push_back(std::move(*m_currentBlock));
    m_currentBlock.reset();
    emit currentBlockChanged();
    emit blocksChanged();
    if (announce && onCommandFinished)
        onCommandFinished(m_blocks.back());
}

void TerminalSession::releaseRecorder() {
    if (!m_recorder)
        return;
    // Ten thousand lines take milliseconds to free: that happens on a worker, not between two
    // chunks of output on the main thread.
    auto retired = std::make_shared<BlockRecorder>(std::move(*m_recorder));
    m_recorder.reset();
    QThreadPool::globalInstance()->start([retired = std::move(retired)]() mutable { retired.reset(); });
}

void TerminalSession::startBlock(std::string command) {
    Block block;
    block.command = std::move(command);
    block.workingDirectory = m_workingDirectory;
    block.gitBranch = m_gitBranch;
    block.startedAt = std::chrono::system_clock::now();
    releaseRecorder();
    m_recorder.emplace(kBlockMaxLines);
    m_currentBlock = std::move(block);
    emit currentBlockChanged();
}

void TerminalSession::handleSemanticPrompt(std::string_view argument) {
    const auto fields = OscCommand::pieces(argument, ';');
    const std::string_view mark = fields.front();

    if (mark == "A") {
        if (m_syntheticAltScreen)
            exitAlternateScreen();
        resetMouseModes();
        endSynchronizedFrame();
        if (!m_aiChatBlockActive && m_currentBlock) {
            // A new prompt without the end of the command: the command was interrupted.
            finishBlock(BlockStatus::finished(0));
        }
        m_phase = IntegrationPhase::prompt;
    } else if (mark == "B") {
        m_phase = IntegrationPhase::input;
        if (auto queued = std::exchange(m_queuedLaunchCommand, std::nullopt)) {
            if (m_launchFallbackTask)
                m_scheduler->cancel(*std::exchange(m_launchFallbackTask, std::nullopt));
            submit(*queued);
        }
    } else if (mark == "C") {
        if (m_aiChatBlockActive && m_aiChat)
            m_aiChat->abandon();
        if (m_phase == IntegrationPhase::running && m_currentBlock) {
            if (m_currentBlock->command.empty() && m_pendingCommand) {
                m_currentBlock->command = *std::exchange(m_pendingCommand, std::nullopt);
                publishCurrentBlock();
            }
            return;
        }
        m_phase = IntegrationPhase::running;
        endSynchronizedFrame();
        startBlock(std::exchange(m_pendingCommand, std::nullopt).value_or(std::string()));
    } else if (mark == "D") {
        if (m_syntheticAltScreen)
            exitAlternateScreen();
        endSynchronizedFrame();
        const std::int32_t code =
            OscCommand::exitCode(fields.size() > 1 ? std::optional<std::string_view>(fields[1]) : std::nullopt);
        finishBlock(BlockStatus::finished(code));
        releaseRecorder();
        m_phase = IntegrationPhase::idle;
        setApplicationTitle(std::nullopt);
    }
}

// --- AI chat, cancel, bookmarks -------------------------------------------------------------

void TerminalSession::beginAIChat(std::shared_ptr<TerminalAIChat> chat) {
    if (m_aiChat || !chat)
        return;
    if (!m_isNativeTerminal) {
        if (m_screenMode == ScreenMode::alternate || m_currentBlock)
            return;
        m_aiChatBlockActive = true;
        startBlock(std::string(kAIChatCommand));
    }
    setAIChat(std::move(chat));
    m_aiChat->begin();
}

void TerminalSession::closeAIChatBlockIfNeeded() {
    if (!m_aiChatBlockActive)
        return;
    m_aiChatBlockActive = false;
    if (m_currentBlock) {
        m_currentBlock->status = BlockStatus::finished(0); // the chat ends well, also over a cancel
        finishBlock(BlockStatus::finished(0), false);
    }
    releaseRecorder();
}

void TerminalSession::cancelCurrentCommand() {
    m_input->endPasteWatch();
    writeToPty("\x03"); // at once, ahead of anything waiting behind a barrier
    if (m_currentBlock && m_currentBlock->status.isRunning()) {
        m_currentBlock->status = BlockStatus::cancelled();
        publishCurrentBlock();
    }
}

void TerminalSession::toggleBookmark(const Uuid& blockID) {
    const auto found = std::find_if(m_blocks.begin(), m_blocks.end(), [&](const Block& b) { return b.id == blockID; });
    if (found == m_blocks.end())
        return;
    found->isBookmarked = !found->isBookmarked;
    emit blocksChanged();
}

// --- Input ----------------------------------------------------------------------------------

void TerminalSession::submit(const std::string& command) {
    if (m_phase != IntegrationPhase::running) {
        const auto first = command.find_first_not_of(" \t\r\n\v\f");
        const auto last = command.find_last_not_of(" \t\r\n\v\f");
        if (first != std::string::npos && command.substr(first, last - first + 1) == "clear") {
            m_blocks.clear();
            emit blocksChanged();
            return;
        }
    }
    m_pendingCommand = command;
    if (onCommandSubmitted)
        onCommandSubmitted(command);
    noteNativeInput(command + "\n");
    m_input->submit(command);
}

void TerminalSession::submitExpandedPrompt(const std::string& display, const std::string& expanded) {
    if (onCommandSubmitted)
        onCommandSubmitted(display);
    m_input->submitExpandedPrompt(display, expanded);
}

void TerminalSession::sendRaw(const std::string& text) { m_input->sendRaw(text); }

void TerminalSession::sendBracketedPaste(const std::string& text, bool expandIfCollapsed) {
    m_input->sendBracketedPaste(text, expandIfCollapsed);
}

void TerminalSession::writeToPty(std::string_view bytes) {
    if (m_pty->isRunning())
        m_pty->write(bytes);
}

void TerminalSession::noteNativeInput(std::string_view text) {
    if (!m_isNativeTerminal || m_aiChat || m_grid->activeScreenIsAlternate() || m_declaredAlternateScreen)
        return;
    if (text == "\r" || text == "\n") {
        if (m_nativeInputAnchor) {
            GridCursorPosition cursor;
            const auto rows = nativeScreenRows(cursor);
            const auto command = NativeCommandCapture::extract(rows, *m_nativeInputAnchor, int(cursor.row));
            if (command && onNativeCommandEntered)
                onNativeCommandEntered(*command);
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
        if (onNativeCommandEntered)
            onNativeCommandEntered(*command);
        return;
    }
    if (!m_nativeInputAnchor)
        setNativeInputAnchorFromScreen();
}

std::vector<std::string> TerminalSession::nativeScreenRows(GridCursorPosition& cursor) {
    m_grid->scrollViewportToBottom();
    auto rows = TerminalOutputText::plainTexts(m_grid->styledLines());
    cursor = m_grid->viewportCursor().value_or(GridCursorPosition{m_grid->cursorRow(), m_grid->cursorCol()});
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

// --- Queries and OSC ------------------------------------------------------------------------

bool TerminalSession::respondToTerminalQuery(const AnsiToken& token) {
    const auto reply = TerminalQueryResponder::reply(
        token.params, token.intermediates, token.final, token.isPrivate, [this] {
            TerminalQueryResponder::CursorPosition position;
            if (m_screenMode == ScreenMode::alternate) {
                position.row = m_grid->cursorRow() + 1;
                position.column = m_grid->cursorCol() + 1;
            } else if (m_recorder) {
                position.row = std::min<std::int64_t>(m_recorder->cursorRow() + 1, m_rows);
                position.column = std::min<std::int64_t>(m_recorder->cursorCol() + 1, m_columns);
            }
            return position;
        });
    if (!reply)
        return false;
    writeReply(*reply);
    return true;
}

void TerminalSession::writeReply(const std::string& reply) {
    if (onQueryReply)
        onQueryReply(reply);
    writeToPty(reply);
}

void TerminalSession::handleOSC(std::string_view payload) {
    const auto split = OscCommand::split(payload);
    if (!split)
        return;
    const std::string_view argument = split->argument;
    switch (split->number) {
    case 0:
    case 2: {
        const std::string title = OscCommand::capped(argument);
        setApplicationTitle(title.empty() ? std::nullopt : std::optional<std::string>(title));
        if (onApplicationTitle)
            onApplicationTitle(title);
        return;
    }
    case 7:
        handleWorkingDirectoryReport(argument);
        return;
    case 9: {
        const std::string body = OscCommand::capped(argument);
        if (onPlainNotification)
            onPlainNotification(body);
        postNotification(body);
        return;
    }
    case 10:
    case 11:
    case 12: {
        if (argument != "?")
            return;
        const auto [foreground, background] =
            queryColorProvider ? queryColorProvider() : std::pair(Color::grey(1), Color::grey(0));
        const Color& color = split->number == 11 ? background : foreground;
        writeReply("\x1b]" + std::to_string(split->number) + ";" + OscCommand::colorString(color) + "\x1b\\");
        return;
    }
    case 52: {
        const auto parts = OscCommand::pieces(argument, ';', 2);
        if (parts.size() != 2)
            return;
        if (auto text = OscCommand::decodeClipboardPayload(parts[1]); text && !text->empty() && clipboardWriter)
            clipboardWriter(*text);
        return;
    }
    case 133:
        if (m_isNativeTerminal)
            handleNativePromptMark(argument);
        else
            handleSemanticPrompt(argument);
        return;
    case 777: {
        if (auto event = CLIAgentEvent::parse(argument)) {
            if (onAgentEvent)
                onAgentEvent(*event);
            return;
        }
        const auto parts = OscCommand::pieces(argument, ';', 3);
        if (parts.size() != 3 || parts[0] != "notify")
            return;
        const std::string body = OscCommand::capped(parts[2]);
        if (onPlainNotification)
            onPlainNotification(body);
        postNotification(body);
        return;
    }
    case 6973: {
        if (m_isNativeTerminal)
            return;
        auto command = OscCommand::decodeCommandReport(argument);
        if (!command)
            return;
        if (m_currentBlock && m_currentBlock->command.empty()) {
            m_currentBlock->command = std::move(*command);
            publishCurrentBlock();
        } else {
            m_pendingCommand = std::move(*command);
        }
        return;
    }
    default:
        return;
    }
}

void TerminalSession::handleWorkingDirectoryReport(std::string_view argument) {
    auto path = OscCommand::fileURLPath(argument);
    if (!path)
        return;
    if (m_isolation) {
        auto containerPath = IsolatedWorkspace::resolvedWorkspacePath(*path);
        if (!containerPath || !IsolatedWorkspace::hostPath(*containerPath, m_isolation->hostFolder))
            return;
        path = std::move(containerPath);
    }
    const bool changed = *path != m_workingDirectory;
    setWorkingDirectory(*path);
    refreshGitBranch();
    if (changed && onWorkingDirectoryChanged)
        onWorkingDirectoryChanged(m_workingDirectory);
}

void TerminalSession::handleNativePromptMark(std::string_view argument) {
    const auto fields = OscCommand::pieces(argument, ';');
    if (fields[0] == "B") {
        if (!m_aiChat && !m_grid->activeScreenIsAlternate() && !m_declaredAlternateScreen)
            setNativeInputAnchorFromScreen();
    } else if (fields[0] == "D") {
        const std::int32_t code =
            OscCommand::exitCode(fields.size() > 1 ? std::optional<std::string_view>(fields[1]) : std::nullopt);
        if (onNativeCommandExited)
            onNativeCommandExited(code);
    }
}

void TerminalSession::postNotification(const std::string& body) {
    TerminalSessionNotifications::instance().post(this, QString::fromStdString(body));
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
        return TerminalOutputText::joinLast(TerminalOutputText::plainTexts(m_grid->styledLines()), lastLines);
    std::vector<std::string> texts;
    const auto add = [&](const Block& block) {
        for (const StyledLine& line : block.outputLines)
            texts.push_back(line.plainText());
    };
    for (const Block& block : m_blocks)
        add(block);
    if (m_currentBlock)
        add(*m_currentBlock);
    return TerminalOutputText::joinLast(texts, lastLines);
}

std::optional<std::string> TerminalSession::fullScreenProgramText(std::optional<std::int64_t> lastLines) {
    const bool showsProgram = m_isNativeTerminal ? (m_grid->activeScreenIsAlternate() || m_declaredAlternateScreen)
                                                 : m_screenMode == ScreenMode::alternate;
    if (!showsProgram)
        return std::nullopt;
    std::vector<std::string> texts;
    for (const StyledLine& line : m_grid->styledLines())
        texts.emplace_back(TerminalOutputText::withoutTrailingSpaces(line.plainText()));
    return TerminalOutputText::joinLast(texts, lastLines);
}

std::string TerminalSession::programScreenText() const {
    if (m_screenMode == ScreenMode::alternate)
        return TerminalOutputText::joinLast(TerminalOutputText::plainTexts(m_gridFrame.lines), std::nullopt);
    if (!m_currentBlock)
        return {};
    const auto& lines = m_currentBlock->outputLines;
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
    return GridSelectionText::extract(m_grid->bufferSnapshot().lines, selection).value_or("");
}

std::string TerminalSession::mouseButtonPayload(MouseReportAction action, std::int64_t row, std::int64_t column,
                                                Qt::KeyboardModifiers modifiers) const {
    return TerminalInputPath::mouseButtonPayload({m_mouseTrackingMode, m_mouseSGRCoordinates},
                                                 static_cast<TerminalInputPath::MouseAction>(action), row, column,
                                                 modifiers);
}

std::string TerminalSession::mouseWheelPayload(std::int64_t rows, std::int64_t row, std::int64_t column) const {
    return TerminalInputPath::mouseWheelPayload(m_mouseSGRCoordinates, rows, row, column);
}

void TerminalSession::sendMouseWheel(std::int64_t rows, std::int64_t row, std::int64_t column) {
    const std::string payload = mouseWheelPayload(rows, row, column);
    if (!payload.empty())
        writeToPty(payload);
}

void TerminalSession::deliverWheel(std::int64_t rows, std::int64_t row, std::int64_t column) {
    const TerminalInputPath::WheelContext context{{m_mouseTrackingMode, m_mouseSGRCoordinates},
                                                  m_grid->activeScreenIsAlternate() || m_declaredAlternateScreen,
                                                  m_grid->supportsScrollback(),
                                                  m_alternateScrollEnabled};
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
    m_grid->scrollViewportByRows(rows);
    publishGridIfChanged();
}

void TerminalSession::scrollGridToTop() {
    m_grid->scrollViewportToTop();
    publishGridIfChanged();
}

void TerminalSession::scrollGridToBottom() {
    m_grid->scrollViewportToBottom();
    publishGridIfChanged();
}

} // namespace kelvra
