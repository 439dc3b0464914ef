// The window drag guard under a real X server and window manager: in a frameless window whose
// title row moves it, a press and drag on the free space of the row moves the window, and the
// same drag on a tab reorders the tabs and leaves the window where it was.

#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <deque>

#include "support/QtWait.h"

namespace kelvra::test {
namespace {

// One program of the check, ended with its test.
class Started final {
public:
    Started(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
    }
    ~Started() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    QProcess& operator*() { return m_process; }
    QProcess* operator->() { return &m_process; }

    // The next line the program printed that `matches` accepts; the earlier ones are kept in seen().
    std::optional<QString> waitForLine(const std::function<bool(const QString&)>& matches) {
        std::optional<QString> found;
        waitUntil([&] {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_seen.push_back(line);
                if (!found && matches(line))
                    found = line;
            }
            if (!found)
                m_process.waitForReadyRead(50);
            return found.has_value() || m_process.state() == QProcess::NotRunning;
        });
        return found;
    }
    const std::deque<QString>& seen() const { return m_seen; }

private:
    QProcess m_process;
    std::deque<QString> m_seen;
};

QString run(const QProcessEnvironment& environment, const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool installed(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

TEST(PaneTabWindowDragUnderX, AFreeTitleRowMovesTheWindowAndATabDoesNot) {
    for (const char* program : {"Xvfb", "openbox", "xdotool", "xprop"}) {
        if (!installed(program))
            GTEST_SKIP() << program << " is not installed";
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    Started server("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"}, environment);
    ASSERT_TRUE(server->waitForReadyRead(30000)) << "Xvfb never named its display";
    environment.insert("DISPLAY", ":" + QString::fromUtf8(server->readAllStandardOutput()).trimmed());

    Started manager("openbox", {"--sm-disable"}, environment);
    ASSERT_TRUE(waitUntil([&] {
        return run(environment, "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
    })) << "openbox never took the screen";

    QProcessEnvironment probeEnvironment = environment;
    probeEnvironment.insert("QT_QPA_PLATFORM", "xcb");
    Started probe(KELVRA_PANE_TAB_DRAG_PROBE, {}, probeEnvironment);
    const auto ready = probe.waitForLine([](const QString& line) { return line.startsWith("ready "); });
    ASSERT_TRUE(ready) << "the probe window never showed";
    const QStringList fields = ready->split(' ');
    const QString windowId = fields[1];
    const QPoint tab(fields[2].toInt(), fields[3].toInt());
    const QPoint free(fields[4].toInt(), fields[5].toInt());

    auto position = [&] {
        const QString geometry = run(environment, "xdotool", {"getwindowgeometry", windowId});
        const auto match = QRegularExpression("Position: (-?\\d+),(-?\\d+)").match(geometry);
        return match.hasMatch() ? QPoint(match.captured(1).toInt(), match.captured(2).toInt()) : QPoint(-1, -1);
    };
    auto pointer = [&](const QStringList& arguments) { run(environment, "xdotool", arguments); };
    const QPoint start = position();
    ASSERT_NE(start, QPoint(-1, -1));

    // A press and drag on a tab: the guard holds the window, the tab moves instead.
    pointer({"mousemove", QString::number(tab.x()), QString::number(tab.y())});
    ASSERT_TRUE(probe.waitForLine([](const QString& line) { return line == "movable 0"; }))
        << "the guard never took hold";
    pointer({"mousedown", "1"});
    for (int step = 1; step <= 5; ++step)
        pointer({"mousemove", QString::number(tab.x() + step * 20), QString::number(tab.y())});
    pointer({"mouseup", "1"});
    ASSERT_TRUE(probe.waitForLine([](const QString& line) { return line == "order-changed"; }))
        << "the tab was not dropped";
    EXPECT_EQ(position(), start);
    for (const QString& line : probe.seen())
        EXPECT_NE(line, "system-move");

    // The same press and drag on the free space of the title row moves the window.
    pointer({"mousemove", QString::number(free.x()), QString::number(free.y())});
    ASSERT_TRUE(probe.waitForLine([](const QString& line) { return line == "movable 1"; }))
        << "the guard never let go";
    pointer({"mousedown", "1"});
    int x = free.x();
    bool handedOver = false;
    for (int step = 0; step < 10 && !handedOver; ++step) {
        x += 10;
        pointer({"mousemove", QString::number(x), QString::number(free.y())});
        handedOver = std::any_of(probe.seen().begin(), probe.seen().end(),
                                 [](const QString& line) { return line == "system-move"; }) ||
                     probe.waitForLine([](const QString& line) { return line == "system-move"; }).has_value();
    }
    ASSERT_TRUE(handedOver) << "the helper never started a move";
    // The window manager follows the pointer once it has taken the move over.
    const bool moved = waitUntil([&] {
        x += 10;
        pointer({"mousemove", QString::number(x), QString::number(free.y())});
        return position().x() > start.x();
    });
    pointer({"mouseup", "1"});
    EXPECT_TRUE(moved) << "the window stayed at " << start.x();
}

} // namespace
} // namespace kelvra::test
