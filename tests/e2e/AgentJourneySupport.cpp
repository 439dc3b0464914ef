#include "AgentJourneySupport.h"

#include "Agents/AgentEventHooksInstaller.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

namespace kelvra::e2e {

namespace fs = std::filesystem;

std::unique_ptr<E2eSession> sessionWithScriptedAgent(QString* whyNot, E2eSession::Options options) {
    const char* path = std::getenv("PATH");
    options.environment.emplace_back(QStringLiteral("PATH"),
                                     QStringLiteral(KELVRA_E2E_AGENT_DIR ":") + QString::fromLocal8Bit(path ? path : "/usr/bin:/bin"));
    return E2eSession::create(options, whyNot);
}

void installClaudeHooks(const fs::path& home) {
    const auto result = AgentEventHooksInstaller::installClaudeHooks(home / ".claude" / "settings.json");
    if (!result.installed)
        throw std::runtime_error("Claude Code's hooks could not be installed: " + result.message);
}

bool closeSetupWizard(E2eSession& session) {
    const std::optional<QString> wizard = session.waitForWindowNamed(QStringLiteral("Setup Wizard"));
    if (!wizard || !session.activate(*wizard))
        return false;
    session.key(QStringLiteral("Escape"));
    return E2eSession::waitUntil([&] { return !session.findWindow(QStringLiteral("Setup Wizard")); }) &&
           session.focusMainWindow();
}

std::vector<ProcessInfo> terminalShells(const E2eSession& session) {
    // The application also runs short-lived login shells of its own (registering the crew tool
    // with an agent's command line): those have no terminal.
    std::vector<ProcessInfo> shells;
    for (ProcessInfo& shell : session.paneShells()) {
        std::error_code error;
        const auto input = fs::read_symlink("/proc/" + std::to_string(shell.pid) + "/fd/0", error);
        if (!error && input.string().rfind("/dev/pts/", 0) == 0)
            shells.push_back(std::move(shell));
    }
    return shells;
}

bool openPlainTerminal(E2eSession& session) {
    const std::size_t shells = terminalShells(session).size();
    const std::optional<QRect> button = session.waitForText(QStringLiteral("Plain terminal"));
    if (!button)
        return false;
    session.click(button->center());
    return E2eSession::waitUntil([&] { return terminalShells(session).size() > shells; });
}

bool openPaneAgentMenu(E2eSession& session) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A new pane comes in with an animation: wait until its frame and header controls show.
        std::optional<QPoint> button;
        const bool shown = E2eSession::waitUntil(
            [&] {
                const QImage window = session.windowImage();
                const auto frame = panes::focusedPaneFrame(window);
                button = frame ? panes::newPaneButton(window, *frame) : std::nullopt;
                return button.has_value();
            },
            std::chrono::seconds(30));
        if (!shown)
            return false;
        session.click(*button);
        // The first click on a pane that has just arrived may be taken by its arrival; press again.
        // (The card is translucent: its smaller subtitle may not read over a busy pane.)
        if (session.waitForText(QStringLiteral("New Terminal"), {}, std::chrono::seconds(10)))
            return true;
    }
    return false;
}

bool launchAgentFromMenu(E2eSession& session) {
    const std::size_t runs = agentRuns(session.home()).size();
    // The menu's rows stand under its header; other panes may show the agent's name too.
    const auto terminalRow = session.findText(QStringLiteral("New Terminal"));
    if (!terminalRow)
        return false;
    const auto row =
        session.findText(QStringLiteral("Claude Code"), QRect(terminalRow->left() - 24, terminalRow->bottom(), 260, 200));
    if (!row)
        return false;
    session.click(row->center());
    return E2eSession::waitUntil([&] {
        const auto all = agentRuns(session.home());
        return all.size() > runs && all.back().first("start").has_value();
    });
}

// --- Transcripts -----------------------------------------------------------------------------

namespace {

fs::path transcriptFolder(const fs::path& home) { return home / ".claude" / "e2e-agent"; }

} // namespace

std::vector<std::string> AgentRun::prompts() const {
    std::vector<std::string> texts;
    for (const auto& record : records)
        if (record.value("kind", "") == "prompt")
            texts.push_back(record.value("text", ""));
    return texts;
}

std::optional<nlohmann::json> AgentRun::first(const std::string& kind) const {
    for (const auto& record : records)
        if (record.value("kind", "") == kind)
            return record;
    return std::nullopt;
}

std::vector<AgentRun> agentRuns(const fs::path& home) {
    std::vector<AgentRun> runs;
    std::error_code error;
    for (const auto& file : fs::directory_iterator(transcriptFolder(home), error)) {
        if (file.path().extension() != ".jsonl")
            continue;
        AgentRun run;
        run.pid = std::atoi(file.path().stem().c_str());
        std::ifstream in(file.path());
        for (std::string line; std::getline(in, line);) {
            auto record = nlohmann::json::parse(line, nullptr, false);
            if (!record.is_discarded())
                run.records.push_back(std::move(record));
        }
        runs.push_back(std::move(run));
    }
    // Starts are stamped by the agent's own order of records; pids of one journey only grow.
    std::sort(runs.begin(), runs.end(), [](const AgentRun& a, const AgentRun& b) { return a.pid < b.pid; });
    return runs;
}

bool releaseHeldAgent(const fs::path& home) {
    std::error_code error;
    for (const auto& file : fs::directory_iterator(transcriptFolder(home), error)) {
        if (file.path().extension() != ".hold")
            continue;
        // Non-blocking: fails while the agent has not opened its end yet.
        const int gate = ::open(file.path().c_str(), O_WRONLY | O_NONBLOCK);
        if (gate < 0)
            return false;
        const bool written = ::write(gate, "go\n", 3) == 3;
        ::close(gate);
        return written;
    }
    return false;
}

// --- The launcher badge ------------------------------------------------------------------------

std::unique_ptr<LauncherBadgeMonitor> LauncherBadgeMonitor::start(QString* whyNot) {
    std::unique_ptr<LauncherBadgeMonitor> monitor(new LauncherBadgeMonitor);
    monitor->m_bus = std::make_unique<QProcess>();
    monitor->m_bus->start(QStringLiteral("dbus-daemon"),
                          {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!monitor->m_bus->waitForStarted(10000) ||
        !E2eSession::waitUntil([&] { return monitor->m_bus->canReadLine(); }, std::chrono::seconds(30))) {
        *whyNot = QStringLiteral("dbus-daemon did not start");
        return nullptr;
    }
    monitor->m_address = QString::fromUtf8(monitor->m_bus->readLine()).trimmed();
    monitor->m_monitor = std::make_unique<QProcess>();
    monitor->m_monitor->setProcessChannelMode(QProcess::MergedChannels);
    monitor->m_monitor->start(QStringLiteral("dbus-monitor"), {QStringLiteral("--address"), monitor->m_address});
    if (!monitor->m_monitor->waitForStarted(10000) ||
        !E2eSession::waitUntil(
            [&] {
                monitor->readMonitor();
                return monitor->m_log.contains(QStringLiteral("NameAcquired")) ||
                       monitor->m_log.contains(QStringLiteral("BecomeMonitor"));
            },
            std::chrono::seconds(30))) {
        *whyNot = QStringLiteral("dbus-monitor did not start");
        return nullptr;
    }
    return monitor;
}

LauncherBadgeMonitor::~LauncherBadgeMonitor() {
    for (auto* process : {m_monitor.get(), m_bus.get()}) {
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
    }
}

void LauncherBadgeMonitor::readMonitor() {
    if (m_monitor)
        m_log += QString::fromUtf8(m_monitor->readAll());
}

std::vector<std::optional<long long>> LauncherBadgeMonitor::counts() {
    readMonitor();
    std::vector<std::optional<long long>> found;
    // One message per "signal ..." header; an Update carries "count" and "count-visible".
    const QStringList messages = m_log.split(QRegularExpression(QStringLiteral("\n(?=signal |method call |method return |error )")));
    static const QRegularExpression count(QStringLiteral("string \"count\"\\s+variant\\s+int64 (-?\\d+)"));
    static const QRegularExpression visible(QStringLiteral("string \"count-visible\"\\s+variant\\s+boolean (true|false)"));
    for (const QString& message : messages) {
        if (!message.startsWith(QStringLiteral("signal ")) || !message.contains(QStringLiteral("member=Update")) ||
            !message.contains(QStringLiteral("com.canonical.Unity.LauncherEntry")))
            continue;
        const auto number = count.match(message);
        const auto shown = visible.match(message);
        if (!number.hasMatch() || !shown.hasMatch())
            continue;
        found.push_back(shown.captured(1) == QStringLiteral("true") ? std::optional(number.captured(1).toLongLong())
                                                                     : std::nullopt);
    }
    return found;
}

// --- Pixels --------------------------------------------------------------------------------------

namespace {

// Thresholds of its own, tuned on the agent views' frame and buttons (pixels::isAccent serves the
// pane journeys).
bool isAgentViewAccent(QRgb pixel) {
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return b > 140 && g > 100 && b - r > 100;
}

int luminance(QRgb pixel) { return (qRed(pixel) * 299 + qGreen(pixel) * 587 + qBlue(pixel) * 114) / 1000; }

} // namespace

namespace panes {

std::optional<QRect> focusedPaneFrame(const QImage& window) {
    // The vertical borders of the frame: columns with a long run of accent pixels.
    struct Run {
        int x, top, bottom;
    };
    std::vector<Run> borders;
    for (int x = 0; x < window.width(); ++x) {
        int best = 0, bestTop = 0, start = -1;
        for (int y = 0; y <= window.height(); ++y) {
            const bool accent = y < window.height() && isAgentViewAccent(window.pixel(x, y));
            if (accent && start < 0)
                start = y;
            if (!accent && start >= 0) {
                if (y - start > best) {
                    best = y - start;
                    bestTop = start;
                }
                start = -1;
            }
        }
        if (best >= 120)
            borders.push_back({x, bestTop, bestTop + best});
    }
    if (borders.empty())
        return std::nullopt;
    const Run right = *std::max_element(borders.begin(), borders.end(), [](const Run& a, const Run& b) { return a.x < b.x; });
    std::optional<Run> left;
    for (const Run& run : borders)
        if (run.x < right.x - 100 && std::abs(run.top - right.top) < 6 && (!left || run.x > left->x))
            left = run;
    if (!left)
        return std::nullopt;
    // The straight borders stop where the rounded corners begin; the horizontal ones mark the ends.
    auto horizontal = [&](int from, int to, int step) -> std::optional<int> {
        for (int y = from; y != to; y += step) {
            if (y < 0 || y >= window.height())
                break;
            int accent = 0;
            for (int x = left->x + 16; x < right.x - 16; ++x)
                accent += isAgentViewAccent(window.pixel(x, y)) ? 1 : 0;
            if (accent > (right.x - left->x - 32) * 8 / 10)
                return y;
        }
        return std::nullopt;
    };
    // A toast may cover part of a border: the longer of the two runs tells where the frame ends.
    const int runTop = std::min(left->top, right.top), runBottom = std::max(left->bottom, right.bottom);
    const auto top = horizontal(runTop - 20, runTop + 4, 1);
    if (!top)
        return std::nullopt;
    const int bottom = horizontal(runBottom + 20, runBottom - 4, -1).value_or(runBottom + *top - runTop);
    return QRect(QPoint(left->x, *top), QPoint(right.x, bottom));
}

std::vector<QRect> headerControls(const QImage& window, QRect frame) {
    // The header row sits under the top border; its background is the most frequent colour there.
    const int top = frame.top() + 6, bottom = frame.top() + 28;
    std::map<QRgb, int> histogram;
    for (int y = top; y < bottom; ++y)
        for (int x = frame.left() + 8; x < frame.right() - 8; ++x)
            ++histogram[window.pixel(x, y)];
    const QRgb background =
        std::max_element(histogram.begin(), histogram.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    auto inked = [&](int x) -> std::pair<int, int> {
        int first = -1, last = -1;
        for (int y = top; y < bottom; ++y) {
            const QRgb pixel = window.pixel(x, y);
            const int distance = std::max({std::abs(qRed(pixel) - qRed(background)), std::abs(qGreen(pixel) - qGreen(background)),
                                           std::abs(qBlue(pixel) - qBlue(background))});
            if (distance > 40) {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
        return {first, last};
    };
    std::vector<QRect> controls;
    int clusterRight = -1, clusterLeft = -1, gap = 0, inkTop = 0, inkBottom = 0;
    auto close = [&] {
        if (clusterRight >= 0)
            controls.emplace_back(QPoint(clusterLeft, inkTop), QPoint(clusterRight, inkBottom));
        clusterRight = -1;
    };
    for (int x = frame.right() - 6; x > frame.left() + 6; --x) {
        const auto [first, last] = inked(x);
        if (first >= 0) {
            if (clusterRight < 0) {
                clusterRight = x;
                inkTop = first;
                inkBottom = last;
            }
            clusterLeft = x;
            inkTop = std::min(inkTop, first);
            inkBottom = std::max(inkBottom, last);
            gap = 0;
        } else if (clusterRight >= 0 && ++gap > 6) {
            close();
        }
    }
    close();
    return controls;
}

std::optional<QPoint> newPaneButton(const QImage& window, QRect frame) {
    // Right to left: close, options (three dots: a low, wide mark), then the new-pane button.
    const auto controls = headerControls(window, frame);
    for (std::size_t i = 0; i + 1 < controls.size(); ++i)
        if (controls[i].height() <= 4 && controls[i].width() >= 6)
            return controls[i + 1].center();
    return std::nullopt;
}

std::optional<QPoint> accentButtonRightOf(const QImage& window, QRect anchor) {
    const int y = anchor.center().y();
    int first = -1, last = -1;
    for (int x = anchor.right() + 1; x < window.width(); ++x) {
        if (isAgentViewAccent(window.pixel(x, y))) {
            if (first < 0)
                first = x;
            last = x;
        } else if (first >= 0 && x - last > 12) {
            break;
        }
    }
    if (first < 0 || last - first < 20)
        return std::nullopt;
    return QPoint((first + last) / 2, y);
}

} // namespace panes

namespace sidebar {

std::optional<QRect> statusSlot(const E2eSession& session, const QString& title) {
    const QRect window = session.windowGeometry();
    // The workspace list is in the left column of the window.
    const auto found = session.waitForText(title, QRect(0, 0, window.width() / 4, window.height()), std::chrono::seconds(30));
    if (!found)
        return std::nullopt;
    // The 20 by 28 point slot ends 6 points before the title.
    return QRect(found->left() - 26, found->center().y() - 14, 20, 28);
}

bool showsWaitingDot(const QImage& window, QRect slot) {
    for (int y = slot.top(); y + 2 <= slot.bottom(); ++y)
        for (int x = slot.left(); x + 2 <= slot.right(); ++x) {
            bool filled = true;
            for (int dy = 0; dy < 3 && filled; ++dy)
                for (int dx = 0; dx < 3 && filled; ++dx)
                    filled = luminance(window.pixel(x + dx, y + dy)) > 180;
            if (filled)
                return true;
        }
    return false;
}

double slotChange(const QImage& before, const QImage& after, QRect slot) {
    int changed = 0;
    for (int y = slot.top(); y <= slot.bottom(); ++y)
        for (int x = slot.left(); x <= slot.right(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
    return double(changed) / double(slot.width() * slot.height());
}

} // namespace sidebar

} // namespace kelvra::e2e
