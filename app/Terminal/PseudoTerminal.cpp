#include "Terminal/PseudoTerminal.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "Process/CStringArray.h"
#include "core/ProcessEnvironment.h"

namespace kelvra {

namespace {

// A drain at exit stops after this much, so a background job that keeps the terminal open and
// writes without end cannot hold up the exit report.
constexpr int maxDrainReads = 256;

// While the program echoes, input goes in slices of this much with a look for output between
// them: a terminal whose reader falls behind drops echoed characters. A program that turned echo
// off (every agent and full-screen program does) sends nothing back for its input and gets as
// much as the terminal takes.
constexpr std::size_t writeSliceSize = 1024;

// Whether the program's side of the terminal echoes input; the master reports its settings.
bool echoes(int masterFD) {
    termios settings{};
    return ::tcgetattr(masterFD, &settings) != 0 || (settings.c_lflag & ECHO) != 0;
}

// The reader stops reading while this much output waits for the main thread.
constexpr qsizetype inboxLimit = 256 * 1024;

// The exit code, 128 + the signal that ended the child, or -1 when someone else reaped it and
// its status is unknown.
int statusFromExit(const ChildExitWatcher::Exit& exit) {
    switch (exit.kind) {
    case ChildExitWatcher::Exit::Kind::exited:
        return exit.number;
    case ChildExitWatcher::Exit::Kind::signalled:
        return 128 + exit.number;
    case ChildExitWatcher::Exit::Kind::lost:
        break;
    }
    return -1;
}

// The child's stack: it runs only until execve, in a few small frames.
constexpr std::size_t childStackSize = 128 * 1024;

// What the child needs, made ready before it starts: it may not allocate.
struct ChildLaunch {
    const char* executable;
    char* const* argv;
    char* const* envp;
    const char* workingDirectory;
    const char* terminal; // the slave side's path
    int tableSize;
};

// The child until execve. It shares the application's memory (the clone of a large process is
// what starting a shell cost), so everything in here must stay async-signal-safe and write
// nothing the application reads. It starts with every signal blocked.
int runChild(void* argument) {
    const auto& launch = *static_cast<const ChildLaunch*>(argument);
    // The application ignores SIGPIPE and may block signals on its threads; a shell must start
    // from the defaults, or pipelines such as `yes | head -n1` never end. The dispositions are
    // the child's own; only they make unblocking safe, since a handler of the application would
    // run on the application's memory.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &defaultAction, nullptr);

    // A session of its own with the terminal as its controlling terminal and standard streams.
    ::setsid();
    const int slave = ::open(launch.terminal, O_RDWR | O_NOCTTY);
    if (slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0)
        ::_exit(127);
    for (int stream = 0; stream < 3; ++stream)
        ::dup2(slave, stream);

    sigset_t empty;
    sigemptyset(&empty);
    ::sigprocmask(SIG_SETMASK, &empty, nullptr);

#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
#endif
        for (int fd = 3; fd < launch.tableSize; ++fd)
            ::close(fd);

    if (launch.workingDirectory && ::chdir(launch.workingDirectory) != 0) {
        // Stays in the inherited directory.
    }
    ::execve(launch.executable, launch.argv, launch.envp);
    ::_exit(127);
}

// The master side of a new terminal of `size`, close-on-exec, and the slave side's path in
// `terminal`. Throws PseudoTerminalError.
int openTerminal(const winsize& size, char* terminal, std::size_t terminalSize) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        throw PseudoTerminalError(errno);
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, terminal, terminalSize) != 0 ||
        ::ioctl(master, TIOCSWINSZ, &size) != 0) {
        const int error = errno;
        ::close(master);
        throw PseudoTerminalError(error);
    }
    return master;
}

// Starts the child and returns its id once it has called execve (or ended): a clone that shares
// the application's memory and waits for the child's exec, as vfork does, on a stack of its own.
// -1 with errno set when no child could be made.
pid_t spawnChild(ChildLaunch& launch) {
    void* stack = ::mmap(nullptr, childStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return -1;
    // No handler of the application may run in the child before it set the defaults.
    sigset_t all, saved;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved);
    const pid_t pid = ::clone(runChild, static_cast<char*>(stack) + childStackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &launch);
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    ::munmap(stack, childStackSize);
    errno = error;
    return pid;
}

} // namespace

PseudoTerminalError::PseudoTerminalError(int errorNumber)
    : std::runtime_error("forkFailed(" + std::to_string(errorNumber) + ")"), m_errorNumber(errorNumber) {}

PseudoTerminal::PseudoTerminal(QObject* parent) : QObject(parent) {}

PseudoTerminal::~PseudoTerminal() {
    m_killTimer.reset();
    m_exitPoll.reset();
    m_exitNotifier.reset();
    if (m_running && !m_hungUp)
        killChildGroup(SIGHUP);
    stopReading();
    if (m_running)
        m_child.reapInBackground(m_grace);
}

void PseudoTerminal::start(const std::string& executable, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment,
                           const std::optional<std::string>& workingDirectory, std::uint16_t initialColumns,
                           std::uint16_t initialRows) {
    if (m_child.pid() > 0)
        return;

    const auto argv = CStringArray::commandLine(executable, arguments);
    const CStringArray envp(ProcessEnvironment(environment).entries());
    const char* directory = workingDirectory ? workingDirectory->c_str() : nullptr;
    const int tableSize = ::getdtablesize();

    winsize size{};
    size.ws_row = initialRows;
    size.ws_col = initialColumns;

    // Close-on-exec from the start: other children of the application (git, helpers, other
    // panes) must not inherit the master.
    char terminal[128];
    const int master = openTerminal(size, terminal, sizeof terminal);
    ChildLaunch launch{executable.c_str(), argv.data(), envp.data(), directory, terminal, tableSize};
    const pid_t pid = spawnChild(launch);
    if (pid < 0) {
        const int error = errno;
        ::close(master);
        throw PseudoTerminalError(error);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_masterFD = master;
    m_child = ChildExitWatcher(pid);
    m_running = true;

    startReader();
    watchChildExit();
}

void PseudoTerminal::watchChildExit() {
    if (m_child.exitDescriptor() >= 0) {
        m_exitNotifier = std::make_unique<QSocketNotifier>(m_child.exitDescriptor(), QSocketNotifier::Read);
        connect(m_exitNotifier.get(), &QSocketNotifier::activated, this, &PseudoTerminal::handleChildExit);
        return;
    }
    // Kernels without process descriptors: look for the exit without reaping, so the id cannot
    // be reused while this object may still signal it.
    m_exitPoll = std::make_unique<QTimer>();
    m_exitPoll->setInterval(50);
    connect(m_exitPoll.get(), &QTimer::timeout, this, [this] {
        if (m_child.hasExited())
            handleChildExit();
    });
    m_exitPoll->start();
}

PseudoTerminal::ReadResult PseudoTerminal::readChunk(QByteArray& chunk) {
    if (m_masterFD < 0)
        return ReadResult::ended;
    // The terminal hands out its buffer in pieces of a few KiB; gathering what is waiting into
    // one chunk spares the owner a round of processing per piece when a program floods it.
    chunk.resize(readChunkSize);
    qsizetype filled = 0;
    for (;;) {
        const ssize_t count = ::read(m_masterFD, chunk.data() + filled, readChunkSize - filled);
        if (count > 0) {
            filled += count;
            if (filled < readChunkSize)
                continue;
            break;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (filled > 0)
            break; // an end or error shows again on the next read
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return ReadResult::again;
        // End of file, or EIO once no process holds the terminal's other side any more.
        return ReadResult::ended;
    }
    chunk.resize(filled);
    return ReadResult::data;
}

void PseudoTerminal::startReader() {
    m_wakeFD = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_reader = std::thread([this] {
        ::pthread_setname_np(::pthread_self(), "kelvra.pty");
        readLoop();
    });
}

void PseudoTerminal::wakeReader() const {
    if (m_wakeFD >= 0)
        ::eventfd_write(m_wakeFD, 1);
}

void PseudoTerminal::readLoop() {
    QByteArray chunk;
    PendingWrite current; // taken out of the outbox; only this thread touches it
    for (;;) {
        bool wantsOutput, wantsInput;
        {
            std::lock_guard lock(m_inboxMutex);
            if (m_readerStopping)
                return;
            wantsOutput = !m_readingPaused && m_inboxSize < inboxLimit;
        }
        {
            std::lock_guard lock(m_outboxMutex);
            wantsInput = current.offset < current.bytes.size() || !m_outbox.empty();
        }
        const short events = short((wantsOutput ? POLLIN : 0) | (wantsInput ? POLLOUT : 0));
        pollfd entries[2] = {{m_wakeFD, POLLIN, 0}, {m_masterFD, events, 0}};
        if (::poll(entries, events != 0 ? 2 : 1, -1) < 0)
            continue; // EINTR
        if (entries[0].revents != 0) {
            eventfd_t ignored;
            ::eventfd_read(m_wakeFD, &ignored);
            continue; // look at the flags again
        }
        const short ready = entries[1].revents;
        // Output first: while the program echoes, the echo of the last slice is taken before the
        // next one goes in.
        if (wantsOutput && (ready & (POLLIN | POLLHUP | POLLERR)) != 0 && !takeOutput(chunk))
            return;
        if (wantsInput && (ready & (POLLOUT | POLLHUP | POLLERR)) != 0 && !writePending(current)) {
            current = {};
            dropPending();
        }
    }
}

bool PseudoTerminal::takeOutput(QByteArray& chunk) {
    const ReadResult result = readChunk(chunk);
    if (result == ReadResult::again)
        return true;
    bool post;
    {
        std::lock_guard lock(m_inboxMutex);
        if (result == ReadResult::data) {
            m_inbox.emplace_back(chunk.constData(), chunk.size()); // exactly as long as the data
            m_inboxSize += chunk.size();
        } else
            m_readerEnded = true;
        post = !std::exchange(m_deliveryPosted, true);
    }
    // A posted call dies with this object, so it never reaches a destroyed terminal.
    if (post)
        QMetaObject::invokeMethod(this, &PseudoTerminal::deliverInbox, Qt::QueuedConnection);
    return result == ReadResult::data;
}

bool PseudoTerminal::writePending(PendingWrite& current) {
    std::size_t budget = echoes(m_masterFD) ? writeSliceSize : SIZE_MAX;
    for (;;) {
        if (current.offset == current.bytes.size()) {
            std::lock_guard lock(m_outboxMutex);
            if (m_outbox.empty())
                return true;
            current = std::move(m_outbox.front());
            m_outbox.pop_front();
        }
        if (budget == 0)
            return true;
        const std::size_t asked = std::min(budget, current.bytes.size() - current.offset);
        const ssize_t count = ::write(m_masterFD, current.bytes.data() + current.offset, asked);
        if (count > 0) {
            current.offset += std::size_t(count);
            budget -= std::size_t(count);
            noteWritten(std::size_t(count));
            // A short write filled the terminal: asking again would only fail.
            if (std::size_t(count) < asked)
                return true;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // EIO or EBADF: the terminal is gone and nothing will ever read these bytes.
        return count == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

void PseudoTerminal::noteWritten(std::size_t count) {
    std::lock_guard lock(m_outboxMutex);
    m_pendingSize.fetch_sub(qsizetype(count), std::memory_order_release);
}

void PseudoTerminal::stopReader() {
    if (!m_reader.joinable())
        return;
    {
        std::lock_guard lock(m_inboxMutex);
        m_readerStopping = true;
    }
    wakeReader();
    m_reader.join();
    ::close(m_wakeFD);
    m_wakeFD = -1;
    // Nothing writes to the terminal any more.
    dropPending();
}

void PseudoTerminal::deliverInbox() {
    std::deque<QByteArray> inbox;
    bool ended, wasFull;
    {
        std::lock_guard lock(m_inboxMutex);
        inbox.swap(m_inbox);
        wasFull = std::exchange(m_inboxSize, 0) >= inboxLimit;
        m_deliveryPosted = false;
        ended = std::exchange(m_readerEnded, false);
    }
    if (wasFull)
        wakeReader(); // it stopped reading at the limit
    for (const QByteArray& chunk : inbox)
        if (!deliver(chunk))
            return;
    if (!ended)
        return;
    // The child closed its side of the terminal, usually because it is exiting. Closing the
    // master now would hang up a child that is still running down (and change its exit status
    // to SIGHUP), so the master stays open until the exit is seen.
    stopReader();
    if (!m_running)
        stopReading();
}

bool PseudoTerminal::deliver(const QByteArray& chunk) {
    QPointer<PseudoTerminal> self(this);
    if (auto callback = onData)
        callback(chunk);
    return !self.isNull();
}

void PseudoTerminal::write(const QByteArray& bytes) {
    write(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

void PseudoTerminal::write(std::string_view bytes) {
    if (m_masterFD < 0 || bytes.empty())
        return;
    {
        // Keystrokes typed while input waits join the last small piece instead of queueing one
        // piece, and later one write, each.
        std::lock_guard lock(m_outboxMutex);
        if (m_pendingSize.load(std::memory_order_relaxed) > 0 && !m_outbox.empty()) {
            PendingWrite& last = m_outbox.back();
            if (last.bytes.size() - last.offset + bytes.size() <= writeSliceSize) {
                last.bytes += bytes;
                m_pendingSize.fetch_add(qsizetype(bytes.size()), std::memory_order_relaxed);
                return;
            }
        }
    }
    write(std::string(bytes));
}

void PseudoTerminal::write(std::string&& bytes) {
    if (m_masterFD < 0 || bytes.empty())
        return;
    {
        std::lock_guard lock(m_outboxMutex);
        // While earlier input waits for the terminal, later bytes queue behind it to keep call
        // order; the terminal's thread takes them from here.
        if (m_pendingSize.fetch_add(qsizetype(bytes.size()), std::memory_order_relaxed) > 0) {
            m_outbox.push_back({std::move(bytes)});
            return;
        }
    }
    // Nothing waits, so the outbox is empty and the thread writes nothing: what the terminal
    // takes now goes straight in, and a keystroke makes no detour through the thread.
    PendingWrite piece{std::move(bytes)};
    const bool open = writePending(piece);
    const std::size_t left = piece.bytes.size() - piece.offset;
    if (left == 0)
        return;
    if (!open || !m_reader.joinable()) {
        noteWritten(left); // nobody will ever read them
        return;
    }
    {
        std::lock_guard lock(m_outboxMutex);
        m_outbox.push_back(std::move(piece));
    }
    wakeReader();
}

void PseudoTerminal::dropPending() {
    std::lock_guard lock(m_outboxMutex);
    m_outbox.clear();
    m_pendingSize.store(0, std::memory_order_release);
}

void PseudoTerminal::handleChildExit() {
    const auto exit = m_child.tryReap();
    if (!exit)
        return;

    m_running = false;
    m_exitNotifier.reset();
    m_exitPoll.reset();
    m_killTimer.reset();
    const int status = statusFromExit(*exit);

    // What the reader gathered comes first; the last output (often the final prompt) can still
    // sit in the terminal.
    stopReader();
    QPointer<PseudoTerminal> self(this);
    deliverInbox();
    if (!self)
        return;
    QByteArray chunk;
    for (int reads = 0; reads < maxDrainReads && readChunk(chunk) == ReadResult::data; ++reads)
        if (!deliver(chunk))
            return;
    stopReading();

    if (auto callback = onExit)
        callback(status);
}

void PseudoTerminal::terminate() {
    if (m_running && !m_hungUp) {
        m_hungUp = true;
        killChildGroup(SIGHUP);
        m_killTimer = std::make_unique<QTimer>();
        m_killTimer->setSingleShot(true);
        connect(m_killTimer.get(), &QTimer::timeout, this, [this] {
            if (m_running && !m_child.hasExited())
                killChildGroup(SIGKILL);
        });
        m_killTimer->start(m_grace);
    }
    stopReading();
}

void PseudoTerminal::killChildGroup(int signal) const {
    if (m_running)
        m_child.signalGroup(signal);
}

void PseudoTerminal::stopReading() {
    stopReader();
    dropPending();
    if (m_masterFD >= 0) {
        ::close(m_masterFD);
        m_masterFD = -1;
    }
}

void PseudoTerminal::setReadingPaused(bool paused) {
    {
        std::lock_guard lock(m_inboxMutex);
        if (std::exchange(m_readingPaused, paused) == paused)
            return;
    }
    wakeReader();
}

bool PseudoTerminal::setWindowSize(std::uint16_t columns, std::uint16_t rows) {
    if (m_masterFD < 0)
        return false;
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    return ::ioctl(m_masterFD, TIOCSWINSZ, &size) == 0;
}

} // namespace kelvra

#include "moc_PseudoTerminal.cpp"
