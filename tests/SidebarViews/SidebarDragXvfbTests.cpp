// One real drag of a workspace card under an X server and a window manager, driven by xdotool:
// the card dropped on the lower half of the last card moves there, and session_layout.json
// saved afterwards holds the new order.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "support/QtWait.h"

namespace kelvra {
namespace {

using test::waitUntil;

// A program of the check, with its output read line by line; ended with the test.
class XProgram final {
public:
    XProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
    }
    ~XProgram() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // The next line that starts with `prefix`, without it; none when the program ends or stalls.
    std::optional<QString> line(const QString& prefix) {
        std::optional<QString> found;
        waitUntil([&] {
            while (!found && m_process.canReadLine()) {
                const QString text = QString::fromUtf8(m_process.readLine()).trimmed();
                if (text.startsWith(prefix))
                    found = text.mid(prefix.size());
            }
            if (!found)
                m_process.waitForReadyRead(50);
            return found.has_value() || m_process.state() == QProcess::NotRunning;
        });
        return found;
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

QString runX(const QProcessEnvironment& environment, const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The workspaces' titles in the order the layout file lists them.
QStringList savedOrder(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList titles;
    for (const QJsonValue& tab : QJsonDocument::fromJson(file.readAll()).object().value("tabs").toArray())
        titles << tab.toObject().value("customTitle").toString();
    return titles;
}

TEST(SidebarDragUnderX, ACardDraggedBelowTheLastOneMovesAndTheLayoutSavesIt) {
    for (const char* program : {"Xvfb", "openbox", "xdotool", "xprop"}) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            GTEST_SKIP() << program << " is not installed";
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    XProgram server("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"}, environment);
    ASSERT_TRUE(server.process().waitForReadyRead(30000)) << "Xvfb never named its display";
    environment.insert("DISPLAY", ":" + QString::fromUtf8(server.process().readAllStandardOutput()).trimmed());
    XProgram manager("openbox", {"--sm-disable"}, environment);
    ASSERT_TRUE(waitUntil([&] {
        return runX(environment, "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
    })) << "openbox never took the screen";

    QProcessEnvironment probeEnvironment = environment;
    probeEnvironment.insert("QT_QPA_PLATFORM", "xcb");
    XProgram probe(KELVRA_SIDEBAR_DRAG_PROBE, {}, probeEnvironment);
    const auto layout = probe.line("layout ");
    ASSERT_TRUE(layout);
    const auto ready = probe.line("ready ");
    ASSERT_TRUE(ready) << "the probe window never showed";
    const QStringList at = ready->split(' ');
    const int fromX = at[1].toInt(), fromY = at[2].toInt(), toX = at[3].toInt(), toY = at[4].toInt();

    auto pointer = [&](const QStringList& arguments) { runX(environment, "xdotool", arguments); };
    pointer({"mousemove", QString::number(fromX), QString::number(fromY)});
    pointer({"mousedown", "1"});
    for (int step = 1; step <= 8; ++step)
        pointer({"mousemove", QString::number(fromX + (toX - fromX) * step / 8),
                 QString::number(fromY + (toY - fromY) * step / 8)});
    ASSERT_TRUE(probe.line("drag-started")) << "the card never started a drag";
    // The drag follows the pointer on its own loop; a last nudge inside the target row settles it.
    pointer({"mousemove", QString::number(toX + 2), QString::number(toY)});
    pointer({"mousemove", QString::number(toX), QString::number(toY)});
    pointer({"mouseup", "1"});
    const auto order = probe.line("order ");
    ASSERT_TRUE(order) << "nothing was dropped";
    EXPECT_EQ(*order, "two three one");
    EXPECT_TRUE(waitUntil([&] { return savedOrder(*layout) == QStringList{"two", "three", "one"}; }))
        << "saved: " << savedOrder(*layout).join(' ').toStdString();
}

} // namespace
} // namespace kelvra
