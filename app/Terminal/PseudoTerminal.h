#pragma once

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "Process/ChildExitWatcher.h"

class QSocketNotifier;
class QTimer;

namespace kelvra {

// The fork of a pseudo-terminal failed; carries errno. Shown as "forkFailed(<errno>)".
class PseudoTerminalError final : public std::runtime_error {
public:
    explicit PseudoTerminalError(int errorNumber);
    int errorNumber() const { return m_errorNumber; }

private:
    int m_errorNumber;
};

// The operating-system end of one terminal pane: a child started in a new pseudo-terminal, its
// output handed out as raw chunks, typed bytes written to it in call order, its exit status
// reported, and its process group hung up (then killed) when the pane closes. Knows nothing of
// escape sequences. Owned by the pane's TerminalSession; lives on the main thread, where every
// callback is delivered. The terminal is served by a thread of its own: a read can wait for the
// kernel's terminal worker, a program flooding its pane must not stall the interface, and input
// the program is slow to take (a large paste) is written there instead of waking the interface
// each time the terminal frees a few bytes.
class PseudoTerminal final : public QObject {
    Q_OBJECT

public:
    static constexpr int readChunkSize = 65536;
    static constexpr std::chrono::milliseconds defaultHangUpGracePeriod{3000};

    explicit PseudoTerminal(QObject* parent = nullptr);
    // A child still running is hung up and handed to a reaper that kills its group after the
    // grace period and reaps it, so no zombie outlives the pane.
    ~PseudoTerminal() override;

    // Set by the owner before start. A callback may destroy this object.
    std::function<void(const QByteArray&)> onData; // each chunk of output, in order
    std::function<void(int)> onExit; // once: the exit code, or 128 + the signal that ended the child

    // Starts executable (absolute, no PATH search) with exactly this environment. The child gets
    // default signal dispositions, an empty signal mask and no descriptor beyond 0, 1 and 2; an
    // exec failure shows up as exit status 127. Throws PseudoTerminalError when the fork fails,
    // std::invalid_argument when a variable cannot be passed (see ProcessEnvironment::entries).
    void start(const std::string& executable, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment,
               const std::optional<std::string>& workingDirectory, std::uint16_t initialColumns,
               std::uint16_t initialRows);

    // Queues bytes for the child and returns at once. Nothing is lost while the terminal is
    // open: what the terminal cannot take at once is handed to the terminal's thread, which
    // writes it, and everything written after it, in call order as the program reads. A string
    // handed over is kept as it is and written from by offset, so a large paste is not copied
    // again; the other forms copy.
    void write(std::string&& bytes);
    void write(std::string_view bytes);
    void write(const QByteArray& bytes);

    // Hangs up the child's process group and stops reading; after the grace period the group
    // is killed. The exit is still reported through onExit.
    void terminate();

    // TIOCSWINSZ on the master: rows, columns, zero pixel sizes. False when no terminal is open.
    bool setWindowSize(std::uint16_t columns, std::uint16_t rows);

    // While paused no output is read (except the last at the child's exit), so a program that
    // floods the terminal waits for its owner instead of filling memory. Safe on the main thread.
    void setReadingPaused(bool paused);

    int masterFD() const { return m_masterFD; }
    pid_t childPID() const { return m_child.pid(); }
    bool isRunning() const { return m_running; }

    void setHangUpGracePeriod(std::chrono::milliseconds grace) { m_grace = grace; }
    // Bytes accepted by write() that the terminal has not taken yet.
    qsizetype pendingWriteSize() const { return m_pendingSize.load(std::memory_order_acquire); }

private:
    enum class ReadResult { data, again, ended };

    // Input waiting for the terminal, written from `offset` on.
    struct PendingWrite {
        std::string bytes;
        std::size_t offset = 0;
    };

    ReadResult readChunk(QByteArray& chunk);
    void startReader();
    void readLoop();
    // On the terminal's thread: reads what waits and hands it to the main thread. False once the
    // terminal reported its end.
    bool takeOutput(QByteArray& chunk);
    // On the terminal's thread: writes what waits until the terminal is full or, while the
    // program echoes, one slice. False once the terminal refused input for good.
    bool writePending(PendingWrite& current);
    // Takes `count` written bytes off the waiting total.
    void noteWritten(std::size_t count);
    // Stops the terminal's thread and waits for it; what it read stays in the inbox, what it had
    // still to write is dropped.
    void stopReader();
    void wakeReader() const;
    // On the main thread: hands out what the reader gathered, then handles its end of reading.
    void deliverInbox();
    void dropPending();
    void handleChildExit();
    void stopReading();
    void watchChildExit();
    void killChildGroup(int signal) const;
    bool deliver(const QByteArray& chunk);

    int m_masterFD = -1;
    ChildExitWatcher m_child;
    bool m_running = false;
    bool m_hungUp = false;
    std::chrono::milliseconds m_grace = defaultHangUpGracePeriod;
    // Input the terminal's thread is to write, oldest first (under m_outboxMutex). Bytes it took
    // out to write stay counted in m_pendingSize until written: while that is above zero, new
    // input queues behind them.
    std::mutex m_outboxMutex;
    std::deque<PendingWrite> m_outbox;
    std::atomic<qsizetype> m_pendingSize = 0;
    // The terminal's thread and what it shares with the main thread (under m_inboxMutex).
    std::thread m_reader;
    int m_wakeFD = -1; // an eventfd the thread polls beside the master
    std::mutex m_inboxMutex;
    std::deque<QByteArray> m_inbox; // chunks of at most readChunkSize
    qsizetype m_inboxSize = 0;
    bool m_deliveryPosted = false;
    bool m_readerEnded = false; // the master reported its end or an error
    bool m_readerStopping = false;
    bool m_readingPaused = false;
    std::unique_ptr<QSocketNotifier> m_exitNotifier;
    std::unique_ptr<QTimer> m_exitPoll;
    std::unique_ptr<QTimer> m_killTimer;
};

} // namespace kelvra
