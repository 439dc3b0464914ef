#pragma once

#include <benchmark/benchmark.h>
#include <QByteArray>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchProcess.h"

namespace kelvra::bench {

// The private Xvfb server a benchmark's end-to-end runs share, started before the application
// connects to it; none when Xvfb is missing (the application then runs offscreen and the runs
// that need a display are skipped).
inline std::optional<std::string>& display() {
    static std::optional<std::string> value;
    return value;
}

inline std::unique_ptr<BenchProcess>& xvfbServer() {
    static std::unique_ptr<BenchProcess> server;
    return server;
}

inline void startDisplay() {
    if (!hasProgram("Xvfb")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    // -displayfd picks a free display and writes its number on standard output once it listens.
    xvfbServer() = std::make_unique<BenchProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "2600x1600x24", "-nolisten", "tcp"},
        currentEnvironment());
    std::string number = xvfbServer()->readLine(std::chrono::seconds(30));
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
        number.pop_back();
    display() = ":" + number;
    qputenv("DISPLAY", display()->c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
}

// This process's environment with DISPLAY naming the private server.
inline std::vector<std::string> displayEnvironment() {
    std::vector<std::string> environment;
    for (const std::string& entry : currentEnvironment())
        if (!entry.starts_with("DISPLAY="))
            environment.push_back(entry);
    environment.push_back("DISPLAY=" + display().value_or(""));
    return environment;
}

// A terminal emulator given its own command line, run on the private server until it exits.
inline void runEmulator(benchmark::State& state, const std::string& program, std::vector<std::string> arguments) {
    if (!display()) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    if (!hasProgram(program)) {
        state.SkipWithError((program + " is not installed").c_str());
        return;
    }
    arguments.insert(arguments.begin(), program);
    const std::vector<std::string> environment = displayEnvironment();
    for (auto _ : state)
        if (runProgram(arguments, environment) != 0) {
            state.SkipWithError((program + " failed").c_str());
            break;
        }
}

// The same emulators' command lines for a 250 × 70 window running `command`.
inline std::vector<std::string> xtermArguments(std::vector<std::string> command) {
    std::vector<std::string> arguments{"-geometry", "250x70", "-e"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}
inline std::vector<std::string> alacrittyArguments(std::vector<std::string> command) {
    std::vector<std::string> arguments{"-o", "window.dimensions.columns=250", "-o", "window.dimensions.lines=70", "-e"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}
inline std::vector<std::string> kittyArguments(std::vector<std::string> command) {
    std::vector<std::string> arguments{"-o", "initial_window_width=250c", "-o", "initial_window_height=70c", "-o",
                                       "remember_window_size=no"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}

// The main of a benchmark program on the private display: `prepare` runs once the display is up
// (the program makes its application there), then the benchmarks the command line selects.
template <class Prepare> int runOnDisplay(int argc, char** argv, Prepare prepare) {
    startDisplay();
    prepare();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace kelvra::bench
