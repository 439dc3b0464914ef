#include "Terminal/TerminalLinkDetector.h"

#include <nlohmann/json.hpp>
#include "Terminal/TerminalLinkGrid.h"
#include "Terminal/TerminalLinkModifierWatcher.h"
#include "Terminal/TerminalLinkOpener.h"
#include "Terminal/TerminalLinkPolicy.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kelvra {
namespace {

// --- One line -------------------------------------------------------------------------------

struct LineCase {
    const char* name;
    std::string text;
    // Expected links: begin, end, URL.
    std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> links;
};

class TerminalLinkLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(TerminalLinkLine, FindsTheLinks) {
    const LineCase& row = GetParam();
    const std::vector<TerminalLinkMatch> found = TerminalLinkDetector::matches(row.text);
    ASSERT_EQ(found.size(), row.links.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].begin, std::get<0>(row.links[i])) << i;
        EXPECT_EQ(found[i].end, std::get<1>(row.links[i])) << i;
        EXPECT_EQ(std::string(found[i].url.toEncoded().constData()), std::get<2>(row.links[i])) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalLinkLine,
    ::testing::Values(
        LineCase{"WwwEndingASentence", "see www.example.com.", {{4, 19, "https://www.example.com"}}},
        LineCase{"ClosingBracketWithoutOpening", "(https://a.io/x)", {{1, 15, "https://a.io/x"}}},
        LineCase{"BracketPairInsidePathKept", "https://en.wikipedia.org/wiki/C_(lang) ok",
                 {{0, 38, "https://en.wikipedia.org/wiki/C_(lang)"}}},
        LineCase{"MixedTrailingPunctuation", "go http://x.org/a?!*.;: now", {{3, 17, "http://x.org/a"}}},
        LineCase{"TrailingSlashKept", "http://x.org/", {{0, 13, "http://x.org/"}}},
        LineCase{"CapitalScheme", "HTTPS://EXAMPLE.COM/A", {{0, 21, "https://example.com/A"}}},
        LineCase{"FileWithPath", "open file:///tmp/log.txt", {{5, 24, "file:///tmp/log.txt"}}},
        LineCase{"FileWithOnlyAHost", "file://host", {}},
        LineCase{"WebWithoutHost", "http://.,;", {}},
        LineCase{"BarePathIsPlainText", "/usr/src/main.cpp:42 and src/a.rs:7:3", {}},
        LineCase{"NoWordBoundary", "xhttps://a.io", {{1, 13, "https://a.io"}}},
        LineCase{"StopsAtBoxDrawing", "\u2502https://a.io/b\u2502", {{1, 15, "https://a.io/b"}}},
        LineCase{"StopsAtQuotesAndAngles", "<a href=\"https://a.io\">'http://b.io'", {{9, 21, "https://a.io"}, {24, 35, "http://b.io"}}},
        LineCase{"PositionsCountCharactersNotBytes", "\u00e9\u00e9 https://a.io/\u00e9", {{3, 17, "https://a.io/%C3%A9"}}},
        LineCase{"TwoLinks", "http://a.io http://b.io", {{0, 11, "http://a.io"}, {12, 23, "http://b.io"}}},
        LineCase{"PrefixAlone", "www. http://", {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TerminalLinkDetector, LinkAtIncludesTheStartAndExcludesTheEnd) {
    const std::string text = "a www.x.io. b";
    EXPECT_FALSE(TerminalLinkDetector::link(text, 1));
    ASSERT_TRUE(TerminalLinkDetector::link(text, 2));
    ASSERT_TRUE(TerminalLinkDetector::link(text, 9));
    EXPECT_FALSE(TerminalLinkDetector::link(text, 10)); // the trimmed full stop
}

TEST(TerminalLinkDetector, TrimsRepeatedlyAndKeepsBalancedBrackets) {
    EXPECT_EQ(TerminalLinkDetector::trimTrailing("http://a.io/x)]."), "http://a.io/x");
    EXPECT_EQ(TerminalLinkDetector::trimTrailing("http://a.io/[x]"), "http://a.io/[x]");
    EXPECT_EQ(TerminalLinkDetector::trimTrailing("http://a.io/{x}})"), "http://a.io/{x}");
    EXPECT_EQ(TerminalLinkDetector::trimTrailing("...."), "");
}

// --- Grid -----------------------------------------------------------------------------------

std::function<std::string(std::int64_t)> linesOf(std::map<std::int64_t, std::string> rows) {
    return [rows](std::int64_t row) {
        const auto found = rows.find(row);
        return found == rows.end() ? std::string() : found->second;
    };
}

TEST(GridLinkDetector, FollowsALinkWrappedOverTwoRows) {
    // Row 3 holds "http://a." from column 4 to the last cell; row 4 continues with "io/xy".
    const auto lines = linesOf({{2, "abcdefghi "}, {3, "    http:/"}, {4, "/a.io/   "}});
    const std::optional<GridLink> link = GridLinkDetector::link({4, 2}, 10, 10, lines);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->url.toString(), "http://a.io/");
    ASSERT_EQ(link->segments.size(), 2u);
    EXPECT_EQ(link->segments[0], (GridLink::Segment{3, 4, 9}));
    EXPECT_EQ(link->segments[1], (GridLink::Segment{4, 0, 5}));
    EXPECT_TRUE(link->covers({3, 9}));
    EXPECT_FALSE(link->covers({4, 6}));
}

TEST(GridLinkDetector, ARowEndingInASpaceDoesNotContinue) {
    const auto lines = linesOf({{0, "see http: "}, {1, "//a.io/x  "}});
    EXPECT_FALSE(GridLinkDetector::link({1, 2}, 2, 10, lines));
}

TEST(GridLinkDetector, JoinsAtMostSixteenRowsOnEitherSide) {
    // A link that fills 30 full rows of 4 columns, starting at row 0.
    std::string url = "http://a.io/";
    while (url.size() < 120)
        url += 'x';
    std::map<std::int64_t, std::string> rows;
    for (std::int64_t r = 0; r < 30; ++r)
        rows[r] = url.substr(std::size_t(r * 4), 4);
    rows[30] = "    ";
    const auto lines = linesOf(rows);

    const std::optional<GridLink> nearTop = GridLinkDetector::link({3, 0}, 31, 4, lines);
    ASSERT_TRUE(nearTop);
    EXPECT_EQ(nearTop->segments.front().row, 0);
    EXPECT_EQ(nearTop->segments.back().row, 3 + 16); // ends at the 16th row below

    // Pointing 20 rows below the start, the joined text begins in the middle of the link.
    EXPECT_FALSE(GridLinkDetector::link({20, 0}, 31, 4, lines));
}

TEST(GridLinkDetector, OutsideTheGridIsNothing) {
    const auto lines = linesOf({{0, "http://a.io"}});
    EXPECT_FALSE(GridLinkDetector::link({-1, 0}, 1, 20, lines));
    EXPECT_FALSE(GridLinkDetector::link({1, 0}, 1, 20, lines));
    EXPECT_FALSE(GridLinkDetector::link({0, 0}, 1, 0, lines));
    EXPECT_TRUE(GridLinkDetector::link({0, 0}, 1, 20, lines));
}

// --- Policy ---------------------------------------------------------------------------------

struct PolicyCase {
    const char* name;
    TerminalLinkPolicy policy;
    Qt::KeyboardModifiers modifiers;
    std::optional<TerminalLinkTarget> target;
};

class TerminalLinkPolicyResolve : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(TerminalLinkPolicyResolve, PicksTheTarget) {
    EXPECT_EQ(resolve(GetParam().policy, GetParam().modifiers), GetParam().target);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TerminalLinkPolicyResolve,
    ::testing::Values(
        PolicyCase{"AskAlwaysAsks", TerminalLinkPolicy::ask, Qt::ShiftModifier | Qt::ControlModifier, std::nullopt},
        PolicyCase{"KelvraPlain", TerminalLinkPolicy::kelvraBrowser, Qt::ControlModifier, TerminalLinkTarget::kelvraBrowser},
        PolicyCase{"KelvraShift", TerminalLinkPolicy::kelvraBrowser, Qt::ShiftModifier, TerminalLinkTarget::systemBrowser},
        PolicyCase{"SystemPlain", TerminalLinkPolicy::systemBrowser, Qt::AltModifier, TerminalLinkTarget::systemBrowser},
        PolicyCase{"SystemShiftCtrl", TerminalLinkPolicy::systemBrowser, Qt::ShiftModifier | Qt::ControlModifier,
                   TerminalLinkTarget::kelvraBrowser}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TerminalLinkPolicy, OnlyWebLinksOpenWithoutAsking) {
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    EXPECT_EQ(decideLinkOpen(QUrl("https://a.io"), TerminalLinkPolicy::systemBrowser, ctrl).target,
              TerminalLinkTarget::systemBrowser);
    EXPECT_EQ(decideLinkOpen(QUrl("HTTP://a.io"), TerminalLinkPolicy::kelvraBrowser, ctrl).target,
              TerminalLinkTarget::kelvraBrowser);
    EXPECT_FALSE(decideLinkOpen(QUrl("file:///etc/passwd"), TerminalLinkPolicy::systemBrowser, ctrl).target);
    EXPECT_FALSE(decideLinkOpen(QUrl("vscode://open?x"), TerminalLinkPolicy::kelvraBrowser, ctrl).target);
    EXPECT_FALSE(decideLinkOpen(QUrl("https://a.io"), TerminalLinkPolicy::ask, ctrl).target);
}

TEST(TerminalLinkPolicy, CodesAsItsRawValueAndRefusesOthers) {
    for (TerminalLinkPolicy policy :
         {TerminalLinkPolicy::ask, TerminalLinkPolicy::kelvraBrowser, TerminalLinkPolicy::systemBrowser})
        EXPECT_EQ(terminalLinkPolicyFromJson(toJson(policy)), policy);
    EXPECT_EQ(toJson(TerminalLinkPolicy::kelvraBrowser), Json("kelvra"));
    EXPECT_THROW(terminalLinkPolicyFromJson(Json("browser")), DecodeError);
    EXPECT_THROW(terminalLinkPolicyFromJson(Json(1)), DecodeError);
    // A remembered choice becomes the policy of the same raw value.
    EXPECT_EQ(terminalLinkPolicyFromRawValue(rawValue(TerminalLinkTarget::systemBrowser)),
              TerminalLinkPolicy::systemBrowser);
}

TEST(TerminalLinkOpener, ViewsReadTheOpenerOfTheirPane) {
    QObject pane;
    QObject view(&pane);
    std::vector<QUrl> opened;
    TerminalLinkOpenerKey.write(&pane, TerminalLinkOpener{[&](const QUrl& url, Qt::KeyboardModifiers) { opened.push_back(url); }});
    TerminalLinkOpenerKey.read(&view).open(QUrl("https://a.io"), Qt::ControlModifier);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://a.io")});
    QObject outside;
    EXPECT_TRUE(TerminalLinkOpenerKey.read(&outside).open); // the system opener
}

// --- Modifier watcher -----------------------------------------------------------------------

TEST(LinkModifierWatcher, ReportsChangesToTheFirstHandlerOnly) {
    QWidget window;
    window.show();
    window.setFocus();
    std::vector<Qt::KeyboardModifiers> first;
    int secondCalls = 0;
    LinkModifierWatcher watcher;
    watcher.start([&](Qt::KeyboardModifiers m) { first.push_back(m); });
    watcher.start([&](Qt::KeyboardModifiers) { ++secondCalls; });

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(&window, &press);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, QString(), true);
    QApplication::sendEvent(&window, &repeat);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
    QApplication::sendEvent(&window, &letter);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(&window, &release);

    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], Qt::KeyboardModifiers(Qt::ControlModifier));
    EXPECT_EQ(first[1], Qt::KeyboardModifiers(Qt::NoModifier));
    EXPECT_EQ(secondCalls, 0);

    watcher.stop();
    watcher.stop();
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(&window, &again);
    EXPECT_EQ(first.size(), 2u);
}

} // namespace
} // namespace kelvra
