#include "SidebarViews/SidebarSpinner.h"

#include <QPainter>

#include <cmath>

#include "DesignSystem/ReduceMotion.h"
#include "DesignSystem/SpinnerClock.h"
#include "SidebarViews/SidebarInk.h"

namespace kelvra {

namespace {

constexpr double dotSize = 2;
constexpr double dotGap = 1.5;

} // namespace

SidebarSpinner::SidebarSpinner(Theme theme, const QString& label, QWidget* parent)
    : QWidget(parent), m_theme(std::move(theme)) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(label);
    connect(&SpinnerClock::shared(), &SpinnerClock::tick, this, qOverload<>(&QWidget::update));
    connect(&ReduceMotion::instance(), &ReduceMotion::changed, this, [this] {
        follow();
        update();
    });
}

SidebarSpinner::~SidebarSpinner() { SpinnerClock::shared().unsubscribe(this); }

void SidebarSpinner::setTheme(Theme theme) {
    m_theme = std::move(theme);
    update();
}

double SidebarSpinner::dotOpacity(int row, int column, double seconds) {
    return 0.3 + 0.6 * 0.5 * (1 + std::sin(6 * seconds - 0.9 * (row + column)));
}

std::array<double, 9> SidebarSpinner::pattern(double seconds) {
    std::array<double, 9> opacities{};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            opacities[std::size_t(row * 3 + column)] = dotOpacity(row, column, seconds);
    }
    return opacities;
}

double SidebarSpinner::frameSeconds() { return ReduceMotion::enabled() ? 0.0 : SpinnerClock::shared().now(); }

// Only a visible, moving spinner keeps the shared clock running.
void SidebarSpinner::follow() {
    if (isVisible() && !ReduceMotion::enabled())
        SpinnerClock::shared().subscribe(this);
    else
        SpinnerClock::shared().unsubscribe(this);
}

void SidebarSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
}

void SidebarSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    SpinnerClock::shared().unsubscribe(this);
}

void SidebarSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const std::array<double, 9> opacities = pattern(frameSeconds());
    const double grid = 3 * dotSize + 2 * dotGap;
    const QPointF origin((width() - grid) / 2, (height() - grid) / 2);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            painter.setBrush(sidebarInk(m_theme, opacities[std::size_t(row * 3 + column)]));
            painter.drawEllipse(QRectF(origin.x() + column * (dotSize + dotGap), origin.y() + row * (dotSize + dotGap),
                                       dotSize, dotSize));
        }
    }
}

} // namespace kelvra
