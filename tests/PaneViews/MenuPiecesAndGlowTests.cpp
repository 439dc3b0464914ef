#include <QLabel>
#include <QPushButton>

#include "PaneOverlayFixture.h"
#include "PaneOverlays/AgentMarkView.h"
#include "PaneOverlays/MenuRow.h"
#include "PaneOverlays/PaneArrivalGlow.h"
#include "PaneOverlays/PaneArrivalGlowLayer.h"

namespace kelvra::test {
namespace {

using namespace std::chrono_literals;

QLabel* text(const QString& words) { return new QLabel(words); }

class MenuRows : public PaneOverlayTest {};

TEST_F(MenuRows, HoverAndSelectionLookTheSameAndShowOnTwoRowsAtOnce) {
    const Theme& theme = app->theme();
    auto* menu = new QWidget;
    auto* column = new QVBoxLayout(menu);
    int clicks = 0;
    auto* first = new MenuRow(theme, true, false, [&] { ++clicks; }, {text("Claude Code")});
    auto* second = new MenuRow(theme, false, false, [&] { ++clicks; }, {text("Codex")});
    column->addWidget(first);
    column->addWidget(second);
    show(menu);
    QTest::mouseMove(window->windowHandle(), second->mapTo(window.get(), second->rect().center()));
    second->finishAnimations();
    EXPECT_DOUBLE_EQ(second->highlight(), 0.08);
    EXPECT_DOUBLE_EQ(first->highlight(), 0.08) << "the keyboard selection stays while another row is hovered";
    QTest::mouseMove(window->windowHandle(), first->mapTo(window.get(), first->rect().center()));
    first->finishAnimations();
    second->finishAnimations();
    EXPECT_DOUBLE_EQ(first->highlight(), 0.08) << "hovered and selected is one highlight";
    EXPECT_DOUBLE_EQ(second->highlight(), 0);
    QTest::mouseMove(window->windowHandle(), pane->mapTo(window.get(), pane->rect().center()));
    first->finishAnimations();
    EXPECT_DOUBLE_EQ(first->highlight(), 0.08) << "leaving a selected row keeps its highlight";
}

TEST_F(MenuRows, TheWholeRowIsClickableAndCompactRowsAreFourPointsShorter) {
    const Theme& theme = app->theme();
    auto* menu = new QWidget;
    auto* column = new QVBoxLayout(menu);
    int clicks = 0;
    auto* normal = new MenuRow(theme, false, false, [&] { ++clicks; }, {text("Terminal")});
    auto* compact = new MenuRow(theme, false, true, [&] { ++clicks; }, {text("Terminal")});
    column->addWidget(normal);
    column->addWidget(compact);
    menu->setFixedWidth(300);
    show(menu);
    EXPECT_EQ(normal->sizeHint().height() - compact->sizeHint().height(), 4);
    EXPECT_EQ(normal->contentLayout()->contentsMargins(), QMargins(8, 6, 8, 6));
    EXPECT_EQ(compact->contentLayout()->contentsMargins(), QMargins(6, 4, 6, 4));
    EXPECT_GT(normal->width(), 250) << "a row takes the menu's width";
    // Far right of the content, and right on the label.
    QTest::mouseClick(normal, Qt::LeftButton, {}, QPoint(normal->width() - 12, normal->height() / 2));
    QWidget* label = normal->contentLayout()->itemAt(0)->widget();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, label->mapTo(window.get(), label->rect().center()));
    EXPECT_EQ(clicks, 2);
}

// The colour that covers most of the mark's opaque pixels.
QColor dominantInk(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                ++counts[image.pixel(x, y)];
    if (counts.empty())
        return {};
    return QColor::fromRgba(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                return a.second < b.second;
                            })->first);
}

QImage markPicture(CLIAgent agent, const Theme& theme, double size = 48) {
    AgentMarkView mark(agent, theme, size);
    QImage image(mark.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    mark.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

TEST(AgentMarks, BrandColouredLogosKeepTheirColourAndTheOthersFollowTheForeground) {
    for (const char* name : {"Dark", "Light"}) {
        const Theme& theme = Theme::named(name);
        EXPECT_EQ(dominantInk(markPicture(CLIAgent::claude, theme)), QColor(0xD9, 0x77, 0x57)) << name;
        EXPECT_EQ(dominantInk(markPicture(CLIAgent::gemini, theme)), QColor(0x42, 0x85, 0xF4)) << name;
        EXPECT_EQ(dominantInk(markPicture(CLIAgent::codex, theme)), theme.foreground.toQColor()) << name;
    }
    EXPECT_EQ(AgentMarkView::logoColor(CLIAgent::amp, Theme::named("Dark")), std::nullopt);
}

TEST(AgentMarks, AgentsWithoutALogoShowTheirInitialOnTheBrandColour) {
    const Theme& theme = Theme::named("Light");
    for (const CLIAgent agent : {CLIAgent::amp, CLIAgent::auggie, CLIAgent::unknown}) {
        ASSERT_FALSE(agent.brandPathData()) << agent.displayName();
        const QImage image = markPicture(agent, theme, 15);
        EXPECT_EQ(image.size(), QSize(15, 15));
        EXPECT_EQ(QColor(image.pixel(2, 7)), agent.brandColor().toQColor()) << agent.displayName();
        // The initial is drawn in the contrasting colour somewhere inside the disc.
        const QColor ink = agent.brandColor().luminanceContrastingText().toQColor();
        bool inked = false;
        for (int y = 4; y < 11 && !inked; ++y)
            for (int x = 4; x < 11 && !inked; ++x)
                inked = std::abs(QColor(image.pixel(x, y)).lightness() - ink.lightness()) < 60;
        EXPECT_TRUE(inked) << agent.displayName();
    }
    EXPECT_DOUBLE_EQ(AgentMarkView::initialFont(15).pointSizeF() / 0.75, 8.25);
    EXPECT_EQ(AgentMarkView::initialFont(15).weight(), QFont::Bold);
}

TEST(ArrivalGlowLook, StartsBrightHoldsUntilTheDelayAndEndsFaded) {
    const auto start = PaneArrivalGlow::lookAt(0ms);
    EXPECT_DOUBLE_EQ(start.fillOpacity, 0.1);
    EXPECT_DOUBLE_EQ(start.borderOpacity, 0.95);
    EXPECT_DOUBLE_EQ(start.lineWidth, 2.5);
    EXPECT_DOUBLE_EQ(start.shadowOpacity, 0.6);
    EXPECT_DOUBLE_EQ(start.shadowRadius, 24);
    EXPECT_DOUBLE_EQ(PaneArrivalGlow::lookAt(220ms).borderOpacity, 0.95);
    const auto middle = PaneArrivalGlow::lookAt(745ms);
    EXPECT_GT(middle.borderOpacity, 0);
    EXPECT_LT(middle.borderOpacity, 0.95 / 2) << "ease-out: more than half the fade is done halfway";
    const auto end = PaneArrivalGlow::lookAt(1270ms);
    EXPECT_DOUBLE_EQ(end.fillOpacity, 0);
    EXPECT_DOUBLE_EQ(end.borderOpacity, 0);
    EXPECT_DOUBLE_EQ(end.lineWidth, 1);
    EXPECT_DOUBLE_EQ(end.shadowOpacity, 0);
    EXPECT_DOUBLE_EQ(end.shadowRadius, 2);
}

class ArrivalGlowOverAPane : public PaneOverlayTest {
public:
    void SetUp() override {
        auto* area = new QWidget;
        area->setFixedSize(400, 300);
        card = new QPushButton("pane", area);
        card->setGeometry(40, 40, 320, 220);
        layer = new PaneArrivalGlowLayer(*app, paneID, card);
        show(area);
    }

    const Uuid paneID = Uuid::random();
    QPushButton* card = nullptr;
    PaneArrivalGlowLayer* layer = nullptr;
};

TEST_F(ArrivalGlowOverAPane, AMarkGlowsUntilTheModelForgetsIt) {
    EXPECT_EQ(layer->glow(), nullptr);
    app->markPaneArrival(paneID, app->theme().accent);
    ASSERT_NE(layer->glow(), nullptr);
    EXPECT_TRUE(layer->glow()->isVisible());
    EXPECT_EQ(layer->glow()->geometry(), card->geometry().adjusted(-PaneArrivalGlow::bleed(), -PaneArrivalGlow::bleed(),
                                                                   PaneArrivalGlow::bleed(), PaneArrivalGlow::bleed()));
    scheduler->advance(1569ms);
    EXPECT_NE(layer->glow(), nullptr);
    scheduler->advance(1ms);
    EXPECT_EQ(layer->glow(), nullptr);
}

TEST_F(ArrivalGlowOverAPane, ASecondMarkStartsAFreshGlowThatOutlivesTheFirstRemoval) {
    app->markPaneArrival(paneID, Color::fromRgb(0xff0000));
    QPointer<PaneArrivalGlow> first = layer->glow();
    first->animation().setCurrentTime(900);
    scheduler->advance(1s);
    app->markPaneArrival(paneID, Color::fromRgb(0x0000ff));
    EXPECT_TRUE(first.isNull()) << "the old glow stays behind the new one";
    ASSERT_NE(layer->glow(), nullptr);
    EXPECT_EQ(layer->glow()->color(), Color::fromRgb(0x0000ff));
    EXPECT_DOUBLE_EQ(layer->glow()->look().borderOpacity, 0.95) << "the new glow starts bright";
    scheduler->advance(1s); // past the first mark's removal time
    EXPECT_NE(layer->glow(), nullptr);
    scheduler->advance(570ms);
    EXPECT_EQ(layer->glow(), nullptr);
}

TEST_F(ArrivalGlowOverAPane, ClicksOnAGlowingPaneReachThePane) {
    int clicks = 0;
    QObject::connect(card, &QPushButton::clicked, [&] { ++clicks; });
    app->markPaneArrival(paneID, app->theme().accent);
    ASSERT_NE(layer->glow(), nullptr);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, card->mapTo(window.get(), card->rect().center()));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, card->mapTo(window.get(), QPoint(3, 3)));
    EXPECT_EQ(clicks, 2);
}

TEST_F(ArrivalGlowOverAPane, LooksRightAtItsStart) {
    app->markPaneArrival(paneID, app->theme().accent);
    PaneArrivalGlow* glow = layer->glow();
    glow->animation().pause();
    glow->animation().setCurrentTime(0);
    QWidget* area = card->parentWidget();
    QImage image(area->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(app->theme().background.toQColor());
    area->render(&image, {}, {}, QWidget::DrawChildren);
    save(image, "pane-arrival-glow-start");
    // The rim on the card's left edge is the accent, nearly opaque.
    const QColor rim = image.pixelColor(2 * (card->x() + 1), 2 * (card->y() + card->height() / 2));
    const QColor accent = app->theme().accent.toQColor();
    EXPECT_LT(std::abs(rim.red() - accent.red()) + std::abs(rim.green() - accent.green()) +
                  std::abs(rim.blue() - accent.blue()),
              40);
    glow->animation().setCurrentTime(1270);
    EXPECT_DOUBLE_EQ(glow->look().borderOpacity, 0);
}

} // namespace
} // namespace kelvra::test
