// The opt-in latency trace: which frame ends a key's timing, and the hooks in a real window with a
// real shell.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Blocks/AltScreenView.h"
#include "Blocks/LatencyTrace.h"
#include "Blocks/RawKeyCapture.h"
#include "ShellFixture.h"
#include "Terminal/TerminalSession.h"
#include "support/QtWait.h"

namespace kelvra::test {
namespace {

using Clock = LatencyTrace::Clock;
using std::chrono::microseconds;

std::vector<std::string> traceLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> linesOf(const std::vector<std::string>& lines, const std::string& kind) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.starts_with(kind + ' '))
            found.push_back(line);
    return found;
}

std::vector<std::string> echoes(const std::vector<std::string>& lines) { return linesOf(lines, "key_echo_us"); }

// A step of a key's way to the screen: a key or a content change in view 1 or 2 at `at`, or a
// frame drawn over [at, at + 100 µs).
struct Step {
    enum Kind { key, change, frame } kind;
    int view = 1;
    int at = 0; // µs
};

TEST(LatencyTraceTest, OnlyAFrameAfterTheKeysViewChangedEndsItsTiming) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> expected;
        std::vector<std::string> expectedContent;
    } cases[] = {
        {"a frame before the echo is not the echo's",
         {{Step::key, 1, 0}, {Step::frame, 1, 500}, {Step::change, 1, 1800}, {Step::frame, 1, 2000}},
         {"key_echo_us 2100"},
         {"key_content_us 1800"}},
        {"a second key before the echo keeps the first one's start",
         {{Step::key, 1, 0}, {Step::key, 1, 700}, {Step::change, 1, 900}, {Step::frame, 1, 1000}},
         {"key_echo_us 1100"},
         {"key_content_us 900"}},
        {"another view's output is not the echo",
         {{Step::key, 1, 0}, {Step::change, 2, 200}, {Step::frame, 1, 900}},
         {},
         {}},
        {"output with no key waiting times nothing", {{Step::change, 1, 0}, {Step::frame, 1, 900}}, {}, {}},
        {"each key is timed once, from its first change",
         {{Step::key, 1, 0}, {Step::change, 1, 100}, {Step::change, 1, 250}, {Step::frame, 1, 300},
          {Step::frame, 1, 600}, {Step::key, 2, 1000}, {Step::change, 2, 1200}, {Step::frame, 1, 1500}},
         {"key_echo_us 400", "key_echo_us 600"},
         {"key_content_us 100", "key_content_us 200"}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const std::string path = (dir.path() + QStringLiteral("/trace")).toStdString();
        std::FILE* file = std::fopen(path.c_str(), "a");
        ASSERT_NE(file, nullptr);
        const Clock::time_point origin = Clock::now();
        int frames = 0;
        {
            LatencyTrace trace(file);
            const int views[3] = {0, 1, 2};
            for (const Step& step : c.steps) {
                const auto at = origin + microseconds(step.at);
                if (step.kind == Step::key)
                    trace.keyPressed(&views[step.view], at);
                else if (step.kind == Step::change)
                    trace.contentChanged(&views[step.view], at);
                else {
                    trace.frameDrawn(at, at + microseconds(100));
                    ++frames;
                }
            }
        }
        const std::vector<std::string> lines = traceLines(path);
        EXPECT_EQ(echoes(lines), c.expected) << c.name;
        EXPECT_EQ(linesOf(lines, "key_content_us"), c.expectedContent) << c.name;
        EXPECT_EQ(int(linesOf(lines, "frame_us").size()), frames) << c.name << ": one frame line per frame";
    }
}

class LatencyTraceWindowTest : public ShellTest {
protected:
    ~LatencyTraceWindowTest() override { LatencyTrace::start({}); }
};

// A key typed into a plain terminal's grid reaches bash, whose echo is drawn in a frame of the
// main window; the trace times it once.
TEST_F(LatencyTraceWindowTest, AKeyTypedInAPlainTerminalIsTimedToTheFrameShowingItsEcho) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + QStringLiteral("/trace")).toStdString();
    showWindow();
    const auto workspace = app->addTab(std::nullopt, /*focus=*/true, /*nativeTerminal=*/true);
    TerminalSession* shell = app->terminalSessions().find(workspace->allLeafIDs().front());
    ASSERT_NE(shell, nullptr);
    const auto gridText = [&] {
        std::string text;
        for (const auto& line : shell->gridFrame().lines)
            text += line.plainText();
        return text;
    };
    // The prompt has been drawn before the trace starts: only the key starts a timing.
    ASSERT_TRUE(waitUntil([&] { return gridText().find_first_not_of(' ') != std::string::npos; }));
    auto* grid = window->findChild<AltScreenView*>();
    ASSERT_NE(grid, nullptr);
    auto* keys = grid->findChild<RawKeyCapture*>();
    ASSERT_NE(keys, nullptr);
    QApplication::processEvents();
    LatencyTrace::start(path);

    QTest::keyClick(keys, Qt::Key_Q, Qt::NoModifier);
    ASSERT_TRUE(waitUntil([&] { return !echoes(traceLines(path)).empty(); }))
        << "no echo timed; trace holds " << traceLines(path).size() << " lines";
    EXPECT_NE(gridText().find('q'), std::string::npos) << "the timed content is the shell's echo";
    EXPECT_EQ(echoes(traceLines(path)).size(), 1u);
    EXPECT_FALSE(traceLines(path).empty());
}

} // namespace
} // namespace kelvra::test
