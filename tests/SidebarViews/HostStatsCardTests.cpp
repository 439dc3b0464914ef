// The host statistics card: its rules as tables, then the drawn card and the view's monitor.
#include "SidebarViews/HostStatsCardLogic.h"
#include "SidebarViews/SidebarHostStatsContent.h"
#include "SidebarViews/SidebarHostStatsView.h"
#include "Workspaces/HostStatsMonitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

#include "support/ManualScheduler.h"

namespace kelvra {
namespace {

namespace Logic = HostStatsCardLogic;
using Tint = Logic::Tint;

struct CpuRow {
    std::string name;
    std::optional<double> percent;
    QString text;
    Tint tint;
    double fill;
};

class CpuFigure : public testing::TestWithParam<CpuRow> {};

TEST_P(CpuFigure, TextTintAndFill) {
    const CpuRow& row = GetParam();
    EXPECT_EQ(Logic::cpuText(row.percent), row.text);
    EXPECT_EQ(Logic::cpuTint(row.percent), row.tint);
    EXPECT_DOUBLE_EQ(Logic::cpuFillPercent(row.percent), row.fill);
}

INSTANTIATE_TEST_SUITE_P(HostStatsCard, CpuFigure,
                         testing::Values(CpuRow{"Absent", std::nullopt, "—", Tint::accent, 0},
                                         CpuRow{"SmallWithOneDecimal", 3.4, "3.4%", Tint::accent, 3.4},
                                         CpuRow{"JustBelowTheSwitch", 9.94, "9.9%", Tint::accent, 9.94},
                                         CpuRow{"AtTheSwitch", 9.95, "10%", Tint::accent, 9.95},
                                         CpuRow{"Whole", 42, "42%", Tint::accent, 42},
                                         CpuRow{"BelowYellow", 74.9, "75%", Tint::accent, 74.9},
                                         CpuRow{"Yellow", 75, "75%", Tint::yellow, 75},
                                         CpuRow{"Red", 92, "92%", Tint::red, 92},
                                         CpuRow{"MoreThanOneCoreIsFullAndRed", 150, "150%", Tint::red, 100}),
                         [](const auto& row) { return row.param.name; });

TEST(HostStatsCard, ProcessCountTexts) {
    EXPECT_EQ(Logic::processText(std::nullopt), std::nullopt);
    EXPECT_EQ(Logic::processText(1), "1 proc");
    EXPECT_EQ(Logic::processText(2), "2 procs");
    EXPECT_EQ(Logic::processText(3), "3 procs");
}

TEST(HostStatsCard, RamFillIsCappedAndZeroWithoutFigures) {
    EXPECT_EQ(Logic::ramFillPercent(std::nullopt, 1000), 0);
    EXPECT_EQ(Logic::ramFillPercent(500, 0), 0);
    EXPECT_DOUBLE_EQ(Logic::ramFillPercent(250, 1000), 25);
    EXPECT_EQ(Logic::ramFillPercent(5000, 1000), 100);
    EXPECT_EQ(Logic::ramText(std::nullopt), "—");
    EXPECT_EQ(Logic::ramText(524288000), "500 MB");
}

TEST(HostStatsCard, HelpTexts) {
    EXPECT_EQ(Logic::processHelp(), "Kelvra plus its child processes — shells, agent CLIs, and their helpers");
    EXPECT_EQ(Logic::cpuHelp(), "CPU used by Kelvra and its child processes (shells, agent CLIs), in percent of one core");
    EXPECT_EQ(Logic::ramHelp(17179869184ull),
              "Combined memory footprint of Kelvra and its child processes, of the computer's 16.00 GB RAM");
}

TEST(HostStatsCard, FillNeverDropsBelowTheStub) {
    EXPECT_EQ(Logic::fillWidth(0, 120), 3);
    EXPECT_EQ(Logic::fillWidth(1, 120), 3);
    EXPECT_DOUBLE_EQ(Logic::fillWidth(50, 120), 60);
    EXPECT_DOUBLE_EQ(Logic::fillWidth(100, 120), 120);
}

TEST(CPUSparkline, ScalesToThePeakAboveOneHundredElseToOneHundred) {
    const QSizeF canvas(44, 12);
    EXPECT_TRUE(Logic::sparklinePoints({50}, canvas).empty());
    const auto two = Logic::sparklinePoints({0, 50}, canvas);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], QPointF(0, 12));
    EXPECT_EQ(two[1], QPointF(44, 6)) << "a low history keeps 100 at the top";
    const auto peak = Logic::sparklinePoints({100, 250, 125}, canvas);
    ASSERT_EQ(peak.size(), 3u);
    EXPECT_EQ(Logic::sparklineScale({100, 250, 125}), 250);
    EXPECT_EQ(peak[1], QPointF(22, 0)) << "the peak touches the top edge";
    EXPECT_EQ(peak[2], QPointF(44, 6));
}

// The card as drawn.
class HostStatsCardPicture : public testing::Test {
public:
    QImage grab(const Theme& theme, const HostStatsFigures& figures, const QString& name, double width = 240) {
        SidebarHostStatsContent content(theme);
        content.setFigures(figures);
        content.finishAnimations();
        content.resize(int(width), content.sizeHint().height());
        lastLayout = content.layout(width);
        lastCpuFill = content.cpuFill(width);
        lastRamFill = content.ramFill(width);
        // Over the theme's background, as the sidebar shows it.
        QImage image(content.size(), QImage::Format_ARGB32);
        image.fill(theme.background.toQColor());
        content.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QDir().mkpath(KELVRA_VIEW_PICTURES);
        image.save(QString(KELVRA_VIEW_PICTURES) + "/" + name + ".png");
        return image;
    }

    // The colour in the middle of a rectangle's last column of pixels (the fill's trailing end).
    static QColor trailingColor(const QImage& image, const QRectF& rect) {
        return image.pixelColor(int(rect.right()) - 2, int(rect.center().y()));
    }

    SidebarHostStatsContent::Layout lastLayout;
    QRectF lastCpuFill;
    QRectF lastRamFill;
};

TEST_F(HostStatsCardPicture, BeforeTheFirstPercentTheCpuRowShowsAnAccentStub) {
    const Theme& dark = Theme::named("Dark");
    grab(dark, {std::nullopt, {}, 300u << 20, 1, 16ull << 30}, "host-stats-first-sample-dark");
    EXPECT_DOUBLE_EQ(lastCpuFill.width(), 3);
    EXPECT_TRUE(lastLayout.processCount);
    EXPECT_FALSE(lastLayout.sparkline);
}

TEST_F(HostStatsCardPicture, FullRedBarAtOneHundredFiftyAndRamNeverOverflows) {
    for (const char* themeName : {"Dark", "Light"}) {
        const Theme& theme = Theme::named(themeName);
        SCOPED_TRACE(themeName);
        const QImage image = grab(theme, {150.0, {20, 80, 250, 150}, 64ull << 30, 12, 16ull << 30},
                                  QString("host-stats-busy-") + themeName);
        EXPECT_EQ(lastCpuFill.width(), lastLayout.cpu.bar.width());
        EXPECT_EQ(lastRamFill.width(), lastLayout.ram.bar.width());
        ASSERT_TRUE(lastLayout.sparkline);
        const QColor red = theme.ansiNormal[1].toQColor();
        const QColor drawn = trailingColor(image, lastCpuFill);
        EXPECT_NEAR(drawn.red(), red.red(), 40);
        EXPECT_NEAR(drawn.green(), red.green(), 40);
        EXPECT_NEAR(drawn.blue(), red.blue(), 40);
        // Nothing of the RAM fill's accent lies beyond its track.
        const QColor after = image.pixelColor(int(lastLayout.ram.bar.right()) + 3, int(lastLayout.ram.bar.center().y()));
        const QColor accent = theme.accent.toQColor();
        EXPECT_FALSE(std::abs(after.red() - accent.red()) < 20 && std::abs(after.green() - accent.green()) < 20 &&
                     std::abs(after.blue() - accent.blue()) < 20);
    }
}

TEST_F(HostStatsCardPicture, YellowFromSeventyFive) {
    const Theme& theme = Theme::named("Dark");
    const QImage image = grab(theme, {80.0, {70, 80}, 1u << 30, 3, 16ull << 30}, "host-stats-yellow-dark");
    const QColor yellow = theme.ansiNormal[3].toQColor();
    const QColor drawn = trailingColor(image, lastCpuFill);
    EXPECT_NEAR(drawn.red(), yellow.red(), 40);
    EXPECT_NEAR(drawn.green(), yellow.green(), 40);
    EXPECT_NEAR(drawn.blue(), yellow.blue(), 40);
}

// The card shown on screen, counting the paint events it gets.
class HostStatsCardOnScreen : public testing::Test, public QObject {
public:
    HostStatsCardOnScreen() : content(Theme::named("Dark")) {
        content.setFigures(settled);
        content.finishAnimations();
        content.resize(240, content.sizeHint().height());
        content.installEventFilter(this);
        content.show();
        settle();
        paints = 0;
    }

    // Runs the event loop until both bars rest and the last repaint they asked for is drawn.
    void settle() {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000 && content.isMoving()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    // A paint draws the bars at the springs' values of that moment.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            drawnCpuFill = content.cpuFill(content.width());
            drawnRamFill = content.ramFill(content.width());
        }
        return false;
    }

    // The bars' fills at rest on `figures`.
    static std::pair<QRectF, QRectF> restingFills(const HostStatsFigures& figures, int width) {
        SidebarHostStatsContent jumped(Theme::named("Dark"));
        jumped.setFigures(figures);
        jumped.finishAnimations();
        return {jumped.cpuFill(width), jumped.ramFill(width)};
    }

    const HostStatsFigures settled{40.0, {30, 40}, 1u << 30, 3, 16ull << 30};
    SidebarHostStatsContent content;
    int paints = 0;
    QRectF drawnCpuFill;
    QRectF drawnRamFill;
};

// The monitor announces each figure of a sample on its own, with the others unchanged.
TEST_F(HostStatsCardOnScreen, TheSameFiguresDrawNothing) {
    content.setFigures(settled);
    settle();
    EXPECT_EQ(paints, 0);
}

// A spring's tail moves a bar by fractions of a pixel over many frames: a move too small to see
// draws the card once for the new figures and once at rest, whatever the number of frames.
TEST_F(HostStatsCardOnScreen, AnInvisibleMoveDrawsAtMostTwice) {
    HostStatsFigures nudged = settled;
    nudged.cpuPercent = 40.1;
    content.setFigures(nudged);
    EXPECT_TRUE(content.isMoving());
    settle();
    EXPECT_LE(paints, 2);
    EXPECT_GE(paints, 1);
}

// However the frames fall, the last one drawn shows the bars where they rest.
TEST_F(HostStatsCardOnScreen, TheLastFrameShowsTheBarsAtRest) {
    HostStatsFigures nudged = settled;
    nudged.cpuPercent = 40.1;
    HostStatsFigures busy = settled;
    busy.cpuPercent = 90.0;
    busy.footprintBytes = 6ull << 30;
    for (const HostStatsFigures& figures : {nudged, busy}) {
        content.setFigures(figures);
        settle();
        const auto [cpu, ram] = restingFills(figures, content.width());
        EXPECT_EQ(drawnCpuFill, cpu);
        EXPECT_EQ(drawnRamFill, ram);
    }
}

TEST(SidebarHostStatsView, SamplesWhileShownAndKeepsItsFiguresWhenHidden) {
    auto scheduler = std::make_shared<test::ManualScheduler>();
    int samples = 0;
    HostStatsMonitor monitor(scheduler, [&] { return std::chrono::nanoseconds(scheduler->now()); },
                             [&] {
                                 ++samples;
                                 return std::optional<HostProcessStats::TreeSample>({double(samples), 200u << 20, 4});
                             });
    SidebarHostStatsView view(monitor, Theme::named("Dark"));
    EXPECT_FALSE(monitor.isRunning());
    view.show();
    EXPECT_TRUE(monitor.isRunning());
    EXPECT_EQ(view.content().figures().processCount, 4);
    EXPECT_EQ(view.content().figures().footprintBytes, 200u << 20);
    EXPECT_GT(view.content().figures().physicalMemoryBytes, 0u);
    scheduler->advance(std::chrono::seconds(2));
    EXPECT_EQ(view.content().figures().cpuPercent, 50);
    view.hide();
    EXPECT_FALSE(monitor.isRunning());
    scheduler->advance(std::chrono::seconds(10));
    EXPECT_EQ(samples, 2);
    EXPECT_EQ(view.content().figures().cpuPercent, 50);
}

} // namespace
} // namespace kelvra
