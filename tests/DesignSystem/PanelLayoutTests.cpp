#include <QLabel>

#include "DesignTestSupport.h"
#include "DesignSystem/DropSignalOverlay.h"
#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/GlassPanel.h"
#include "DesignSystem/LaserRing.h"
#include "DesignSystem/MiniGridThumbnail.h"
#include "Theme/Theme.h"

namespace kelvra {
namespace {

using test::DesignTest;
using test::near;

struct FlowRow {
    const char* name;
    double width;
    std::vector<QSizeF> sizes;
    QSizeF size;
    std::vector<QPointF> origins;
};

class FlowArrangeTest : public ::testing::TestWithParam<FlowRow> {};

TEST_P(FlowArrangeTest, PlacesChildrenInWrappingRows) {
    const FlowArrangement result = FlowLayout::arrange(GetParam().width, GetParam().sizes, 4, 6);
    EXPECT_EQ(result.size, GetParam().size);
    EXPECT_EQ(result.origins, GetParam().origins);
}

constexpr double inf = FlowLayout::unbounded;

INSTANTIATE_TEST_SUITE_P(
    Cases, FlowArrangeTest,
    ::testing::Values(
        FlowRow{"EmptyFinite", 100, {}, {100, 0}, {}}, FlowRow{"EmptyUnbounded", inf, {}, {0, 0}, {}},
        FlowRow{"UnboundedIsOneRow", inf, {{10, 5}, {20, 8}, {30, 5}}, {68, 8}, {{0, 0}, {14, 0}, {38, 0}}},
        FlowRow{"ZeroWidthStacksEveryChild", 0, {{10, 5}, {20, 8}, {30, 5}}, {0, 30}, {{0, 0}, {0, 11}, {0, 25}}},
        FlowRow{"ExactFitStaysOnTheRow", 44, {{20, 5}, {20, 5}}, {44, 5}, {{0, 0}, {24, 0}}},
        FlowRow{"OneMorePointWraps", 43, {{20, 5}, {20, 5}}, {43, 16}, {{0, 0}, {0, 11}}},
        FlowRow{"TooWideSitsAloneAndOverflows", 50, {{10, 5}, {80, 5}, {10, 5}}, {50, 27},
                {{0, 0}, {0, 11}, {0, 22}}},
        FlowRow{"MixedHeightsShareTheTopEdge", 40, {{10, 5}, {10, 20}, {30, 5}}, {40, 31},
                {{0, 0}, {14, 0}, {0, 26}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DesignTest, FlowLayoutPlacesWidgetsAsItsArrangement) {
    QWidget host;
    auto* layout = new FlowLayout(4, 6, &host);
    std::vector<QSizeF> sizes;
    for (int i = 0; i < 6; ++i) {
        auto* chip = new QWidget;
        chip->setFixedSize(30 + 10 * i, 12 + i);
        layout->addWidget(chip);
        sizes.emplace_back(layout->itemAt(i)->sizeHint());
    }
    EXPECT_EQ(layout->sizeHint(), QSize(30 + 40 + 50 + 60 + 70 + 80 + 5 * 4, 17));
    host.resize(150, layout->heightForWidth(150));
    host.show();
    layout->activate();
    const FlowArrangement expected = FlowLayout::arrange(150, sizes, 4, 6);
    for (int i = 0; i < layout->count(); ++i) {
        const QRect geometry = layout->itemAt(i)->widget()->geometry();
        EXPECT_EQ(geometry.topLeft(), expected.origins[static_cast<std::size_t>(i)].toPoint()) << i;
    }
    EXPECT_EQ(layout->heightForWidth(150), static_cast<int>(expected.size.height()));
}

struct GridRow {
    const char* name;
    std::size_t entries;
    int cells;
    int filled;
    QSizeF cellSize;
};

class ThumbnailGridTest : public DesignTest, public ::testing::WithParamInterface<GridRow> {};

TEST_P(ThumbnailGridTest, ShapesCellsLikeTheLaunchedGrid) {
    const MiniGridThumbnail::PaneTypes types(GetParam().entries, PresetPaneType::codex);
    const auto cells = MiniGridThumbnail::cells(types, Theme::named("Dark"), std::nullopt, 60, 40);
    ASSERT_EQ(static_cast<int>(cells.size()), GetParam().cells);
    int filled = 0;
    for (const auto& cell : cells) {
        filled += cell.fill ? 1 : 0;
        EXPECT_NEAR(cell.rect.width(), GetParam().cellSize.width(), 1e-9);
        EXPECT_NEAR(cell.rect.height(), GetParam().cellSize.height(), 1e-9);
    }
    EXPECT_EQ(filled, GetParam().filled);
    EXPECT_FALSE(cells.back().fill.has_value() && GetParam().filled < GetParam().cells);
}

INSTANTIATE_TEST_SUITE_P(Counts, ThumbnailGridTest,
                         ::testing::Values(GridRow{"NoEntriesOneClearCell", 0, 1, 0, {60, 40}},
                                           GridRow{"FiveEntriesThreeByTwo", 5, 6, 5, {(60 - 5) / 3.0, (40 - 2.5) / 2}},
                                           GridRow{"ElevenEntriesThreeByFour", 11, 12, 11,
                                                   {(60 - 5) / 3.0, (40 - 7.5) / 4}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DesignTest, ThumbnailColoursCellsByKindAndEmptySlotsByTint) {
    const Theme& theme = Theme::named("Dark");
    const MiniGridThumbnail::PaneTypes types{PresetPaneType::claude, std::nullopt};
    auto cells = MiniGridThumbnail::cells(types, theme, std::nullopt, 42, 20);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_TRUE(near(*cells[0].fill, QColor::fromRgbF(0xD9 / 255.0f, 0x77 / 255.0f, 0x57 / 255.0f, 0.85f)));
    EXPECT_NEAR(cells[1].fill->alphaF(), 0.44, 0.005);
    cells = MiniGridThumbnail::cells(types, theme, Color::fromRgb(0x00FF00), 42, 20);
    EXPECT_TRUE(near(*cells[1].fill, QColor::fromRgbF(0, 1, 0, 0.8f)));

    // Drawn: the claude cell shows its colour over black, the gap between cells stays black.
    QImage image = canvas(42, 20, Qt::black);
    QPainter painter(&image);
    MiniGridThumbnail::paint(painter, {0, 0}, cells);
    painter.end();
    EXPECT_GT(image.pixelColor(10, 10).red(), 150);
    EXPECT_EQ(image.pixelColor(20, 10), QColor(Qt::black));
}

struct SubtitleRow {
    const char* name;
    bool compact;
    std::optional<QString> subtitle;
    bool shown;
};

class DropSubtitleTest : public DesignTest, public ::testing::WithParamInterface<SubtitleRow> {};

TEST_P(DropSubtitleTest, SubtitleLineOnlyWhenRoomyAndNonEmpty) {
    const DropSignalOverlay::Content content{Theme::named("Dark"), Color::fromRgb(0x19AAD8), "arrow.down.doc", "Drop",
                                             GetParam().subtitle, GetParam().compact, 12};
    EXPECT_EQ(DropSignalOverlay::showsSubtitle(content), GetParam().shown);
    EXPECT_EQ(DropSignalOverlay::pillLayout(content, QRectF(0, 0, 400, 200)).subtitle.has_value(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, DropSubtitleTest,
                         ::testing::Values(SubtitleRow{"CompactHidesIt", true, QString("~/a.txt"), false},
                                           SubtitleRow{"EmptyHidesIt", false, QString(), false},
                                           SubtitleRow{"AbsentHidesIt", false, std::nullopt, false},
                                           SubtitleRow{"RoomyShowsIt", false, QString("~/a.txt"), true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DesignTest, DropPillStaysCentredAndInsideTheOverlay) {
    const DropSignalOverlay::Content content{Theme::named("Dark"), Color::fromRgb(0x19AAD8), "arrow.down.doc",
                                             QString(400, 'x'), QString(400, 'y'), false, 12};
    const QRectF bounds(0, 0, 300, 160);
    const auto layout = DropSignalOverlay::pillLayout(content, bounds);
    EXPECT_EQ(layout.pill.center(), bounds.center());
    EXPECT_GE(layout.pill.left(), 12);
    EXPECT_EQ(layout.iconTile.size(), QSizeF(34, 34));
}

TEST_F(DesignTest, GlassPanelIsTintedAndTranslucent) {
    const Theme& theme = Theme::named("Dark");
    const auto [wide, tight] = GlassPanel::shadows(theme);
    EXPECT_NEAR(wide.color.alphaF(), 0.5, 0.01);
    EXPECT_NEAR(tight.color.alphaF(), 0.3, 0.01);
    EXPECT_EQ(GlassPanel::shadows(Theme::named("Light")).first.color.alpha(), qRound(0.18 * 255));
    EXPECT_EQ(GlassPanel::panelTint(theme), theme.background.mixed(Color{1, 1, 1, 1}, 0.07));

    // Over pure red, the panel's middle is mostly its tint with some red showing through.
    QImage image = canvas(200, 120, Qt::red);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    GlassPanel::paintBackground(painter, QRectF(40, 20, 120, 60), theme, 12);
    painter.end();
    const QColor middle = image.pixelColor(100, 50);
    EXPECT_GT(middle.red(), middle.green() + 20);
    EXPECT_LT(middle.red(), 160);
    // Below the panel its wide shadow darkens the red.
    EXPECT_LT(image.pixelColor(100, 90).red(), 230);
}

TEST_F(DesignTest, LaserRingTurnsEvenlyOncePerDuration) {
    LaserRing ring(Color::fromRgb(0x19AAD8), 12, 2, 3);
    EXPECT_EQ(ring.animation().duration(), 3000);
    EXPECT_EQ(ring.animation().loopCount(), -1);
    EXPECT_EQ(ring.animation().easingCurve().type(), QEasingCurve::Linear);
    EXPECT_EQ(ring.animation().endValue().toDouble(), 360.0);
    const QGradientStops stops = LaserRing::cometStops(Color::fromRgb(0x19AAD8));
    ASSERT_EQ(stops.size(), 6);
    EXPECT_EQ(stops[1].second.alpha(), 0);
    EXPECT_NEAR(stops[2].second.alphaF(), 0.55, 0.01);
    EXPECT_EQ(stops[4].first, 0.98);

    // The comet is drawn only along the ring: the middle of the rectangle stays empty.
    QImage image = canvas(120, 80);
    QPainter painter(&image);
    LaserRing::paint(painter, QRectF(0, 0, 120, 80), Color::fromRgb(0x19AAD8), 12, 2, 90);
    painter.end();
    EXPECT_EQ(image.pixelColor(60, 40).alpha(), 0);
}

} // namespace
} // namespace kelvra
