#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsEffect>
#include <QImage>
#include <QWidget>

#include "DesignSystem/DS.h"
#include "DesignSystem/Presence.h"
#include "support/QtWait.h"

namespace kelvra::test {
namespace {

QImage pictureOf(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// A bar closed while it still enters gets a presence of its own for leaving: the first one goes
// while its effect is still on the bar, and the bar must keep painting (as itself) until the new
// one moves it.
TEST(Presence, ReplacedWhileMovingLeavesTheWidgetPaintingAsItself) {
    QWidget window;
    window.resize(200, 120);
    auto* bar = new QWidget(&window);
    bar->setGeometry(20, 20, 120, 60);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, QColor(200, 40, 60));
    bar->setPalette(palette);
    bar->hide();
    window.show();
    const QImage plain = [&] {
        bar->show();
        const QImage image = pictureOf(*bar);
        bar->hide();
        return image;
    }();

    auto* entering = new Presence(bar, 0.94);
    entering->setShown(true, DS::structural());
    ASSERT_TRUE(waitUntil([&] { return bar->graphicsEffect() != nullptr; })) << "it enters with an effect";
    delete entering;

    EXPECT_EQ(pictureOf(*bar), plain);
    QApplication::processEvents();
}

} // namespace
} // namespace kelvra::test
