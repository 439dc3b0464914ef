#include <QEasingCurve>
#include <QEnterEvent>
#include <QEventLoop>
#include <QFontMetricsF>
#include <memory>

#include "DesignTestSupport.h"
#include "DesignSystem/AuroraIconButtonStyle.h"
#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/GhostButtonStyle.h"
#include "DesignSystem/IconButtonStyle.h"
#include "DesignSystem/KeyCap.h"
#include "DesignSystem/PrimaryButtonStyle.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/SpringValue.h"
#include "Theme/Theme.h"

namespace kelvra {
namespace {

using test::DesignTest;
using test::near;

const Theme& dark() {
    return Theme::named("Dark");
}
const Theme& light() {
    return Theme::named("Light");
}

TEST(SpringTest, SettlesOnTheTargetAndOnlyUnderdampedSpringsOvershoot) {
    for (const Spring* spring : {&DS::hover(), &DS::press(), &DS::tabReorder(), &DS::structural(), &DS::bouncy()}) {
        EXPECT_NEAR(spring->progress(spring->settleSeconds()), 1.0, 1e-3);
        EXPECT_DOUBLE_EQ(spring->easingCurve().valueForProgress(1.0), 1.0);
        EXPECT_DOUBLE_EQ(spring->easingCurve().valueForProgress(0.0), 0.0);
        double peak = 0;
        for (double t = 0; t < spring->settleSeconds(); t += 0.002)
            peak = std::max(peak, spring->progress(t));
        if (spring->dampingFraction < 1)
            EXPECT_GT(peak, 1.0);
        else
            EXPECT_LE(peak, 1.0 + 1e-9);
    }
    // Two springs keep two curves.
    EXPECT_NE(DS::hover().easingCurve().valueForProgress(0.2), DS::bouncy().easingCurve().valueForProgress(0.2));
}

// A second move starts where the first one ended, with no jump to its target: a view that drops
// what it fades out at 0 must not lose it while it is still being shown.
TEST(SpringValueTest, ASecondMoveStartsFromWhereTheFirstEnded) {
    SpringValue value(DS::hover(), 0, nullptr);
    QEventLoop loop;
    QObject::connect(&value, &SpringValue::settled, &loop, &QEventLoop::quit);
    value.setTarget(1);
    loop.exec();
    ASSERT_DOUBLE_EQ(value.value(), 1.0);
    std::vector<double> seen;
    QObject::connect(&value, &SpringValue::changed, [&] { seen.push_back(value.value()); });
    value.setTarget(0);
    EXPECT_DOUBLE_EQ(value.value(), 1.0);
    EXPECT_TRUE(seen.empty() || seen.front() > 0.5) << "jumped to " << seen.front();
    loop.exec();
    EXPECT_DOUBLE_EQ(value.value(), 0.0);
    EXPECT_GT(seen.size(), 2u);
}

TEST(ButtonLookTest, PressedScaleWinsOverHoverScale) {
    const PrimaryButtonStyle primary{dark(), dark().accent};
    EXPECT_DOUBLE_EQ(primary.look({1, 0, 0, true}).scale, 1.03);
    EXPECT_DOUBLE_EQ(primary.look({1, 1, 0, true}).scale, 0.96);
    const GhostButtonStyle ghost{dark()};
    EXPECT_DOUBLE_EQ(ghost.look({1, 0, 0, true}).scale, 1.0);
    EXPECT_DOUBLE_EQ(ghost.look({1, 1, 0, true}).scale, 0.96);
    const AuroraIconButtonStyle aurora{dark(), dark().accent, 26, true, 12};
    EXPECT_DOUBLE_EQ((aurora.look({1, 0, 1, true}).scale), 1.06);
    EXPECT_DOUBLE_EQ((aurora.look({1, 1, 1, true}).scale), 0.9);
    EXPECT_DOUBLE_EQ((IconButtonStyle{dark(), 26}.look({1, 1, 0, true}).scale), 0.9);
}

TEST(ButtonLookTest, AuroraAtRestIsABareGlyph) {
    const AuroraIconButtonStyle aurora{dark(), Color::fromRgb(0xFF5C0A), 26, false, 12};
    const AuroraIconButtonLook rest = aurora.look({0, 0, 0, true});
    for (const QColor& c : {rest.halo, rest.plateTop, rest.plateBottom, rest.borderStart, rest.borderEnd,
                            rest.glyphGlow.color, rest.outerShadow.color})
        EXPECT_EQ(c.alpha(), 0);
    EXPECT_DOUBLE_EQ(rest.haloScale, 0.35);
    EXPECT_NEAR(rest.glyph.alphaF(), 0.55, 0.01);
    EXPECT_NEAR(aurora.haloDiameter(), 16.12, 1e-9);

    // Active and hovered: the active colours, the hover scale.
    const AuroraIconButtonLook both = aurora.look({1, 0, 1, true});
    EXPECT_NEAR(both.plateTop.alphaF(), 0.22, 0.01);
    EXPECT_NEAR(both.halo.alphaF(), 0.38, 0.01);
    EXPECT_NEAR(both.borderStart.alphaF(), 0.85 * 0.75, 0.01);
    EXPECT_TRUE(near(both.glyph, aurora.tint.mixed(dark().foreground, 0.2).toQColor()));
    // Disabled: never the hover look, whatever hover is reported.
    const AuroraIconButtonLook disabled = aurora.look({1, 0, 0, false});
    EXPECT_EQ(disabled.plateTop.alpha(), 0);
    EXPECT_DOUBLE_EQ(disabled.scale, 1.0);
    EXPECT_DOUBLE_EQ(disabled.opacity, 0.35);
}

TEST(ButtonLookTest, NeutralOverlaysFlipWithTheScheme) {
    const GhostButtonLook darkHover = GhostButtonStyle{dark()}.look({1, 0, 0, true});
    const GhostButtonLook lightHover = GhostButtonStyle{light()}.look({1, 0, 0, true});
    EXPECT_TRUE(near(darkHover.fill, QColor::fromRgbF(1, 1, 1, 0.08f)));
    EXPECT_TRUE(near(lightHover.fill, QColor::fromRgbF(0, 0, 0, 0.07f)));
    EXPECT_TRUE(near(GhostButtonStyle{light()}.look({0, 0, 0, true}).fill, QColor::fromRgbF(0, 0, 0, 0.024f)));
    EXPECT_TRUE(near(lightHover.border, QColor::fromRgbF(0, 0, 0, 0.12f)));
    EXPECT_TRUE(near(IconButtonStyle{light(), 26}.look({1, 0, 0, true}).fill, QColor::fromRgbF(0, 0, 0, 0.07f)));
}

TEST(ButtonLookTest, PrimaryTextReadsOnItsTint) {
    EXPECT_TRUE(near(PrimaryButtonStyle{dark(), Color::fromRgb(0xFFFF00)}.look({}).text, QColor::fromRgbF(0, 0, 0, 0.85f)));
    EXPECT_TRUE(near(PrimaryButtonStyle{dark(), Color::fromRgb(0x202020)}.look({}).text, Qt::white));
}

enum class Kind { primary, ghost, icon, aurora };

// Every colour a style's look paints with, at `state`.
std::vector<QColor> lookColours(Kind kind, const ButtonState& state) {
    switch (kind) {
    case Kind::primary: {
        const PrimaryButtonLook l = PrimaryButtonStyle{dark(), dark().accent}.look(state);
        return {l.text, l.gradientTop, l.gradientBottom, l.border, l.shadow.color};
    }
    case Kind::ghost: {
        const GhostButtonLook l = GhostButtonStyle{light()}.look(state);
        return {l.text, l.fill, l.border};
    }
    case Kind::icon: {
        const IconButtonLook l = IconButtonStyle{dark(), 26}.look(state);
        return {l.glyph, l.fill};
    }
    case Kind::aurora: {
        const AuroraIconButtonLook l =
            AuroraIconButtonStyle{dark(), dark().accent, 26, false, 12}.look(state);
        return {l.glyph,       l.glyphGlow.color, l.halo,      l.plateTop,
                l.plateBottom, l.borderStart,     l.borderEnd, l.outerShadow.color};
    }
    }
    return {};
}

// The hover spring swings past 1 on the way in and below 0 on the way out; the look at the swing's
// extremes is the settled look, never an invalid colour (which paints black) or a warning.
TEST(ButtonLookTest, HoverSpringOvershootKeepsTheSettledColours) {
    const double peak = test::swingPeak(DS::hover());
    ASSERT_GT(peak, 1.0);
    const test::LoggedMessages logged;
    for (Kind kind : {Kind::primary, Kind::ghost, Kind::icon, Kind::aurora}) {
        for (const auto& [swing, settled] : {std::pair(peak, 1.0), std::pair(1.0 - peak, 0.0)}) {
            const std::vector<QColor> shown = lookColours(kind, {swing, 0, 0, true});
            const std::vector<QColor> rest = lookColours(kind, {settled, 0, 0, true});
            for (std::size_t i = 0; i < shown.size(); ++i) {
                SCOPED_TRACE(testing::Message()
                             << "style " << int(kind) << ", hover " << swing << ", colour " << i);
                EXPECT_TRUE(shown[i].isValid());
                // Channels other than alpha still move a little with the swing; alpha is capped.
                EXPECT_TRUE(near(shown[i], rest[i], 12))
                    << shown[i].name(QColor::HexArgb).toStdString() << " vs "
                    << rest[i].name(QColor::HexArgb).toStdString();
            }
        }
    }
    EXPECT_TRUE(logged.messages().empty()) << logged.messages().front().toStdString();
}

struct HoverRow {
    const char* name;
    Kind kind;
    bool enabled;
    bool hovers;
};

class HoverGatingTest : public DesignTest, public ::testing::WithParamInterface<HoverRow> {};

ButtonBody* makeButton(Kind kind) {
    switch (kind) {
    case Kind::primary: return new PrimaryButtonBody({dark(), dark().accent}, "Go");
    case Kind::ghost: return new GhostButtonBody({dark()}, "Go");
    case Kind::icon: return new IconButtonBody({dark(), 26}, "plus");
    case Kind::aurora: return new AuroraIconButtonBody({dark(), dark().accent, 26, false, 12}, "mic");
    }
    return nullptr;
}

QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void enter(ButtonBody& button) {
    const QPointF centre = button.frameRect().center();
    QEnterEvent event(centre, centre, centre);
    QApplication::sendEvent(&button, &event);
    button.finishAnimations();
}

TEST_P(HoverGatingTest, HoverLookFollowsThePointerAsTheStyleSays) {
    std::unique_ptr<ButtonBody> button(makeButton(GetParam().kind));
    button->resize(button->sizeHint());
    button->setEnabled(GetParam().enabled);
    const QImage before = render(*button);
    enter(*button);
    EXPECT_EQ(button->hovering(), GetParam().hovers);
    EXPECT_EQ(render(*button) != before, GetParam().hovers);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, HoverGatingTest,
    ::testing::Values(HoverRow{"PrimaryEnabled", Kind::primary, true, true},
                      HoverRow{"PrimaryDisabledStillHovers", Kind::primary, false, true},
                      HoverRow{"GhostDisabledStillHovers", Kind::ghost, false, true},
                      HoverRow{"IconEnabled", Kind::icon, true, true},
                      HoverRow{"IconDisabledNeverHovers", Kind::icon, false, false},
                      HoverRow{"AuroraEnabled", Kind::aurora, true, true},
                      HoverRow{"AuroraDisabledNeverHovers", Kind::aurora, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DesignTest, IconAndAuroraButtonsLayOutOneLessHighThanWide) {
    IconButtonBody icon({dark(), 26}, "plus");
    EXPECT_EQ(icon.sizeHint(), QSize(26, 24));
    AuroraIconButtonBody aurora({dark(), dark().accent, 26, false, 12}, "mic");
    aurora.resize(aurora.sizeHint());
    EXPECT_EQ(aurora.frameRect().size(), QSizeF(26, 24));
}

TEST_F(DesignTest, PressedPrimaryShrinksBelowItsHoveredSize) {
    PrimaryButtonBody button({dark(), Color::fromRgb(0x19AAD8)}, "Launch");
    button.resize(button.sizeHint());
    enter(button);
    const QRectF frame = button.frameRect();
    // The capsule's width on its centre line: its fill is far brighter than the shadow around it.
    const auto capsuleWidth = [&] {
        const QImage image = render(button);
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, static_cast<int>(frame.center().y())).blue() > 180 ? 1 : 0;
        return count;
    };
    const int hovered = capsuleWidth();
    button.setDown(true);
    emit button.pressed();
    button.finishAnimations();
    const int pressed = capsuleWidth();
    EXPECT_NEAR(hovered, frame.width() * 1.03, 2);
    EXPECT_NEAR(pressed, frame.width() * 0.96, 2);
}

TEST_F(DesignTest, MenuSwatchIsAnInsetCircleOfTheColour) {
    const QImage swatch = DS::menuSwatch(Color::fromRgb(0xFF0000), 12).toImage();
    EXPECT_EQ(swatch.size(), QSize(12, 12));
    EXPECT_EQ(DS::menuSwatchCircle(12), QRectF(0.5, 0.5, 11, 11));
    EXPECT_TRUE(near(swatch.pixelColor(6, 6), QColor(255, 0, 0)));
    EXPECT_EQ(swatch.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(swatch.pixelColor(11, 11).alpha(), 0);
}

TEST_F(DesignTest, SectionLabelShowsUpperCaseAndSpacesItsAccessory) {
    EXPECT_EQ(SectionLabel::shownText("Recent projects"), "RECENT PROJECTS");
    const auto plain = SectionLabel::layout("Agents", std::nullopt);
    EXPECT_FALSE(plain.accessory);
    const auto withAccessory = SectionLabel::layout("Agents", QString("3"));
    ASSERT_TRUE(withAccessory.accessory);
    EXPECT_DOUBLE_EQ(withAccessory.accessory->left() - withAccessory.heading.right(), 8.0);
}

TEST_F(DesignTest, KeyCapPadsItsTextAndShowsItVerbatim) {
    const QSizeF size = KeyCap::frameSize("Ctrl+K");
    const QFontMetricsF metrics(DesignPaint::font(9.5, QFont::DemiBold, true));
    EXPECT_DOUBLE_EQ(size.width(), metrics.horizontalAdvance("Ctrl+K") + 10);
    EXPECT_DOUBLE_EQ(size.height(), metrics.height() + 5);
}

} // namespace
} // namespace kelvra
