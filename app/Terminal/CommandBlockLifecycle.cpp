#include "Terminal/CommandBlockLifecycle.h"

#include "Terminal/CallHook.h"

#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace kelvra {

std::int64_t CommandBlockLifecycle::restoredBlockCount() const {
    const auto firstLive = std::find_if(m_blocks.begin(), m_blocks.end(), [](const Block& b) { return !b.isRestored; });
    return std::int64_t(firstLive - m_blocks.begin());
}

std::optional<GridCursorPosition> CommandBlockLifecycle::recorderCursor() const {
    if (!m_recorder)
        return std::nullopt;
    return GridCursorPosition{m_recorder->cursorRow(), m_recorder->cursorCol()};
}

void CommandBlockLifecycle::promptStarted() {
    if (!m_aiChatBlockActive && m_currentBlock)
        finishBlock(BlockStatus::finished(0));
    m_phase = Phase::prompt;
}

bool CommandBlockLifecycle::commandStarted(const Place& place) {
    if (m_phase == Phase::running && m_currentBlock) {
        if (m_currentBlock->command.empty() && m_pendingCommand) {
            m_currentBlock->command = *std::exchange(m_pendingCommand, std::nullopt);
            callHook(m_listener.currentBlockChanged);
        }
        return false;
    }
    m_phase = Phase::running;
    startBlock(place, std::exchange(m_pendingCommand, std::nullopt).value_or(std::string()));
    return true;
}

void CommandBlockLifecycle::commandEnded(std::int32_t exitCode) {
    finishBlock(BlockStatus::finished(exitCode));
    releaseRecorder();
    m_phase = Phase::idle;
}

void CommandBlockLifecycle::commandReported(std::string command) {
    if (m_currentBlock && m_currentBlock->command.empty()) {
        m_currentBlock->command = std::move(command);
        callHook(m_listener.currentBlockChanged);
    } else {
        m_pendingCommand = std::move(command);
    }
}

void CommandBlockLifecycle::cancelRunningCommand() {
    if (!m_currentBlock || !m_currentBlock->status.isRunning())
        return;
    m_currentBlock->status = BlockStatus::cancelled();
    callHook(m_listener.currentBlockChanged);
}

void CommandBlockLifecycle::shellExited(int status) {
    if (!m_currentBlock)
        return;
    m_currentBlock->status = BlockStatus::finished(status);
    finishBlock(BlockStatus::finished(status));
}

void CommandBlockLifecycle::appendFinishedBlock(Block block) {
    m_blocks.push_back(std::move(block));
    callHook(m_listener.blocksChanged);
}

void CommandBlockLifecycle::clear() {
    m_blocks.clear();
    callHook(m_listener.blocksChanged);
}

void CommandBlockLifecycle::seedRestoredBlocks(std::vector<Block> restored) {
    if (restored.empty() || !m_blocks.empty() || m_currentBlock)
        return;
    m_blocks = std::move(restored);
    callHook(m_listener.blocksChanged);
}

void CommandBlockLifecycle::toggleBookmark(const Uuid& blockID) {
    const auto found = std::find_if(m_blocks.begin(), m_blocks.end(), [&](const Block& b) { return b.id == blockID; });
    if (found == m_blocks.end())
        return;
    found->isBookmarked = !found->isBookmarked;
    callHook(m_listener.blocksChanged);
}

bool CommandBlockLifecycle::startAIChatBlock(const Place& place) {
    if (m_currentBlock)
        return false;
    m_aiChatBlockActive = true;
    startBlock(place, std::string(kAIChatCommand));
    return true;
}

void CommandBlockLifecycle::closeAIChatBlock() {
    if (!m_aiChatBlockActive)
        return;
    m_aiChatBlockActive = false;
    if (m_currentBlock) {
        m_currentBlock->status = BlockStatus::finished(0); // the chat ends well, also over a cancel
        finishBlock(BlockStatus::finished(0), false);
    }
    releaseRecorder();
}

bool CommandBlockLifecycle::publishRecordedOutput() {
    if (!std::exchange(m_outputRecorded, false))
        return false;
    if (m_currentBlock && m_recorder) {
        // Only the lines that changed since the last call are copied.
        m_recorder->updateSnapshot(m_currentBlock->outputLines);
        m_currentBlock->truncatedLineCount = m_recorder->truncatedLineCount();
        callHook(m_listener.currentBlockChanged);
    }
    return true;
}

void CommandBlockLifecycle::startBlock(const Place& place, std::string command) {
    Block block;
    block.command = std::move(command);
    block.workingDirectory = place.workingDirectory;
    block.gitBranch = place.gitBranch;
    block.startedAt = std::chrono::system_clock::now();
    releaseRecorder();
    m_recorder.emplace(kBlockMaxLines);
    m_currentBlock = std::move(block);
    callHook(m_listener.currentBlockChanged);
}

void CommandBlockLifecycle::finishBlock(BlockStatus status, bool announce) {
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
    callHook(m_listener.currentBlockChanged);
    callHook(m_listener.blocksChanged);
    if (announce)
        callHook(m_listener.commandFinished, m_blocks.back());
}

void CommandBlockLifecycle::releaseRecorder() {
    if (!m_recorder)
        return;
    // Ten thousand lines take milliseconds to free: that happens on a worker, not between two
    // chunks of output on the main thread.
    auto retired = std::make_shared<BlockRecorder>(std::move(*m_recorder));
    m_recorder.reset();
    QThreadPool::globalInstance()->start([retired = std::move(retired)]() mutable { retired.reset(); });
}

} // namespace kelvra
