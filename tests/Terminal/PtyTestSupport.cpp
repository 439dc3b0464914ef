#include "PtyTestSupport.h"

#include "core/ProcessEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace kelvra::test {

PtyRun::PtyRun() : pty(std::make_unique<PseudoTerminal>()) {
    pty->onData = [this](const QByteArray& chunk) { output.append(chunk); };
    pty->onExit = [this](int status) {
        exitStatus = status;
        outputAtExit = output.size();
    };
}

void PtyRun::start(const std::string& executable, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment,
                   const std::optional<std::string>& workingDirectory, std::uint16_t columns, std::uint16_t rows) {
    pty->start(executable, arguments, environment, workingDirectory, columns, rows);
}

bool PtyRun::waitForOutput(const QByteArray& needle) {
    return waitUntil([&] { return output.contains(needle); });
}

bool PtyRun::waitForExit() {
    return waitUntil([&] { return exitStatus.has_value(); });
}

std::vector<std::string> oscPayloads(const QByteArray& stream, const std::vector<std::string>& prefixes) {
    std::vector<std::string> result;
    qsizetype position = 0;
    while ((position = stream.indexOf("\x1b]", position)) >= 0) {
        const qsizetype end = stream.indexOf('\a', position + 2);
        if (end < 0)
            break;
        const std::string payload = stream.mid(position + 2, end - position - 2).toStdString();
        for (const std::string& prefix : prefixes)
            if (payload.starts_with(prefix)) {
                result.push_back(payload);
                break;
            }
        position = end + 1;
    }
    return result;
}

std::map<std::string, std::string> environmentWith(const std::map<std::string, std::string>& changes) {
    return ProcessEnvironment::current().apply(changes).variables();
}

std::string helperPath() {
    return KELVRA_PTY_HELPER;
}

} // namespace kelvra::test
