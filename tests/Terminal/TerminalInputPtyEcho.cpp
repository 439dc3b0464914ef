#include "Terminal/TerminalInputPtyEcho.h"

#include "Terminal/PtyTestSupport.h"

#include <QByteArray>
#include <QList>

namespace kelvra::test {

std::string bytesThroughPty(std::size_t expectedLength,
                            const std::function<void(const std::function<void(std::string_view)>& write)>& send) {
    PtyRun run;
    // Raw mode without echo: the line discipline passes every byte through unchanged.
    const std::string script = "stty raw -echo; printf READY; head -c " + std::to_string(expectedLength)
        + " | od -An -v -tx1; printf DONE";
    run.start("/bin/sh", {"-c", script}, environmentWith({}));
    if (!run.waitForOutput("READY"))
        return {};
    send([&](std::string_view bytes) { run.pty->write(bytes); });
    if (!run.waitForOutput("DONE"))
        return {};
    const qsizetype from = run.output.indexOf("READY") + 5;
    const QByteArray dump = run.output.mid(from, run.output.indexOf("DONE") - from);
    std::string bytes;
    for (const QByteArray& hex : dump.simplified().split(' '))
        if (!hex.isEmpty())
            bytes += char(hex.toInt(nullptr, 16));
    return bytes;
}

} // namespace kelvra::test
