#include "E2eSession.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "support/TestEnvironment.h"

namespace kelvra::e2e {

namespace {

bool installed(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString runProgram(const QProcessEnvironment& environment, const QString& program, const QStringList& arguments,
                   int limitMs = 30000) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

void endProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Every process's parent, read from /proc/<pid>/stat (the field after the parenthesised name,
// which may itself hold spaces and parentheses).
std::map<pid_t, pid_t> parentsOfAll() {
    std::map<pid_t, pid_t> parents;
    const QDir proc("/proc");
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        const std::string stat = E2eSession::readFile("/proc/" + entry.toStdString() + "/stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        parents[pid] = parent;
    }
    return parents;
}

ProcessInfo describe(pid_t pid, pid_t parent) {
    ProcessInfo info;
    info.pid = pid;
    info.parent = parent;
    const std::string base = "/proc/" + std::to_string(pid);
    info.name = QString::fromStdString(E2eSession::readFile(base + "/comm")).trimmed();
    const std::string commandLine = E2eSession::readFile(base + "/cmdline");
    for (const QByteArray& part : QByteArray::fromStdString(commandLine).split('\0'))
        if (!part.isEmpty())
            info.arguments << QString::fromUtf8(part);
    std::error_code error;
    info.workingDirectory = std::filesystem::read_symlink(base + "/cwd", error);
    return info;
}

QString currentTestName() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return QStringLiteral("e2e");
    return QString::fromUtf8(test->test_suite_name()) + '.' + QString::fromUtf8(test->name());
}

} // namespace

// --- XDisplay -------------------------------------------------------------------------------------

std::unique_ptr<XDisplay> XDisplay::start(QSize screen, QString* whyNot) {
    for (const char* program : {"Xvfb", "openbox", "xdotool", "xprop", "import"}) {
        if (!installed(program)) {
            *whyNot = QString::fromUtf8(program) + " is not installed";
            return nullptr;
        }
    }
    std::unique_ptr<XDisplay> display(new XDisplay);
    display->m_screen = screen;
    display->m_environment = QProcessEnvironment::systemEnvironment();
    display->m_server = std::make_unique<QProcess>();
    display->m_server->setProcessEnvironment(display->m_environment);
    // -displayfd picks a free display and writes its number once the server listens.
    display->m_server->start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                                      QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
    QString number;
    E2eSession::waitUntil(
        [&] {
            number += QString::fromUtf8(display->m_server->readAllStandardOutput());
            return number.contains('\n') || display->m_server->state() == QProcess::NotRunning;
        },
        std::chrono::seconds(60));
    if (!number.contains('\n')) {
        *whyNot = "Xvfb could not start: " + QString::fromUtf8(display->m_server->readAllStandardError());
        return nullptr;
    }
    display->m_environment.insert("DISPLAY", ':' + number.trimmed());
    display->m_environment.remove("WAYLAND_DISPLAY");

    display->m_manager = std::make_unique<QProcess>();
    display->m_manager->setProcessEnvironment(display->m_environment);
    display->m_manager->start("openbox", {"--sm-disable"});
    const bool managed = E2eSession::waitUntil(
        [&] {
            return runProgram(display->m_environment, "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"})
                       .contains("window id") ||
                   display->m_manager->state() == QProcess::NotRunning;
        },
        std::chrono::seconds(60));
    if (!managed || display->m_manager->state() == QProcess::NotRunning) {
        *whyNot = "the window manager could not start on the private display";
        return nullptr;
    }
    if (!runProgram(display->m_environment, "xdotool", {"getmouselocation"}).contains("x:")) {
        *whyNot = "xdotool cannot reach the private display";
        return nullptr;
    }
    return display;
}

XDisplay::~XDisplay() {
    if (m_manager)
        endProcess(*m_manager);
    if (m_server)
        endProcess(*m_server);
}

// --- E2eSession ----------------------------------------------------------------------------------

std::unique_ptr<E2eSession> E2eSession::create(const Options& options, QString* whyNot) {
    std::unique_ptr<E2eSession> session(new E2eSession);
    session->m_display = XDisplay::start(options.screen, whyNot);
    if (!session->m_display)
        return nullptr;
    QProcessEnvironment environment = session->m_display->environment();
    // The test's own private HOME and XDG folders (set by the test main) carry over; only the
    // platform changes from the tests' offscreen one to the display.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("KELVRA_DATA_PROFILE");
    environment.insert("SHELL", "/bin/bash");
    environment.insert("TERM", "xterm-256color");
    // A home without dot files: bash starts with its stock prompt and no user history.
    environment.insert("HISTFILE", QString::fromStdString((test::testHome() / ".bash_history").string()));
    for (const auto& [name, value] : options.environment)
        environment.insert(name, value);
    session->m_applicationEnvironment = environment;
    std::filesystem::create_directories(session->scratch());
    return session;
}

E2eSession::~E2eSession() {
    const bool failed = ::testing::Test::HasFailure();
    if (failed || qEnvironmentVariableIsSet("E2E_KEEP_SCREENSHOTS"))
        saveScreenshot(failed ? QStringLiteral("failure") : QStringLiteral("end"));
    if (failed && m_application)
        std::cerr << "Application output:\n" << output().toStdString() << std::endl;
    endApplication();
}

void E2eSession::endApplication() {
    if (!m_application)
        return;
    // The panes' shells end with their terminals; anything left behind in the tree is ended too.
    const std::vector<ProcessInfo> tree = descendants();
    endProcess(*m_application);
    for (const ProcessInfo& process : tree)
        ::kill(process.pid, SIGKILL);
    m_application.reset();
}

std::filesystem::path E2eSession::home() const {
    return test::testHome();
}

std::filesystem::path E2eSession::dataDirectory() const {
    return home() / ".kelvra-ide";
}

std::filesystem::path E2eSession::scratch() const {
    return home() / "work";
}

std::string E2eSession::readFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return {};
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::optional<nlohmann::json> E2eSession::readJson(const std::filesystem::path& file) {
    const std::string text = readFile(file);
    if (text.empty())
        return std::nullopt;
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

std::optional<nlohmann::json> E2eSession::layout() const {
    return readJson(dataDirectory() / "session_layout.json");
}

void E2eSession::launch() {
    m_application = std::make_unique<QProcess>();
    m_application->setProcessEnvironment(m_applicationEnvironment);
    m_application->setProcessChannelMode(QProcess::MergedChannels);
    m_application->setWorkingDirectory(QString::fromStdString(home().string()));
    m_application->start(KELVRA_APP_BINARY, {});
    m_window.clear();
    m_output.clear();
}

bool E2eSession::isRunning() const {
    return m_application && m_application->state() != QProcess::NotRunning;
}

std::optional<int> E2eSession::waitForExit(std::chrono::milliseconds limit) {
    if (!m_application)
        return std::nullopt;
    if (!waitUntil([&] { return m_application->state() == QProcess::NotRunning; }, limit))
        return std::nullopt;
    output();
    return m_application->exitStatus() == QProcess::NormalExit ? m_application->exitCode() : -1;
}

pid_t E2eSession::applicationPid() const {
    return m_application ? pid_t(m_application->processId()) : 0;
}

QString E2eSession::output() {
    if (m_application)
        m_output += QString::fromUtf8(m_application->readAll());
    return m_output;
}

QString E2eSession::runOnDisplay(const QString& program, const QStringList& arguments) const {
    return runProgram(m_display->environment(), program, arguments);
}

bool E2eSession::waitForWindow(std::chrono::milliseconds limit) {
    if (!m_application)
        return false;
    const QString pid = QString::number(applicationPid());
    const bool shown = waitUntil(
        [&] {
            if (!isRunning())
                return true;
            // The visible window of the process named after the application is the main one
            // (Qt keeps hidden helpers; sheets and dialogs carry their own titles).
            for (const QString& id :
                 runOnDisplay("xdotool", {"search", "--onlyvisible", "--pid", pid}).split('\n', Qt::SkipEmptyParts))
                if (runOnDisplay("xdotool", {"getwindowname", id.trimmed()}).trimmed() == "KelvraIDE")
                    m_window = id.trimmed();
            return !m_window.isEmpty();
        },
        limit);
    if (!shown || m_window.isEmpty())
        return false;
    return true;
}

bool E2eSession::activate(const QString& window) const {
    // Keys go to the focused window, as a person's do.
    return waitUntil(
        [&] {
            if (runOnDisplay("xdotool", {"getactivewindow"}).trimmed() == window)
                return true;
            runOnDisplay("xdotool", {"windowactivate", window});
            return false;
        },
        std::chrono::seconds(30));
}

std::optional<QString> E2eSession::waitForWindowNamed(const QString& title, std::chrono::milliseconds limit) const {
    std::optional<QString> found;
    waitUntil([&] { return (found = findWindow(title)).has_value(); }, limit);
    return found;
}

QRect E2eSession::windowGeometry() const {
    const QString geometry = runOnDisplay("xdotool", {"getwindowgeometry", "--shell", m_window});
    auto field = [&](const char* name) {
        return QRegularExpression(QStringLiteral("%1=(-?\\d+)").arg(QString::fromUtf8(name)))
            .match(geometry)
            .captured(1)
            .toInt();
    };
    return QRect(field("X"), field("Y"), field("WIDTH"), field("HEIGHT"));
}

std::optional<QSize> E2eSession::windowMinimumSize() const {
    const QString hints = runOnDisplay("xprop", {"-id", m_window, "WM_NORMAL_HINTS"});
    const auto match = QRegularExpression("minimum size: (\\d+) by (\\d+)").match(hints);
    if (!match.hasMatch())
        return std::nullopt;
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

std::optional<QString> E2eSession::findWindow(const QString& title) const {
    for (const QString& id : runOnDisplay("xdotool", {"search", "--onlyvisible", "--pid",
                                                       QString::number(applicationPid())})
                                 .split('\n', Qt::SkipEmptyParts)) {
        if (id.trimmed() == m_window)
            continue;
        if (runOnDisplay("xdotool", {"getwindowname", id.trimmed()}).contains(title))
            return id.trimmed();
    }
    return std::nullopt;
}

std::vector<ProcessInfo> E2eSession::descendants() const {
    std::vector<ProcessInfo> found;
    const pid_t root = applicationPid();
    if (root == 0)
        return found;
    const std::map<pid_t, pid_t> parents = parentsOfAll();
    std::vector<pid_t> frontier{root};
    while (!frontier.empty()) {
        const pid_t parent = frontier.back();
        frontier.pop_back();
        for (const auto& [pid, itsParent] : parents) {
            if (itsParent == parent) {
                found.push_back(describe(pid, parent));
                frontier.push_back(pid);
            }
        }
    }
    return found;
}

std::vector<ProcessInfo> E2eSession::descendantsNamed(const QString& name) const {
    std::vector<ProcessInfo> found;
    for (ProcessInfo& process : descendants())
        if (process.name == name)
            found.push_back(std::move(process));
    return found;
}

std::vector<ProcessInfo> E2eSession::paneShells() const {
    std::vector<ProcessInfo> found;
    const pid_t root = applicationPid();
    for (ProcessInfo& process : descendants())
        if (process.parent == root && (process.name == "bash" || process.name == "zsh" || process.name == "sh"))
            found.push_back(std::move(process));
    return found;
}

// --- Gestures ------------------------------------------------------------------------------------

QPoint E2eSession::toScreen(QPoint inWindow) const {
    return windowGeometry().topLeft() + inWindow;
}

void E2eSession::key(const QString& chord) {
    runOnDisplay("xdotool", {"key", "--clearmodifiers", chord});
}

void E2eSession::type(const QString& text) {
    runOnDisplay("xdotool", {"type", "--clearmodifiers", "--delay", "15", text});
}

void E2eSession::typeLine(const QString& line) {
    type(line);
    key("Return");
}

void E2eSession::moveMouse(QPoint to) {
    const QPoint screen = toScreen(to);
    runOnDisplay("xdotool", {"mousemove", QString::number(screen.x()), QString::number(screen.y())});
}

void E2eSession::click(QPoint at, int button) {
    moveMouse(at);
    runOnDisplay("xdotool", {"click", QString::number(button)});
}

void E2eSession::doubleClick(QPoint at) {
    moveMouse(at);
    runOnDisplay("xdotool", {"click", "--repeat", "2", "--delay", "80", "1"});
}

void E2eSession::drag(QPoint from, QPoint to, int steps) {
    const QPoint origin = toScreen(QPoint(0, 0));
    auto moveTo = [&](QPoint point) {
        runOnDisplay("xdotool", {"mousemove", QString::number(origin.x() + point.x()),
                                 QString::number(origin.y() + point.y())});
    };
    moveTo(from);
    runOnDisplay("xdotool", {"mousedown", "1"});
    for (int step = 1; step <= steps; ++step)
        moveTo(from + (to - from) * step / steps);
    runOnDisplay("xdotool", {"mouseup", "1"});
}

// --- The screen ----------------------------------------------------------------------------------

QImage E2eSession::screenshot() const {
    QProcess import;
    import.setProcessEnvironment(m_display->environment());
    import.start("import", {"-silent", "-window", "root", "png:-"});
    import.waitForFinished(60000);
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

QImage E2eSession::windowImage() const {
    return screenshot().copy(windowGeometry());
}

QString E2eSession::saveScreenshot(const QString& name) const {
    const QString directory = QStringLiteral(KELVRA_TEST_ARTIFACTS "/e2e");
    QDir().mkpath(directory);
    QString file = directory + '/' + currentTestName() + '-' + name + ".png";
    file.replace(' ', '_');
    if (!m_display)
        return {};
    screenshot().save(file);
    std::cerr << "Screenshot: " << file.toStdString() << std::endl;
    return file;
}

void E2eSession::checkpoint(const QString& name) const {
    if (qEnvironmentVariableIsSet("E2E_KEEP_SCREENSHOTS"))
        saveScreenshot(name);
}

std::vector<TextMatch> E2eSession::readText(QRect area) const {
    const QImage window = windowImage();
    return readText(window, area.isNull() ? window.rect() : area);
}

std::vector<TextMatch> E2eSession::readText(const QImage& image, QRect area) {
    area &= image.rect();
    std::vector<TextMatch> words;
    if (area.isEmpty())
        return words;
    // Tesseract reads dark text on a light ground best, at about twice the size UI text has.
    constexpr int scale = 2;
    QImage page = image.copy(area).convertToFormat(QImage::Format_Grayscale8);
    page.setColorSpace(QColorSpace());
    qint64 sum = 0;
    for (int y = 0; y < page.height(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = 0; x < page.width(); ++x)
            sum += row[x];
    }
    if (sum / std::max<qint64>(1, qint64(page.width()) * page.height()) < 128)
        page.invertPixels();
    page = page.scaled(page.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "PNG");

    QProcess tesseract;
    // One thread: on a loaded machine OpenMP's threads make a reading many times slower.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMP_THREAD_LIMIT", "1");
    tesseract.setProcessEnvironment(environment);
    tesseract.start("tesseract", {"stdin", "stdout", "--psm", "11", "tsv"});
    tesseract.waitForStarted();
    tesseract.write(png);
    tesseract.closeWriteChannel();
    tesseract.waitForFinished(120000);
    const QStringList lines = QString::fromUtf8(tesseract.readAllStandardOutput()).split('\n');
    for (const QString& line : lines) {
        // level page block par line word left top width height conf text
        const QStringList fields = line.split('\t');
        if (fields.size() < 12 || fields[0] != "5")
            continue;
        const QString text = fields[11].trimmed();
        if (text.isEmpty() || fields[10].toDouble() < 0)
            continue;
        const QRect box(fields[6].toInt() / scale, fields[7].toInt() / scale, fields[8].toInt() / scale,
                        fields[9].toInt() / scale);
        words.push_back({text, box.translated(area.topLeft())});
    }
    return words;
}

std::optional<QRect> E2eSession::findText(QString const& phrase, QRect area) const {
    return findText(readText(area), phrase);
}

std::optional<QRect> E2eSession::findText(const std::vector<TextMatch>& words, const QString& phrase) {
    const QStringList wanted = phrase.split(' ', Qt::SkipEmptyParts);
    if (wanted.isEmpty())
        return std::nullopt;
    for (std::size_t first = 0; first + wanted.size() <= words.size(); ++first) {
        QRect box;
        bool all = true;
        for (qsizetype index = 0; index < wanted.size() && all; ++index) {
            const TextMatch& word = words[first + std::size_t(index)];
            all = word.text.contains(wanted[index], Qt::CaseInsensitive) &&
                  (index == 0 || std::abs(word.box.center().y() - box.center().y()) < word.box.height());
            box = index == 0 ? word.box : box.united(word.box);
        }
        if (all)
            return box;
    }
    return std::nullopt;
}

std::optional<QRect> E2eSession::waitForText(const QString& phrase, QRect area, std::chrono::milliseconds limit) const {
    std::optional<QRect> found;
    waitUntil([&] { return (found = findText(phrase, area)).has_value(); }, limit);
    return found;
}

bool E2eSession::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > limit.count())
            return false;
        // Lets queued process output arrive between tries; the next try comes at once after.
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// --- Layout --------------------------------------------------------------------------------------

namespace layout {

namespace {
const nlohmann::json& emptyArray() {
    static const nlohmann::json empty = nlohmann::json::array();
    return empty;
}
} // namespace

const nlohmann::json& workspaces(const nlohmann::json& layout) {
    return layout.contains("tabs") && layout["tabs"].is_array() ? layout["tabs"] : emptyArray();
}

const nlohmann::json& paneTabs(const nlohmann::json& workspace) {
    return workspace.contains("paneTabs") && workspace["paneTabs"].is_array() ? workspace["paneTabs"] : emptyArray();
}

const nlohmann::json& root(const nlohmann::json& paneTab) {
    static const nlohmann::json none;
    return paneTab.contains("root") ? paneTab["root"] : none;
}

std::vector<nlohmann::json> leaves(const nlohmann::json& node) {
    std::vector<nlohmann::json> found;
    if (!node.is_object())
        return found;
    if (node.contains("leaf")) {
        found.push_back(node["leaf"].value("_0", nlohmann::json::object()));
        return found;
    }
    if (node.contains("branch"))
        for (const nlohmann::json& child : node["branch"].value("children", nlohmann::json::array())) {
            std::vector<nlohmann::json> more = leaves(child.value("node", nlohmann::json()));
            found.insert(found.end(), more.begin(), more.end());
        }
    return found;
}

} // namespace layout

// --- Pixels --------------------------------------------------------------------------------------

namespace pixels {

int distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

double changedShare(const QImage& image, const QImage& other, QRect area) {
    area &= image.rect() & other.rect();
    if (area.isEmpty())
        return 0;
    qint64 changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (distance(image.pixel(x, y), other.pixel(x, y)) > 24)
                ++changed;
    return double(changed) / double(qint64(area.width()) * area.height());
}

QRgb dominantColour(const QImage& image, QRect area) {
    area &= image.rect();
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            most = count;
            best = colour;
        }
    return best;
}

double inkShare(const QImage& image, QRect area, QRgb background, int tolerance) {
    area &= image.rect();
    if (area.isEmpty())
        return 0;
    qint64 ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (distance(image.pixel(x, y), background) > tolerance)
                ++ink;
    return double(ink) / double(qint64(area.width()) * area.height());
}

} // namespace pixels

QString joined(const std::vector<TextMatch>& words) {
    QStringList texts;
    for (const TextMatch& word : words)
        texts << word.text;
    return texts.join(' ');
}

} // namespace kelvra::e2e
