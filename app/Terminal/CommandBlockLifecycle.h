#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Terminal/Block.h"
#include "Terminal/BlockRecorder.h"
#include "Terminal/GridEngine.h"

namespace kelvra {

// The command blocks of one integrated pane through their life: a block starts with the shell
// integration's command-start mark and takes the command line typed or reported for it, records
// the command's output while it runs, and finishes with the command-end mark, a new prompt, a
// cancel or the shell's exit; the inline AI chat gets a block of its own; finished blocks can be
// bookmarked, cleared, or seeded from the scrollback file. Owned by the session, which feeds it
// the marks and the output tokens and publishes the changes it announces.
class CommandBlockLifecycle final {
public:
    static constexpr std::int64_t kBlockMaxLines = 10'000;
    static constexpr std::string_view kAIChatCommand = "Kelvra AI";

    // What changed, called at once after the change; any may be left unset.
    struct Listener final {
        std::function<void()> blocksChanged;
        std::function<void()> currentBlockChanged;
        // A command's block finished (never the AI chat's); it is the last of blocks().
        std::function<void(const Block&)> commandFinished;
    };
    // Where a block starts: the pane's working directory and branch at that moment.
    struct Place final {
        std::string workingDirectory;
        std::optional<std::string> gitBranch;
    };

    explicit CommandBlockLifecycle(Listener listener) : m_listener(std::move(listener)) {}

    const std::vector<Block>& blocks() const { return m_blocks; }
    const std::optional<Block>& currentBlock() const { return m_currentBlock; }
    // Blocks at the front of blocks() read back from the scrollback file.
    std::int64_t restoredBlockCount() const;
    // Between a command-start mark and the command's end: its output belongs to its block.
    bool isCommandRunning() const { return m_phase == Phase::running; }
    bool isAIChatBlockActive() const { return m_aiChatBlockActive; }
    // Where the running block's output would continue (0-based, unbounded); none without one.
    std::optional<GridCursorPosition> recorderCursor() const;

    // The shell integration's marks: prompt start (A; a command still running was interrupted
    // and finishes with 0), input start (B), command start (C; a repeated one only names the
    // running block) and command end (D).
    void promptStarted();
    void inputStarted() { m_phase = Phase::input; }
    // True when a new block started (the mark was not a repeat for the running command).
    bool commandStarted(const Place& place);
    void commandEnded(std::int32_t exitCode);
    // The command line the shell reports: names the running block when it has none yet, else
    // the next one.
    void commandReported(std::string command);
    // A command line typed into the pane: the next block's command unless the shell reports one.
    void commandSubmitted(std::string command) { m_pendingCommand = std::move(command); }

    // Marks the running block cancelled; its end keeps that status.
    void cancelRunningCommand();
    // The shell's end finishes the running block with its status, also over a cancel.
    void shellExited(int status);
    // A block that never ran (the shell could not start), shown as finished.
    void appendFinishedBlock(Block block);
    // Forgets every finished block.
    void clear();
    // Only into a pane with no blocks yet.
    void seedRestoredBlocks(std::vector<Block> restored);
    void toggleBookmark(const Uuid& blockID);

    // Starts the AI chat's block; false while another block runs.
    bool startAIChatBlock(const Place& place);
    // Finishes the AI chat's block (with 0, also over a cancel, and unannounced) when it is open.
    void closeAIChatBlock();

    // One token of what the running block (or the AI chat's block) shows.
    void record(const AnsiToken& token) {
        if (m_recorder)
            m_recorder->handle(token);
        m_outputRecorded = true;
    }
    // Copies what was recorded since the last call into the running block; true when anything
    // was recorded (and the change announced when a block runs).
    bool publishRecordedOutput();

private:
    enum class Phase { idle, prompt, input, running };

    void startBlock(const Place& place, std::string command);
    // Ends the running block with the recorder's output, `status` (a cancelled block stays
    // cancelled) and the end time, and moves it to the finished blocks; the recorder ends too.
    void finishBlock(BlockStatus status, bool announce = true);
    void releaseRecorder();

    Listener m_listener;
    std::vector<Block> m_blocks;
    std::optional<Block> m_currentBlock;
    std::optional<BlockRecorder> m_recorder;
    Phase m_phase = Phase::idle;
    std::optional<std::string> m_pendingCommand;
    bool m_aiChatBlockActive = false;
    bool m_outputRecorded = false;
};

} // namespace kelvra
