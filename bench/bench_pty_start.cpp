// Pane start to the first prompt: a PseudoTerminal running an integrated shell (bash, zsh) with
// empty startup files, from start() until the shell's first prompt mark (OSC 133;A) arrives,
// beside `script -q -c <shell>` (util-linux's own pseudo-terminal) running the same shell until
// its first prompt. Each iteration is one full start; the time is wall-clock time.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "BenchProcess.h"
#include "Terminal/AnsiParser.h"
#include "Terminal/PseudoTerminal.h"
#include "Terminal/ShellIntegration.h"

using namespace kelvra;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kPromptTimeout = std::chrono::seconds(10);
constexpr int kIterations = 20;
// The peer's prompt: a line of its own, so it is read as one line through the peer's pipe.
constexpr const char* kPeerPrompt = "kelvra-bench-prompt";

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "bench_pty_start";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A home with empty startup files for the panes, and one whose files only set the peer's
// prompt. Both live as long as the program.
struct Homes {
    bench::BenchTempDir pane{"kelvra-pty-pane"};
    bench::BenchTempDir peer{"kelvra-pty-peer"};

    Homes() {
        for (const char* name : {".bashrc", ".bash_profile", ".profile", ".zshrc", ".zprofile", ".zshenv", ".zlogin"})
            writeFile(pane.path() / name, "");
        const std::string prompt = std::string("PS1=$'") + kPeerPrompt + "\\n$ '\n";
        writeFile(peer.path() / ".bashrc", prompt);
        writeFile(peer.path() / ".zshrc", prompt);
    }
};

Homes& homes() {
    static Homes instance;
    return instance;
}

std::string shellPath(const char* name) {
    for (const std::string directory : {"/bin/", "/usr/bin/"})
        if (::access((directory + name).c_str(), X_OK) == 0)
            return directory + name;
    return {};
}

// One pane start: true when the first prompt mark arrived in time.
bool startPaneOnce(const ShellLaunchSpec& spec, Clock::duration& elapsed) {
    PseudoTerminal pty;
    pty.setHangUpGracePeriod(std::chrono::milliseconds(500));
    QEventLoop loop;
    AnsiParser parser;
    bool prompted = false;
    bool exited = false;
    Clock::time_point promptAt;
    pty.onData = [&](const QByteArray& chunk) {
        parser.feed(std::string_view(chunk.constData(), std::size_t(chunk.size())), [&](const AnsiToken& token) {
            if (!prompted && token.kind == AnsiToken::Kind::osc && token.text.starts_with("133;A")) {
                prompted = true;
                promptAt = Clock::now();
                loop.quit();
            }
        });
    };
    pty.onExit = [&](int) {
        exited = true;
        loop.quit();
    };
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(kPromptTimeout);

    const Clock::time_point startedAt = Clock::now();
    pty.start(spec.executable, spec.arguments, spec.environment, homes().pane.path().string(), 80, 24);
    if (!prompted && !exited)
        loop.exec();
    elapsed = promptAt - startedAt;

    // Not timed: end the shell and wait for its exit, so no child outlives the iteration.
    if (!exited) {
        pty.write(std::string_view("exit\n"));
        timeout.start(kPromptTimeout);
        while (!exited && timeout.isActive())
            loop.exec();
    }
    return prompted;
}

void PaneStart(benchmark::State& state, const char* shell) {
    application();
    const std::string path = shellPath(shell);
    if (path.empty()) {
        state.SkipWithError((std::string(shell) + " is not installed").c_str());
        return;
    }
    ::setenv("HOME", homes().pane.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (homes().pane.path() / ".local" / "share").c_str(), 1);
    ::unsetenv("ZDOTDIR");
    const ShellLaunchSpec spec = ShellIntegration::launchSpec(path, {});
    std::vector<double> samples;
    for (auto _ : state) {
        Clock::duration elapsed{};
        if (!startPaneOnce(spec, elapsed)) {
            state.SkipWithError("no prompt mark in time");
            return;
        }
        samples.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
    state.counters["p50_ms"] = bench::percentile(samples, 50);
    state.counters["p90_ms"] = bench::percentile(samples, 90);
}

void ScriptPeerStart(benchmark::State& state, const char* shell) {
    const std::string path = shellPath(shell);
    if (path.empty() || !bench::hasProgram("script")) {
        state.SkipWithError((std::string(shell) + " or script is not installed").c_str());
        return;
    }
    std::vector<std::string> environment;
    for (const std::string& entry : bench::currentEnvironment())
        if (!entry.starts_with("HOME=") && !entry.starts_with("ZDOTDIR="))
            environment.push_back(entry);
    environment.push_back("HOME=" + homes().peer.path().string());
    environment.push_back("TERM=xterm-256color");
    std::vector<double> samples;
    for (auto _ : state) {
        const Clock::time_point startedAt = Clock::now();
        bench::BenchProcess peer({"script", "-q", "-c", path, "/dev/null"}, environment, homes().peer.path());
        std::string line;
        try {
            do
                line = peer.readLine(kPromptTimeout);
            while (line.find(kPeerPrompt) == std::string::npos);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return;
        }
        const Clock::duration elapsed = Clock::now() - startedAt;
        samples.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        peer.write("exit\n");
        peer.closeInput();
        peer.finish();
    }
    state.counters["p50_ms"] = bench::percentile(samples, 50);
    state.counters["p90_ms"] = bench::percentile(samples, 90);
}

} // namespace

BENCHMARK_CAPTURE(PaneStart, bash, "bash")->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScriptPeerStart, bash, "bash")->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PaneStart, zsh, "zsh")->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScriptPeerStart, zsh, "zsh")->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);
