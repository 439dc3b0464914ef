// The whole application: the real KelvraIDE binary on a private Xvfb server, each figure beside
// xterm, alacritty and kitty on the same server in the same run (each when installed). Every
// program starts with a fresh home whose bash startup file paints the prompt on a few cells of a
// colour nothing else on the screen has; the benchmark finds screen changes by grabbing the root
// window and looking for such cells, so every program is timed the same way, by pixels.
//   - startUp*: exec to the first prompt painted. KelvraIDE restores one plain terminal pane.
//   - flood*: `cat` of 50 MB (KELVRA_BENCH_CAT_MB for trials), typed by bash itself right after
//     its first prompt, from the command's start (a timestamp the shell writes) to the painted
//     end mark (cells of a second colour the command prints after the file). KelvraIDE floods a
//     blocks pane and a plain terminal pane.
//   - typingLatency: 500 keys sent by xdotool to bash in a plain terminal pane, each timed inside
//     the application from its key event to the frame that shows the echo (KELVRA_LATENCY_TRACE);
//     median and p99. The peers cannot be timed from the inside and are not measured here.
//   - sixteenAgentPanes*: 16 panes of one workspace each running an agent stand-in that prints
//     200 lines a second, for KELVRA_BENCH_AGENT_SECONDS (600 by default): the application's
//     frame times (from the same trace), its processor share and its resident memory at the
//     end, beside 16 alacritty windows running the same; their processor and memory summed.
// Every benchmark reports the one-minute load average at its end, since the machine is shared.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "BenchProcess.h"
#include "FloodRun.h"
#include "core/ShellQuote.h"
#include "core/Uuid.h"

using namespace kelvra;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The prompt's colour and the flood's end mark; both are painted as cell backgrounds.
constexpr QRgb kPromptColour = qRgb(18, 228, 123);
constexpr QRgb kEndColour = qRgb(228, 18, 155);

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double loadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "app_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QGuiApplication(argc, argv);
    return *app;
}

// The grabs' cost, which bounds how exactly a change is seen.
struct GrabCost {
    Clock::duration total{};
    int count = 0;
    double takeMeanMilliseconds() {
        const double mean = count ? milliseconds(total) / count : 0;
        *this = {};
        return mean;
    }
};
GrabCost& grabCost() {
    static GrabCost cost;
    return cost;
}

// Whether the screen shows a few cells' worth of `colour` (a cell holds many pixels of it; stray
// pixels of text antialiasing do not count). Windows open at the top left without a window
// manager: only that part is grabbed, which keeps each grab short.
bool screenShows(QRgb colour) {
    const auto start = Clock::now();
    const QImage image =
        QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1400, 900).toImage().convertToFormat(QImage::Format_RGB32);
    grabCost().total += Clock::now() - start;
    ++grabCost().count;
    int found = 0;
    for (int y = 0; y < image.height(); y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2)
            if ((line[x] & 0xffffff) == (colour & 0xffffff) && ++found >= 40)
                return true;
    }
    return false;
}

// Where on the whole screen `colour` shows first, row by row.
std::optional<QPoint> whereShown(QRgb colour) {
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xffffff) == (colour & 0xffffff))
                return QPoint(x, y);
    }
    return std::nullopt;
}

// Grabs every `pause` until the colour shows; the time the grab that showed it came back, none
// after the limit. The pause keeps the grabs from taking the processor the programs need.
std::optional<Clock::time_point> waitForColour(QRgb colour, Clock::duration limit, Clock::duration pause) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (screenShows(colour))
            return Clock::now();
        QGuiApplication::processEvents();
        std::this_thread::sleep_for(pause);
    }
    return std::nullopt;
}

void waitUntilGone(QRgb colour) {
    const auto deadline = Clock::now() + 20s;
    while (screenShows(colour) && Clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
}

// A fresh home: bash's startup file with the coloured prompt, and `run` (when given) typed by
// bash at its first prompt, through the terminal's answer to a status query bound to a macro.
struct Home {
    bench::BenchTempDir dir{"kelvra-app-bench"};

    Home() {
        std::ofstream(dir.path() / ".bashrc") << "PS1='\\[\\e[48;2;18;228;123m\\]      \\[\\e[0m\\] \\$ '\n";
        // Login shells (a plain terminal pane starts one) read the same file.
        std::ofstream(dir.path() / ".bash_profile") << ". ~/.bashrc\n";
    }

    // `command` typed by bash at its first prompt: the startup file asks the terminal for its
    // status, and the answer is bound to a macro that types the command.
    void runAtFirstPrompt(const std::string& command) const {
        std::ofstream(dir.path() / "run.sh") << command << "\n";
        // A plain command is typed as it is, so the terminal sees its name; others run from the file.
        const bool plain = std::all_of(command.begin(), command.end(), [](char c) { return std::isalnum(c) || c == ' '; });
        std::ofstream(dir.path() / ".bashrc", std::ios::app)
            << "bind '\"\\e[0n\": \"" << (plain ? command : ". " + (dir.path() / "run.sh").string()) << "\\n\"'\nprintf '\\e[5n'\n";
    }
    fs::path path() const { return dir.path(); }

    // KelvraIDE's data directory restoring one workspace whose panes are `kinds`, in columns of
    // `perColumn`. Without settings the launch is a first one: the layout is restored (the
    // default) and the app lock's setup waits, where a later launch would cover the panes with it.
    void restoreWorkspace(const std::vector<std::string>& kinds, std::size_t perColumn = 1) const {
        const fs::path data = path() / ".kelvra-ide";
        fs::create_directories(data);
        fs::permissions(data, fs::perms::owner_all);
        nlohmann::json columns = nlohmann::json::array();
        for (std::size_t first = 0; first < kinds.size(); first += perColumn) {
            nlohmann::json leaves = nlohmann::json::array();
            for (std::size_t i = first; i < std::min(kinds.size(), first + perColumn); ++i)
            {
                nlohmann::json pane = {{"id", Uuid::random().toString()}, {"kind", kinds[i]}, {"workingDirectory", path().string()}};
                nlohmann::json leaf = {{"leaf", {{"_0", pane}}}};
                leaves.push_back({{"flex", 1.0}, {"node", leaf}});
            }
            columns.push_back({{"flex", 1.0}, {"node", {{"branch", {{"axis", "vertical"}, {"children", leaves}}}}}});
        }
        const nlohmann::json root = {{"branch", {{"axis", "horizontal"}, {"children", columns}}}};
        const nlohmann::json layout = {
            {"version", 1},
            {"activeTabIndex", 0},
            {"tabs", nlohmann::json::array({{{"customTitle", "Bench"},
                                             {"originDirectory", path().string()},
                                             {"colorIndex", 0},
                                             {"paneTabs", nlohmann::json::array({{{"root", root}}})}}})}};
        std::ofstream(data / "session_layout.json") << layout.dump(2);
    }

    // The display's environment with this home and bash as the shell; no session bus, as none runs here.
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> env;
        for (const std::string& entry : bench::displayEnvironment())
            if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_") && !entry.starts_with("KELVRA_") &&
                !entry.starts_with("SHELL=") && !entry.starts_with("DBUS_SESSION_BUS_ADDRESS=") &&
                !entry.starts_with("PATH="))
                env.push_back(entry);
        const char* pathVariable = std::getenv("PATH");
        env.push_back("HOME=" + path().string());
        env.push_back("PATH=" + (path() / "bin").string() + ":" + (pathVariable ? pathVariable : "/usr/bin:/bin"));
        env.push_back("SHELL=/bin/bash");
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }
};

// The command line of each program running bash in a window of its default size. The emulators'
// bash is given the home's startup file by name: alacritty sets HOME from the password database.
std::optional<std::vector<std::string>> commandOf(const std::string& program, const Home& home) {
    if (program == "KelvraIDE")
        return std::vector<std::string>{KELVRA_APP_PROGRAM};
    if (!bench::hasProgram(program))
        return std::nullopt;
    const std::string rc = (home.path() / ".bashrc").string();
    if (program == "kitty")
        return std::vector<std::string>{"kitty", "-o", "remember_window_size=no", "bash", "--rcfile", rc};
    return std::vector<std::string>{program, "-e", "bash", "--rcfile", rc};
}

// Starts `program` in `home`, times exec to the painted prompt; the process is left running.
std::unique_ptr<bench::BenchProcess> startToPrompt(benchmark::State& state, const std::string& program,
                                                   const Home& home, Clock::duration* took,
                                                   const std::vector<std::string>& extra = {}) {
    const auto command = commandOf(program, home);
    if (!command) {
        state.SkipWithError((program + " is not installed").c_str());
        return nullptr;
    }
    const auto start = Clock::now();
    auto process = std::make_unique<bench::BenchProcess>(*command, home.environment(extra), home.path());
    const auto shown = waitForColour(kPromptColour, 60s, 5ms);
    if (!shown) {
        state.SkipWithError((program + " showed no prompt within 60 s").c_str());
        return nullptr;
    }
    *took = *shown - start;
    return process;
}

void endProgram(std::unique_ptr<bench::BenchProcess> process) {
    if (!process)
        return;
    process->terminate();
    process.reset();
    waitUntilGone(kPromptColour);
    waitUntilGone(kEndColour);
}

void startUp(benchmark::State& state, const std::string& program) {
    if (!bench::display()) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    for (auto _ : state) {
        Home home;
        if (program == "KelvraIDE")
            home.restoreWorkspace({"plainTerminal"});
        Clock::duration took{};
        auto process = startToPrompt(state, program, home, &took);
        if (!process)
            break;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        endProgram(std::move(process));
    }
    state.counters["load1"] = loadAverage();
    state.counters["grab_ms"] = grabCost().takeMeanMilliseconds();
}

// The shell writes its start time (CLOCK_REALTIME, as the benchmark reads it) before the cat and
// prints the end mark after it on a line of its own: full blocks in the mark's colour on the same
// background, which a blocks pane shows as well as a grid does.
const fs::path& corpus() {
    return bench::floodCorpus("app-bench", [](std::size_t i) {
        return "\x1b[32m" + std::to_string(i) + "\x1b[0m compiling src/module_" + std::to_string(i % 977) +
               ".cpp -> \x1b[1;34mbuild/obj/module_" + std::to_string(i % 977) + ".o\x1b[0m [" +
               std::string(i % 60, '#') + "] lorem ipsum dolor sit amet consectetur adipiscing elit\r\n";
    });
}

std::string floodCommand(const Home& home) {
    return "date +%s%N > " + shellSingleQuote((home.path() / "began").string()) + "; cat " +
           shellSingleQuote(corpus().string()) + "; printf '\\n\\e[38;2;228;18;155;48;2;228;18;155m%s\\e[0m\\n' ████████████████████████████████";
}

void flood(benchmark::State& state, const std::string& program, const std::string& paneKind) {
    if (!bench::display()) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    corpus();
    for (auto _ : state) {
        Home home;
        home.runAtFirstPrompt(floodCommand(home));
        if (program == "KelvraIDE")
            home.restoreWorkspace({paneKind});
        const auto command = commandOf(program, home);
        if (!command) {
            state.SkipWithError((program + " is not installed").c_str());
            break;
        }
        auto process = std::make_unique<bench::BenchProcess>(*command, home.environment(), home.path());
        const auto ended = waitForColour(kEndColour, 15min, 40ms);
        const auto endedWall = std::chrono::system_clock::now();
        if (!ended) {
            state.SkipWithError((program + " showed no end mark within 15 minutes").c_str());
            break;
        }
        long long began = 0;
        std::ifstream(home.path() / "began") >> began;
        const auto wall = endedWall.time_since_epoch() - std::chrono::nanoseconds(began);
        state.SetIterationTime(std::chrono::duration<double>(wall).count());
        endProgram(std::move(process));
    }
    state.counters["load1"] = loadAverage();
    state.counters["grab_ms"] = grabCost().takeMeanMilliseconds();
}

int runQuietly(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
               std::string* output = nullptr) {
    return bench::runProgram(arguments, environment, output);
}

std::vector<long long> traceValues(const fs::path& file, const std::string& kind, std::streamoff from = 0) {
    std::ifstream in(file);
    in.seekg(from);
    std::vector<long long> values;
    std::string name;
    long long value = 0;
    while (in >> name >> value)
        if (name == kind)
            values.push_back(value);
    return values;
}

void typingLatency(benchmark::State& state) {
    if (!bench::display() || !bench::hasProgram("xdotool")) {
        state.SkipWithError("Xvfb or xdotool is not installed");
        return;
    }
    constexpr int kKeys = 500;
    std::vector<double> latencies;
    std::vector<double> frames;
    std::vector<double> contents;
    int lost = 0;
    for (auto _ : state) {
        Home home;
        home.restoreWorkspace({"plainTerminal"});
        // Keys reach the active window, which takes a window manager.
        const bool managed = bench::hasProgram("openbox");
        std::unique_ptr<bench::BenchProcess> manager;
        if (managed) {
            manager = std::make_unique<bench::BenchProcess>(std::vector<std::string>{"openbox", "--sm-disable"},
                                                            home.environment(), home.path());
            // A window mapped while the manager is still starting can stay unmapped for good.
            const auto deadline = Clock::now() + 30s;
            std::string check;
            while (Clock::now() < deadline &&
                   (runQuietly({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, home.environment(), &check),
                    check.find("window id") == std::string::npos))
                std::this_thread::sleep_for(20ms);
        }
        const fs::path trace = home.path() / "latency.trace";
        Clock::duration took{};
        auto process = startToPrompt(state, "KelvraIDE", home, &took, {"KELVRA_LATENCY_TRACE=" + trace.string()});
        if (!process)
            break;
        const auto env = home.environment();
        std::string window;
        runQuietly({"xdotool", "search", "--sync", "--onlyvisible", "--name", "KelvraIDE"}, env, &window);
        window = window.substr(0, window.find('\n'));
        runQuietly({"xdotool", "windowactivate", "--sync", window}, env);
        // A click into the pane, below its prompt, gives it the keyboard, as a user would.
        const std::optional<QPoint> prompt = whereShown(kPromptColour);
        if (!prompt) {
            state.SkipWithError("the prompt went out of sight");
            break;
        }
        runQuietly({"xdotool", "mousemove", std::to_string(prompt->x() + 200), std::to_string(prompt->y() + 120),
                    "click", "1"},
                   env);
        const std::string letters = "abcdefghijklmnopqrstuvwxyz";
        for (int i = 0; i < kKeys; ++i) {
            const std::size_t before = traceValues(trace, "key_echo_us").size();
            // A long line is cleared now and then; the clearing key is timed like the others.
            const std::string key = i % 80 == 79 ? "ctrl+u" : std::string(1, letters[std::size_t(i) % letters.size()]);
            runQuietly({"xdotool", "key", key}, env);
            const auto deadline = Clock::now() + 3s;
            while (traceValues(trace, "key_echo_us").size() == before && Clock::now() < deadline)
                std::this_thread::sleep_for(2ms);
            if (traceValues(trace, "key_echo_us").size() == before)
                ++lost;
            if (i == 4 && lost == 5)
                break;
            // Keys at a typist's pace, not in a burst.
            std::this_thread::sleep_for(30ms);
        }
        for (long long us : traceValues(trace, "key_echo_us"))
            latencies.push_back(double(us) / 1000.0);
        for (long long us : traceValues(trace, "frame_us"))
            frames.push_back(double(us) / 1000.0);
        for (long long us : traceValues(trace, "key_content_us"))
            contents.push_back(double(us) / 1000.0);
        endProgram(std::move(process));
        if (manager)
            manager->terminate();
    }
    if (latencies.empty()) {
        state.SkipWithError("no key echo was timed: the keys did not reach the pane");
        return;
    }
    state.counters["keys_timed"] = double(latencies.size());
    state.counters["keys_lost"] = lost;
    state.counters["median_ms"] = bench::percentile(latencies, 50);
    state.counters["p99_ms"] = bench::percentile(latencies, 99);
    state.counters["max_ms"] = bench::percentile(latencies, 100);
    // The frames' own drawing, to tell a slow paint from a late one.
    state.counters["frame_median_ms"] = bench::percentile(frames, 50);
    state.counters["frame_p99_ms"] = bench::percentile(frames, 99);
    // From the key to the echo reaching the view: the shell's and the threads' turns.
    state.counters["content_median_ms"] = bench::percentile(contents, 50);
    state.counters["content_p99_ms"] = bench::percentile(contents, 99);
    state.counters["load1"] = loadAverage();
}

// A file of /proc as text; empty when its process has gone meanwhile (a stream would throw).
std::string procText(const fs::path& file) {
    std::string text;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(fd);
    return text;
}

// Processor time (user + system) and resident memory of a process, from /proc.
struct ProcessSample {
    double cpuSeconds = 0;
    double residentMegabytes = 0;
};

ProcessSample sample(pid_t pid) {
    ProcessSample s;
    const std::string text = procText("/proc/" + std::to_string(pid) + "/stat");
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return s;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    std::vector<std::string> values;
    while (fields >> field)
        values.push_back(field);
    if (values.size() > 13)
        s.cpuSeconds = double(std::stoll(values[11]) + std::stoll(values[12])) / double(::sysconf(_SC_CLK_TCK));
    std::istringstream status(procText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            s.residentMegabytes = std::stod(line.substr(6)) / 1024.0;
    return s;
}

std::chrono::seconds agentDuration() {
    const char* value = std::getenv("KELVRA_BENCH_AGENT_SECONDS");
    return std::chrono::seconds(value && *value ? std::atol(value) : 600);
}

constexpr int kAgentPanes = 16;

// An agent stand-in under a supported agent's name: 200 lines a second, in bursts of ten.
void installAgent(const Home& home) {
    fs::create_directories(home.path() / "bin");
    const fs::path agent = home.path() / "bin" / "claude";
    std::ofstream(agent) << R"(#!/usr/bin/env python3
import sys, time
i = 0
due = time.monotonic()
while True:
    for _ in range(10):
        i += 1
        sys.stdout.write("\x1b[36m* \x1b[0mstep %d: reading src/module_%d.cpp, \x1b[2mplanning the next edit of the build graph\x1b[0m\n" % (i, i % 97))
    sys.stdout.flush()
    due += 0.05
    time.sleep(max(0.0, due - time.monotonic()))
)";
    fs::permissions(agent, fs::perms::owner_all);
}

// A home whose bash starts the agent stand-in at its first prompt.
std::unique_ptr<Home> agentHome() {
    auto home = std::make_unique<Home>();
    home->runAtFirstPrompt("claude");
    installAgent(*home);
    return home;
}

// The agent stand-ins running under this home.
int runningAgents(const Home& home) {
    int count = 0;
    const std::string needle = (home.path() / "bin" / "claude").string();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error))
        count += procText(entry.path() / "cmdline").find(needle) != std::string::npos;
    return count;
}

void waitForAgents(benchmark::State& state, const Home& home) {
    const auto deadline = Clock::now() + 120s;
    while (runningAgents(home) < kAgentPanes && Clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    if (runningAgents(home) < kAgentPanes)
        state.SkipWithError("not every pane started its agent");
}

void sixteenAgentPanesApp(benchmark::State& state) {
    if (!bench::display()) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    for (auto _ : state) {
        const auto owner = agentHome();
        const Home& home = *owner;
        home.restoreWorkspace(std::vector<std::string>(kAgentPanes, "terminal"), 4);
        const fs::path trace = home.path() / "latency.trace";
        auto process = std::make_unique<bench::BenchProcess>(
            std::vector<std::string>{KELVRA_APP_PROGRAM}, home.environment({"KELVRA_LATENCY_TRACE=" + trace.string()}),
            home.path());
        waitForAgents(state, home);
        std::this_thread::sleep_for(5s); // past the panes' first layout
        const auto from = std::streamoff(fs::file_size(trace));
        const ProcessSample before = sample(process->pid());
        const auto begin = Clock::now();
        std::this_thread::sleep_for(agentDuration());
        const ProcessSample after = sample(process->pid());
        const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
        std::vector<double> frames;
        for (long long us : traceValues(trace, "frame_us", from))
            frames.push_back(double(us) / 1000.0);
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_core"] = 100.0 * (after.cpuSeconds - before.cpuSeconds) / wall;
        state.counters["resident_mb"] = after.residentMegabytes;
        state.counters["frames_per_s"] = double(frames.size()) / wall;
        if (!frames.empty()) {
            state.counters["frame_median_ms"] = bench::percentile(frames, 50);
            state.counters["frame_p99_ms"] = bench::percentile(frames, 99);
            state.counters["frame_max_ms"] = bench::percentile(frames, 100);
        }
        state.counters["agents_running"] = runningAgents(home);
        endProgram(std::move(process));
    }
    state.counters["load1"] = loadAverage();
}

void sixteenAgentPanesAlacritty(benchmark::State& state) {
    if (!bench::display() || !bench::hasProgram("alacritty")) {
        state.SkipWithError("Xvfb or alacritty is not installed");
        return;
    }
    for (auto _ : state) {
        const auto owner = agentHome();
        const Home& home = *owner;
        std::vector<std::unique_ptr<bench::BenchProcess>> windows;
        for (int i = 0; i < kAgentPanes; ++i)
            windows.push_back(std::make_unique<bench::BenchProcess>(*commandOf("alacritty", home),
                                                                   home.environment(), home.path()));
        waitForAgents(state, home);
        std::this_thread::sleep_for(5s);
        const auto total = [&] {
            ProcessSample sum;
            for (const auto& window : windows) {
                const ProcessSample s = sample(window->pid());
                sum.cpuSeconds += s.cpuSeconds;
                sum.residentMegabytes += s.residentMegabytes;
            }
            return sum;
        };
        const ProcessSample before = total();
        const auto begin = Clock::now();
        std::this_thread::sleep_for(agentDuration());
        const ProcessSample after = total();
        const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_core"] = 100.0 * (after.cpuSeconds - before.cpuSeconds) / wall;
        state.counters["resident_mb"] = after.residentMegabytes;
        state.counters["agents_running"] = runningAgents(home);
        for (auto& window : windows)
            window->terminate();
        windows.clear();
        waitUntilGone(kPromptColour);
    }
    state.counters["load1"] = loadAverage();
}

void registerAll() {
    const std::vector<std::string> programs{"KelvraIDE", "xterm", "alacritty", "kitty"};
    for (const std::string& program : programs)
        benchmark::RegisterBenchmark(("startUp/" + program).c_str(), [program](benchmark::State& s) { startUp(s, program); })
            ->Iterations(1)
            ->Repetitions(10)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    for (const auto& [program, kind] : std::vector<std::pair<std::string, std::string>>{
             {"KelvraIDE", "terminal"}, {"KelvraIDE", "plainTerminal"}, {"xterm", ""}, {"alacritty", ""}, {"kitty", ""}}) {
        const std::string name = "flood/" + program + (kind.empty() ? "" : "/" + kind);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [program = program, kind = kind](benchmark::State& s) { flood(s, program, kind); })
            ->Iterations(1)
            ->Repetitions(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("typingLatency/KelvraIDE", typingLatency)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sixteenAgentPanes/KelvraIDE", sixteenAgentPanesApp)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sixteenAgentPanes/alacritty", sixteenAgentPanesAlacritty)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    return bench::runOnDisplay(argc, argv, [] {
        application();
        registerAll();
    });
}
