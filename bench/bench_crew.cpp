// The crew socket and kelvra-crew against their targets, each beside `socat` measured in the
// same run:
//   one request/response over the socket (p50 < 1 ms, p99 < 5 ms)  beside a socat echo server
//   64 concurrent clients without an error                          beside the same socat echo
//   one `kelvra-crew list` run, process start included (< 15 ms)    beside a socat client process
//                                                                   doing one exchange
// and the crew workers' worktrees, each beside plain git or diff on the same folders:
//   worker worktree create plus dispose (< 50 ms over the peer)     beside `git worktree add` plus
//                                                                   `git worktree remove`, and one
//                                                                   `git rev-parse` for scale
//   the pristine test of a worktree with a 100 MB copied folder     beside `diff -r` of the copies
// and the crew's caller resolution on the main thread:
//   one request's caller found among 200 registered pane shells     beside plain reads of the same
//   from a process 20 deep below one of them (< 0.5 ms)             /proc/<pid>/stat chain
#include "AppModel/AppModel.h"
#include "BenchProcess.h"
#include "Crew/CrewModel.h"
#include "Crew/CrewWorktrees.h"
#include "Settings/SettingsStore.h"
#include "Terminal/PseudoTerminal.h"
#include "Terminal/TerminalSession.h"
#include "crew-kit/CrewProcessTree.h"
#include "crew-kit/CrewSocketClient.h"
#include "crew-kit/CrewSocketError.h"
#include "crew-kit/CrewSocketListener.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <atomic>
#include <barrier>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace kelvra;
using namespace kelvra::crew;
using kelvra::bench::BenchProcess;
using kelvra::bench::BenchTempDir;

constexpr const char* rosterText = "Ada (worker, claude) — idle\nBo (orchestrator, codex) — working";
constexpr int latencySamples = 2000;
constexpr int concurrentClients = 64;
constexpr int requestsPerClient = 16;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The application's end of the socket as the crew tool meets it: "hello" recognises the pane,
// every other request gets the roster.
class StandIn final {
public:
    StandIn()
        : m_dir("kbc"), m_listener((m_dir.path() / "crew.sock").string(), [](CrewRequest request, auto, auto reply) {
              if (request.op == "hello")
                  reply(CrewResponse{true, "You are Ada, a worker.", true, "Ada", "worker", "Crew briefing."});
              else
                  reply(CrewResponse::success(rosterText));
          }) {
        m_listener.start();
    }
    const std::string& path() const { return m_listener.path(); }

private:
    BenchTempDir m_dir;
    CrewSocketListener m_listener;
};

// socat serving a Unix socket that echoes whatever a client writes, one forked child per
// connection.
class SocatEcho final {
public:
    SocatEcho() : m_dir("kbs"), m_path((m_dir.path() / "echo.sock").string()) {
        m_process = std::make_unique<BenchProcess>(
            std::vector<std::string>{"socat", "UNIX-LISTEN:" + m_path + ",fork,mode=600", "PIPE"},
            bench::currentEnvironment());
        struct stat info {};
        for (int i = 0; i < 500 && ::stat(m_path.c_str(), &info) != 0; ++i)
            ::usleep(2000);
        if (::stat(m_path.c_str(), &info) != 0)
            throw std::runtime_error("socat did not start listening");
    }
    ~SocatEcho() { m_process->terminate(); }
    const std::string& path() const { return m_path; }

private:
    BenchTempDir m_dir;
    std::string m_path;
    std::unique_ptr<BenchProcess> m_process;
};

// One exchange as the crew client makes it, without its ownership checks: connect, write a
// line, read a line back, close. Throws on any failure.
std::string rawExchange(const std::string& path, const std::string& line) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error(std::string("connect failed: ") + std::strerror(errno));
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size()))
        throw std::runtime_error("send failed");
    std::string answer;
    char buffer[4096];
    while (answer.find('\n') == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            throw std::runtime_error("no answer");
        answer.append(buffer, std::size_t(n));
    }
    return answer;
}

// The socat peers say why they are skipped where socat is missing.
bool socatReady(benchmark::State& state) {
    if (bench::hasProgram("socat"))
        return true;
    state.SkipWithError("socat is not installed: apt-get install socat");
    return false;
}

const CrewRequest listRequest("list", {}, "P1", "T1", "cli");
const std::string listLine = R"({"v":1,"op":"list","pane":"P1","token":"T1","client":"cli"})"
                             "\n";

template <typename Exchange>
void timeLatency(benchmark::State& state, Exchange exchange) {
    std::vector<double> samples;
    samples.reserve(latencySamples);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        try {
            exchange();
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e6);
    }
    state.counters["p50_us"] = bench::percentile(samples, 50);
    state.counters["p99_us"] = bench::percentile(samples, 99);
    state.counters["max_us"] = samples.empty() ? 0 : samples.back();
}

void BM_CrewRequestLatency(benchmark::State& state) {
    StandIn app;
    timeLatency(state, [&] {
        if (CrewSocketClient::send(listRequest, app.path(), 5).text != rosterText)
            throw std::runtime_error("wrong answer");
    });
}
BENCHMARK(BM_CrewRequestLatency)->UseManualTime()->Iterations(latencySamples)->Unit(benchmark::kMicrosecond);

void BM_PeerSocatEchoLatency(benchmark::State& state) {
    if (!socatReady(state))
        return;
    SocatEcho echo;
    timeLatency(state, [&] {
        if (rawExchange(echo.path(), listLine) != listLine)
            throw std::runtime_error("wrong echo");
    });
}
// socat forks a child per connection, so fewer samples keep the run short.
BENCHMARK(BM_PeerSocatEchoLatency)->UseManualTime()->Iterations(latencySamples / 4)->Unit(benchmark::kMicrosecond);

// 64 clients start together and each makes its exchanges one after another; one iteration is
// the whole burst. Every failed or wrong exchange counts as an error.
template <typename Exchange>
void timeBurst(benchmark::State& state, Exchange exchange) {
    std::atomic<int> errors = 0;
    for (auto _ : state) {
        std::barrier start(concurrentClients + 1);
        std::vector<std::thread> clients;
        for (int c = 0; c < concurrentClients; ++c)
            clients.emplace_back([&] {
                start.arrive_and_wait();
                for (int r = 0; r < requestsPerClient; ++r) {
                    try {
                        if (!exchange())
                            ++errors;
                    } catch (const std::exception&) {
                        ++errors;
                    }
                }
            });
        const auto began = std::chrono::steady_clock::now();
        start.arrive_and_wait();
        for (auto& client : clients)
            client.join();
        state.SetIterationTime(secondsSince(began));
    }
    state.counters["errors"] = errors.load();
    state.counters["exchanges"] = double(state.iterations()) * concurrentClients * requestsPerClient;
}

void BM_Crew64ConcurrentClients(benchmark::State& state) {
    StandIn app;
    timeBurst(state, [&] { return CrewSocketClient::send(listRequest, app.path(), 5).text == rosterText; });
}
BENCHMARK(BM_Crew64ConcurrentClients)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_PeerSocatEcho64ConcurrentClients(benchmark::State& state) {
    if (!socatReady(state))
        return;
    SocatEcho echo;
    timeBurst(state, [&] { return rawExchange(echo.path(), listLine) == listLine; });
}
BENCHMARK(BM_PeerSocatEcho64ConcurrentClients)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The whole command as an agent's shell runs it: process start, the "hello" handshake, the
// "list" exchange, printing and exit.
void BM_CrewCliListRun(benchmark::State& state) {
    StandIn app;
    BenchTempDir home("kelvra-bench-home");
    const std::vector<std::string> environment{"HOME=" + home.path().string(), "KELVRA_CREW_SOCKET=" + app.path(),
                                               "KELVRA_CREW_PANE=P1", "KELVRA_CREW_TOKEN=T1"};
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string output;
        const int status = bench::runProgram({KELVRA_CREW_BINARY, "list"}, environment, &output);
        state.SetIterationTime(secondsSince(start));
        samples.push_back(secondsSince(start) * 1e3);
        if (status != 0 || output != std::string(rosterText) + "\n") {
            state.SkipWithError(("kelvra-crew list failed: " + output).c_str());
            return;
        }
    }
    // A loaded machine stretches a few runs a lot; the median shows the usual one.
    state.counters["p50_ms"] = bench::percentile(samples, 50);
}
BENCHMARK(BM_CrewCliListRun)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// The peer: a socat process started to make one exchange with the echo server.
void BM_PeerSocatClientRun(benchmark::State& state) {
    if (!socatReady(state))
        return;
    SocatEcho echo;
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        try {
            BenchProcess client({"socat", "-", "UNIX-CONNECT:" + echo.path()}, bench::currentEnvironment());
            client.write(listLine);
            if (client.readLine() != listLine)
                throw std::runtime_error("wrong echo");
            state.SetIterationTime(secondsSince(start));
            samples.push_back(secondsSince(start) * 1e3);
            // socat lingers half a second after its input ends; ending it is not part of the figure.
            client.terminate();
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    state.counters["p50_ms"] = bench::percentile(samples, 50);
}
BENCHMARK(BM_PeerSocatClientRun)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// --- Crew worker worktrees ---

// The worktree operations resume on an event loop.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "crew_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

std::string git(const std::filesystem::path& repo, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"git", "-C", repo.string()});
    std::string output;
    if (bench::runProgram(arguments, bench::currentEnvironment(), &output) != 0)
        throw std::runtime_error("git " + arguments.at(3) + " failed: " + output);
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// A repository with a few hundred tracked files, an ignored .env listed in .worktreeinclude and,
// when asked, an ignored 100 MB folder listed there too.
class BenchRepository final {
public:
    explicit BenchRepository(std::size_t cacheBytes = 0) : m_dir("kbw") {
        git(m_dir.path(), {"init", "-q", "-b", "main", "repo"});
        for (int i = 0; i < 300; ++i)
            writeFile(root() / "src" / ("file" + std::to_string(i) + ".c"), std::string(2000, char('a' + i % 26)));
        writeFile(root() / ".gitignore", ".env\ncache/\n");
        writeFile(root() / ".worktreeinclude", ".env\ncache\n");
        git(root(), {"add", "-A"});
        git(root(), {"-c", "user.name=Bench", "-c", "user.email=bench@kelvra.invalid", "commit", "-q", "-m", "first"});
        writeFile(root() / ".env", "TOKEN=local\n");
        std::mt19937_64 random(42);
        constexpr std::size_t kFileBytes = 1 << 20;
        for (std::size_t written = 0, index = 0; written < cacheBytes; written += kFileBytes, ++index) {
            std::string bytes(kFileBytes, '\0');
            for (char& byte : bytes)
                byte = char(random());
            writeFile(root() / "cache" / ("part" + std::to_string(index % 10)) / ("blob" + std::to_string(index)), bytes);
        }
        m_head = git(root(), {"rev-parse", "HEAD"});
    }
    std::filesystem::path root() const { return m_dir.path() / "repo"; }
    const std::string& head() const { return m_head; }

private:
    BenchTempDir m_dir;
    std::string m_head;
};

template <typename Run>
void timeMilliseconds(benchmark::State& state, Run run) {
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        try {
            run();
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
        state.SetIterationTime(secondsSince(start));
        samples.push_back(secondsSince(start) * 1e3);
    }
    state.counters["p50_ms"] = bench::percentile(samples, 50);
}

void BM_CrewWorktreeCreateDispose(benchmark::State& state) {
    ensureApplication();
    BenchRepository repo;
    timeMilliseconds(state, [&] {
        const auto created = QCoro::waitFor(CrewWorktrees::create(repo.root().string(), "Luca"));
        const auto* worktree = std::get_if<CrewWorktree>(&created);
        if (!worktree)
            throw std::runtime_error("create failed: " + std::get<CrewWorktrees::CreateError>(created).message());
        if (QCoro::waitFor(CrewWorktrees::disposeIfPristine(*worktree)) != CrewWorktrees::Disposal::removed)
            throw std::runtime_error("a fresh worktree was kept");
    });
}
BENCHMARK(BM_CrewWorktreeCreateDispose)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// The same repository shape; the branch goes after the timed part so the name can be reused.
void BM_PeerGitWorktreeAddRemove(benchmark::State& state) {
    BenchRepository repo;
    const std::string path = (repo.root() / ".worktree" / "luca").string();
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        try {
            git(repo.root(), {"worktree", "add", "-q", "--no-track", "-b", "kelvra/luca", path, repo.head()});
            git(repo.root(), {"worktree", "remove", path});
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
        state.SetIterationTime(secondsSince(start));
        samples.push_back(secondsSince(start) * 1e3);
        git(repo.root(), {"branch", "-q", "-D", "kelvra/luca"});
    }
    state.counters["p50_ms"] = bench::percentile(samples, 50);
}
BENCHMARK(BM_PeerGitWorktreeAddRemove)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// Ours and the peer alternately on one repository, so both see the same load: the machine is
// shared, and runs minutes apart differ by more than the overhead being measured. The iteration
// time is ours; the counters give both medians and the median of the per-iteration differences.
void BM_CrewWorktreeOverheadPaired(benchmark::State& state) {
    ensureApplication();
    BenchRepository repo;
    const std::string peerPath = (repo.root() / ".worktree" / "peer").string();
    std::vector<double> ours, peer, overhead;
    for (auto _ : state) {
        try {
            const auto start = std::chrono::steady_clock::now();
            const auto created = QCoro::waitFor(CrewWorktrees::create(repo.root().string(), "Luca"));
            const auto* worktree = std::get_if<CrewWorktree>(&created);
            if (!worktree)
                throw std::runtime_error("create failed: " + std::get<CrewWorktrees::CreateError>(created).message());
            if (QCoro::waitFor(CrewWorktrees::disposeIfPristine(*worktree)) != CrewWorktrees::Disposal::removed)
                throw std::runtime_error("a fresh worktree was kept");
            const double ourSeconds = secondsSince(start);

            const auto peerStart = std::chrono::steady_clock::now();
            git(repo.root(), {"worktree", "add", "-q", "--no-track", "-b", "kelvra/peer", peerPath, repo.head()});
            git(repo.root(), {"worktree", "remove", peerPath});
            const double peerSeconds = secondsSince(peerStart);
            git(repo.root(), {"branch", "-q", "-D", "kelvra/peer"});

            state.SetIterationTime(ourSeconds);
            ours.push_back(ourSeconds * 1e3);
            peer.push_back(peerSeconds * 1e3);
            overhead.push_back((ourSeconds - peerSeconds) * 1e3);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    state.counters["ours_p50_ms"] = bench::percentile(ours, 50);
    state.counters["peer_p50_ms"] = bench::percentile(peer, 50);
    state.counters["overhead_p50_ms"] = bench::percentile(overhead, 50);
}
BENCHMARK(BM_CrewWorktreeOverheadPaired)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

// What one git start costs on this machine in this run: create plus dispose makes three git runs
// the peer above does not (check-ignore beside the add, the pristine status, and update-ref for
// the branch beside the removal), and one fewer inside git (the removal skips its own status);
// the origin comes from the repository's files.
void BM_PeerGitRevParse(benchmark::State& state) {
    BenchRepository repo;
    timeMilliseconds(state, [&] { git(repo.root(), {"rev-parse", "HEAD"}); });
}
BENCHMARK(BM_PeerGitRevParse)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

constexpr std::size_t kCopiedFolderBytes = 100u << 20;

// One worktree whose creation copied the 100 MB folder; every iteration asks again.
void BM_CrewWorktreeIsPristine100MB(benchmark::State& state) {
    ensureApplication();
    BenchRepository repo(kCopiedFolderBytes);
    const auto created = QCoro::waitFor(CrewWorktrees::create(repo.root().string(), "Luca"));
    const auto* worktree = std::get_if<CrewWorktree>(&created);
    if (!worktree) {
        state.SkipWithError("create failed");
        return;
    }
    timeMilliseconds(state, [&] {
        if (!QCoro::waitFor(CrewWorktrees::isPristine(*worktree)))
            throw std::runtime_error("the untouched worktree is not pristine");
    });
}
BENCHMARK(BM_CrewWorktreeIsPristine100MB)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_PeerDiffRecursive100MB(benchmark::State& state) {
    BenchRepository repo(kCopiedFolderBytes);
    const auto copy = repo.root().parent_path() / "copy";
    std::filesystem::create_directories(copy);
    std::filesystem::copy(repo.root() / "cache", copy / "cache", std::filesystem::copy_options::recursive);
    timeMilliseconds(state, [&] {
        if (bench::runProgram({"diff", "-r", (repo.root() / "cache").string(), (copy / "cache").string()},
                              bench::currentEnvironment()) != 0)
            throw std::runtime_error("diff -r found a difference");
    });
}
BENCHMARK(BM_PeerDiffRecursive100MB)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// --- Caller resolution ---

constexpr int kRegisteredPanes = 200;
constexpr int kPanesPerWorkspace = 20;
constexpr int kLineageDepth = 20; // the caller and its ancestors up to and including the pane shell

// Each level starts the next in the background and waits for it; the last records its process id
// and sleeps. Every level appends its id to "<file>.all" so that the chain can be ended by id.
constexpr const char* kNestScript = R"(#!/bin/sh
echo $$ >> "$2.all"
if [ "$1" -gt 1 ]; then
    "$0" $(($1 - 1)) "$2" &
    wait
else
    echo $$ > "$2.tmp"
    mv "$2.tmp" "$2"
    exec sleep 600
fi
)";

std::optional<std::int32_t> readNumber(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::int32_t value = 0;
    if (in >> value)
        return value;
    return std::nullopt;
}

// The application model with 200 terminal panes whose shells run (plain sh, ten workspaces), and
// below the shell of one of them a chain of processes whose deepest one is 20 entries down from
// that shell: the lineage a request from an agent's tool several programs deep would walk.
class CallerChain final {
public:
    CallerChain() : m_dir("kbl") {
        ensureApplication();
        bench::useScratchHome("crew");
        ::setenv("SHELL", "/bin/sh", 1);
        ::setenv("ENV", "/dev/null", 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvra-bench-bus", 1);
        m_model = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>());
        for (int first = 0; first < kRegisteredPanes; first += kPanesPerWorkspace) {
            std::vector<PaneLeaf> leaves;
            PaneBranch row{Uuid::random(), SplitAxis::horizontal, {}};
            for (int index = 0; index < kPanesPerWorkspace; ++index) {
                const PaneLeaf leaf{Uuid::random(), PaneKind::terminal, std::nullopt};
                row.children.push_back({1.0, PaneNode(leaf)});
                m_panes.push_back(leaf.id);
            }
            WorkspaceTab::Fields fields;
            fields.id = Uuid::random();
            fields.paneTabs.push_back({Uuid::random(), std::nullopt, PaneNode(std::move(row)), m_panes.back(), std::nullopt});
            m_model->addWorkspace(std::make_shared<WorkspaceTab>(std::move(fields)));
        }
        for (const Uuid& pane : m_panes)
            m_model->registerTerminal(pane, m_dir.path().string(), std::nullopt, false, std::nullopt, {});
        if (!waitFor([&] { return std::all_of(m_panes.begin(), m_panes.end(), [&](const Uuid& pane) {
                              return m_model->terminalSessions().find(pane)->isShellRunning();
                          }); }))
            throw std::runtime_error("the pane shells did not start");

        m_callerPane = m_panes[kRegisteredPanes / 2];
        const auto script = m_dir.path() / "nest.sh";
        writeFile(script, kNestScript);
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        m_pidFile = m_dir.path() / "deepest";
        m_model->terminalSessions().find(m_callerPane)->submit("'" + script.string() + "' " +
                                                                std::to_string(kLineageDepth - 1) + " '" +
                                                                m_pidFile.string() + "' &");
        if (!waitFor([&] { return std::filesystem::exists(m_pidFile); }))
            throw std::runtime_error("the process chain did not start");
        m_caller = *readNumber(m_pidFile);
        m_lineage = crew::CrewProcessTree::lineage(m_caller, 64);
        const auto shell = m_model->terminalSessions().find(m_callerPane)->pty().childPID();
        if (m_lineage.size() <= std::size_t(kLineageDepth - 1) || m_lineage[kLineageDepth - 1] != shell)
            throw std::runtime_error("the pane shell is not 20 entries up the caller's lineage");
        m_lineage.resize(kLineageDepth);
        const auto resolved = m_model->crew().resolveCaller(m_caller, std::nullopt, std::nullopt);
        if (!resolved || resolved->paneID != m_callerPane)
            throw std::runtime_error("the caller was not resolved to its pane");
    }
    ~CallerChain() {
        std::ifstream all(m_pidFile.string() + ".all");
        for (std::int32_t pid = 0; all >> pid;)
            ::kill(pid, SIGTERM);
    }

    CrewModel& crew() const { return m_model->crew(); }
    std::int32_t caller() const { return m_caller; }
    const Uuid& callerPane() const { return m_callerPane; }
    // What resolution reads: the caller and its ancestors up to the pane shell.
    const std::vector<std::int32_t>& lineage() const { return m_lineage; }

private:
    template <typename Condition>
    static bool waitFor(Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    }

    BenchTempDir m_dir;
    std::unique_ptr<AppModel> m_model;
    std::vector<Uuid> m_panes;
    Uuid m_callerPane;
    std::filesystem::path m_pidFile;
    std::int32_t m_caller = 0;
    std::vector<std::int32_t> m_lineage;
};

CallerChain& callerChain() {
    static CallerChain chain;
    return chain;
}

// The peer: the parent field of each /proc/<pid>/stat of the chain, read with plain system calls
// and nothing else.
std::int32_t plainParentReads(const std::vector<std::int32_t>& chain) {
    std::int32_t last = 0;
    char buffer[1024];
    for (const std::int32_t pid : chain) {
        char file[32];
        std::snprintf(file, sizeof file, "/proc/%d/stat", pid);
        const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        const std::string_view text(buffer, count > 0 ? std::size_t(count) : 0);
        const auto close = text.rfind(')');
        if (close == std::string_view::npos || close + 4 >= text.size())
            continue;
        std::from_chars(text.data() + close + 4, text.data() + text.size(), last);
    }
    return last;
}

template <typename Run>
double timedMicroseconds(Run run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return secondsSince(start) * 1e6;
}

// The chain, or none after telling the benchmark why it is skipped.
CallerChain* chainOrSkip(benchmark::State& state) {
    try {
        return &callerChain();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
}

std::optional<CrewModel::Caller> resolve(const CallerChain& chain) {
    return chain.crew().resolveCaller(chain.caller(), std::nullopt, std::nullopt);
}

template <typename Run>
void timeMicroseconds(benchmark::State& state, Run run) {
    std::vector<double> samples;
    for (auto _ : state) {
        const double micros = timedMicroseconds(run);
        state.SetIterationTime(micros / 1e6);
        samples.push_back(micros);
    }
    state.counters["p50_us"] = bench::percentile(samples, 50);
}

void BM_CrewCallerResolution(benchmark::State& state) {
    if (CallerChain* chain = chainOrSkip(state))
        timeMicroseconds(state, [chain] { benchmark::DoNotOptimize(resolve(*chain)); });
}
BENCHMARK(BM_CrewCallerResolution)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_PeerProcChainReads(benchmark::State& state) {
    if (CallerChain* chain = chainOrSkip(state))
        timeMicroseconds(state, [chain] { benchmark::DoNotOptimize(plainParentReads(chain->lineage())); });
}
BENCHMARK(BM_PeerProcChainReads)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

// Both alternately, so that both see the same load; the counters give both medians and the
// median of the per-iteration ratios.
void BM_CrewCallerResolutionPaired(benchmark::State& state) {
    CallerChain* chain = chainOrSkip(state);
    if (!chain)
        return;
    std::vector<double> ours, peer, ratio;
    for (auto _ : state) {
        const double ourMicros = timedMicroseconds([chain] { benchmark::DoNotOptimize(resolve(*chain)); });
        const double peerMicros =
            timedMicroseconds([chain] { benchmark::DoNotOptimize(plainParentReads(chain->lineage())); });
        state.SetIterationTime(ourMicros / 1e6);
        ours.push_back(ourMicros);
        peer.push_back(peerMicros);
        ratio.push_back(ourMicros / peerMicros);
    }
    state.counters["ours_p50_us"] = bench::percentile(ours, 50);
    state.counters["peer_p50_us"] = bench::percentile(peer, 50);
    state.counters["ratio_p50"] = bench::percentile(ratio, 50);
    state.counters["lineage"] = double(chain->lineage().size());
}
BENCHMARK(BM_CrewCallerResolutionPaired)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);

} // namespace
