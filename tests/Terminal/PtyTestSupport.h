#pragma once

#include "support/QtWait.h"
#include "Terminal/PseudoTerminal.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvra::test {

// A pseudo-terminal whose output and exit status are collected.
struct PtyRun final {
    PtyRun();

    void start(const std::string& executable, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment,
               const std::optional<std::string>& workingDirectory = std::nullopt, std::uint16_t columns = 80,
               std::uint16_t rows = 24);
    bool waitForOutput(const QByteArray& needle);
    bool waitForExit();

    std::unique_ptr<PseudoTerminal> pty;
    QByteArray output;
    std::optional<int> exitStatus;
    qsizetype outputAtExit = -1;
};

// The payloads of the OSC sequences (ESC ] ... BEL) in a stream whose payload starts with one
// of the prefixes.
std::vector<std::string> oscPayloads(const QByteArray& stream, const std::vector<std::string>& prefixes);

// The environment of the test process with a few entries replaced.
std::map<std::string, std::string> environmentWith(const std::map<std::string, std::string>& changes);

std::string helperPath();

} // namespace kelvra::test
