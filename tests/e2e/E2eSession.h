#pragma once

// Drives the real application under a private X server the way a person would: keys, typing,
// clicks and drags through xdotool at places the window shows, pictures of the screen through
// ImageMagick's import. Nothing inside the application is reached except through those gestures;
// what it did is read back from its own files, from /proc and from pixels.

#include <nlohmann/json.hpp>

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvra::e2e {

// A process of the application's tree, read from /proc.
struct ProcessInfo {
    pid_t pid = 0;
    pid_t parent = 0;
    QString name;           // the kernel's short name (comm)
    QStringList arguments;  // the command line
    std::filesystem::path workingDirectory;
};

// A word read from the screen and where it is.
struct TextMatch {
    QString text;
    QRect box;
};

// Xvfb with openbox on it, both ended with the object.
class XDisplay final {
public:
    // None, with the reason in `whyNot`, when Xvfb, the window manager or xdotool cannot start.
    static std::unique_ptr<XDisplay> start(QSize screen, QString* whyNot);
    ~XDisplay();

    // The environment of this process with DISPLAY naming the server.
    const QProcessEnvironment& environment() const { return m_environment; }
    const QSize& screenSize() const { return m_screen; }

private:
    XDisplay() = default;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_manager;
    QProcessEnvironment m_environment;
    QSize m_screen;
};

class E2eSession final {
public:
    struct Options {
        QSize screen{1600, 1000};
        // Extra environment for the application (added to the test's private HOME and XDG folders).
        std::vector<std::pair<QString, QString>> environment;
    };

    // Starts the display. None, with the reason, when it cannot start: the caller skips.
    static std::unique_ptr<E2eSession> create(const Options& options, QString* whyNot);
    static std::unique_ptr<E2eSession> create(QString* whyNot) { return create(Options{}, whyNot); }
    // Ends the application and the display; saves a picture of the screen first when the running
    // test has failed (and always when E2E_KEEP_SCREENSHOTS is set).
    ~E2eSession();

    // --- Files ------------------------------------------------------------------------------------
    // The fresh temporary HOME the application runs in (XDG folders inside it).
    std::filesystem::path home() const;
    // ~/.kelvra-ide: settings.json, session_layout.json and the other stores.
    std::filesystem::path dataDirectory() const;
    // A folder inside HOME for the shells' side effects.
    std::filesystem::path scratch() const;
    // The whole file, or empty when missing.
    static std::string readFile(const std::filesystem::path& file);

    // The file parsed as JSON, or none when missing or not JSON (a store mid-rename reads whole).
    static std::optional<nlohmann::json> readJson(const std::filesystem::path& file);
    // The saved session layout (session_layout.json), when there is one.
    std::optional<nlohmann::json> layout() const;

    // --- The application --------------------------------------------------------------------------
    // Starts the built KelvraIDE with the test's environment on the private display.
    void launch();
    // Waits for the main window to be mapped and focused by the window manager; false on time-out.
    bool waitForWindow(std::chrono::milliseconds limit = std::chrono::seconds(90));
    bool isRunning() const;
    // Waits for the application to end by itself; its exit code, or none on time-out.
    std::optional<int> waitForExit(std::chrono::milliseconds limit = std::chrono::seconds(60));
    pid_t applicationPid() const;
    // The environment the application is started with (for a second start beside it).
    const QProcessEnvironment& applicationEnvironment() const { return m_applicationEnvironment; }
    // What the application printed (standard output and error together), for failure messages.
    QString output();
    const QString& windowId() const { return m_window; }
    // The window's outer client area in screen coordinates.
    QRect windowGeometry() const;
    // The minimum size the window asks the window manager for (WM_NORMAL_HINTS), or none.
    std::optional<QSize> windowMinimumSize() const;
    // A visible window of the application other than the main one whose title contains `title`.
    std::optional<QString> findWindow(const QString& title) const;
    // Waits for such a window; its id.
    std::optional<QString> waitForWindowNamed(const QString& title,
                                              std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
    // Raises and focuses a window (as a click on it would) and waits until it has the focus.
    bool activate(const QString& window) const;
    // activate() on the main window.
    bool focusMainWindow() const { return activate(m_window); }

    // The application's process tree below it, and helpers on it.
    std::vector<ProcessInfo> descendants() const;
    std::vector<ProcessInfo> descendantsNamed(const QString& name) const;
    // Whether a process has ended (gone, or a zombie).
    static bool processEnded(pid_t pid);
    // Shells started for panes (bash, zsh, sh children of the application).
    std::vector<ProcessInfo> paneShells() const;

    // --- Gestures (positions in window coordinates unless noted) --------------------------------
    void key(const QString& chord);            // xdotool key syntax: "ctrl+shift+d", "Return", "q"
    void type(const QString& text);            // text as typed on the keyboard
    void typeLine(const QString& line);        // text, then Return
    void click(QPoint at, int button = 1);
    void doubleClick(QPoint at);
    void moveMouse(QPoint to);
    // A press at `from`, a move in `steps` steps to `to`, a release there.
    void drag(QPoint from, QPoint to, int steps = 12);
    // Screen coordinates of a window position.
    QPoint toScreen(QPoint inWindow) const;

    // --- The screen -------------------------------------------------------------------------------
    // The whole screen now.
    QImage screenshot() const;
    // The window's part of the screen now (window coordinates map to its pixels).
    QImage windowImage() const;
    // Saves the screen as <artifacts>/<test>-<name>.png and returns the path.
    QString saveScreenshot(const QString& name) const;
    // saveScreenshot only when E2E_KEEP_SCREENSHOTS is set: a picture per journey for a person.
    void checkpoint(const QString& name) const;

    // Words the screen shows, read by OCR (tesseract) from the window's picture; positions in
    // window coordinates. `area` limits the reading to part of the window (default: all of it).
    std::vector<TextMatch> readText(QRect area = {}) const;
    static std::vector<TextMatch> readText(const QImage& image, QRect area);
    // Where the window shows `phrase` (words in a row, case-insensitive; a word matches when it
    // contains the wanted word), or none.
    std::optional<QRect> findText(const QString& phrase, QRect area = {}) const;
    static std::optional<QRect> findText(const std::vector<TextMatch>& words, const QString& phrase);
    // Waits until the window shows `phrase`; where it shows it.
    std::optional<QRect> waitForText(const QString& phrase, QRect area = {},
                                     std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

    // Polls `done` (spinning the event loop between tries) until it holds; false on time-out. The
    // limits are generous: they only keep a broken journey from hanging.
    static bool waitUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(60));

    // A program run on the display to its end; its standard output.
    QString runOnDisplay(const QString& program, const QStringList& arguments) const;

private:
    E2eSession() = default;
    void endApplication();

    std::unique_ptr<XDisplay> m_display;
    std::unique_ptr<QProcess> m_application;
    QProcessEnvironment m_applicationEnvironment;
    QString m_window;
    QString m_output;
};

// Reading the saved layout: a workspace's pane tabs each hold a tree of "branch" nodes (an
// "axis" and "children" with "flex") and "leaf" panes.
namespace layout {
// The workspaces ("tabs") of a layout.
const nlohmann::json& workspaces(const nlohmann::json& layout);
// The pane tabs of a workspace.
const nlohmann::json& paneTabs(const nlohmann::json& workspace);
// The leaf panes of a tree, left to right / top to bottom.
std::vector<nlohmann::json> leaves(const nlohmann::json& node);
// The root of a pane tab's tree.
const nlohmann::json& root(const nlohmann::json& paneTab);
} // namespace layout

// Pixel helpers for checks on screenshots.
namespace pixels {
// The share (0…1) of pixels in `area` of `image` whose colour differs from `other` at the same place.
double changedShare(const QImage& image, const QImage& other, QRect area);
// How far apart two colours are (largest channel difference, 0…255).
int distance(QRgb a, QRgb b);
// The most frequent colour in `area`: a panel's background.
QRgb dominantColour(const QImage& image, QRect area);
// The share of pixels in `area` whose colour is further than `tolerance` from `background`.
double inkShare(const QImage& image, QRect area, QRgb background, int tolerance = 40);
// The default theme's accent (a saturated cyan-blue): the focused pane's border, the active tab.
bool isAccent(QRgb pixel);
// The first column from `from` rightwards on `row` whose pixel is the accent, or none.
std::optional<int> accentColumn(const QImage& image, int row, int from);
} // namespace pixels

// The words' texts joined by spaces, in reading order: for failure messages.
QString joined(const std::vector<TextMatch>& words);

} // namespace kelvra::e2e
