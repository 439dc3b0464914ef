#include "SidebarViews/SidebarCountRoll.h"

#include <QPainter>

#include <algorithm>

#include "DesignSystem/DS.h"

namespace kelvra {

namespace {

QChar placeChar(const QString& text, qsizetype place) {
    return place < text.size() ? text.at(text.size() - 1 - place) : QChar();
}

} // namespace

SidebarCountRoll::SidebarCountRoll(QFont font, QWidget* parent)
    : QWidget(parent), m_font(std::move(font)), m_roll(DS::bouncy(), 1, this) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_roll, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    connect(&m_roll, &SpringValue::settled, this, &QWidget::updateGeometry);
}

std::vector<bool> SidebarCountRoll::rollingPlaces(const QString& from, const QString& to) {
    std::vector<bool> places(std::size_t(std::max(from.size(), to.size())));
    for (std::size_t place = 0; place < places.size(); ++place)
        places[place] = placeChar(from, qsizetype(place)) != placeChar(to, qsizetype(place));
    return places;
}

void SidebarCountRoll::setText(const QString& text) {
    if (text == m_to)
        return;
    const QString shown = m_to;
    m_from = shown;
    m_to = text;
    m_direction = text.toLongLong() >= shown.toLongLong() ? 1 : -1;
    updateGeometry();
    if (!isVisible() || shown.isEmpty() || text.isEmpty()) {
        m_roll.snapTo(1);
        update();
        return;
    }
    m_roll.snapTo(0);
    m_roll.setTarget(1, DS::bouncy());
}

void SidebarCountRoll::setColor(QColor color) {
    m_color = color;
    update();
}

QSize SidebarCountRoll::sizeHint() const {
    const QFontMetricsF metrics(m_font);
    const QString& longer = isRolling() && m_from.size() > m_to.size() ? m_from : m_to;
    return {int(std::ceil(metrics.horizontalAdvance(longer))), int(std::ceil(metrics.height()))};
}

void SidebarCountRoll::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    const QFontMetricsF metrics(m_font);
    // Tabular digits: every place is as wide as one digit, counted from the trailing edge of the
    // longer text, which the widget is as wide as.
    const double digit = metrics.horizontalAdvance(QLatin1Char('0'));
    const QString from = isRolling() ? m_from : m_to;
    const auto places = rollingPlaces(from, m_to);
    const double right = std::max(metrics.horizontalAdvance(from), metrics.horizontalAdvance(m_to));
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    const double amount = m_roll.value();
    const double shown = std::clamp(amount, 0.0, 1.0);
    const double travel = metrics.height() * 0.7;
    auto draw = [&](QChar c, qsizetype place, double dy, double opacity) {
        if (c.isNull() || opacity <= 0)
            return;
        QColor color = m_color;
        color.setAlphaF(float(color.alphaF() * opacity));
        painter.setPen(color);
        painter.drawText(QPointF(right - digit * double(place + 1), baseline + dy), QString(c));
    };
    for (qsizetype place = 0; place < qsizetype(places.size()); ++place) {
        if (!places[std::size_t(place)]) {
            draw(placeChar(m_to, place), place, 0, 1);
            continue;
        }
        draw(placeChar(from, place), place, -m_direction * travel * amount, 1 - shown);
        draw(placeChar(m_to, place), place, m_direction * travel * (1 - amount), shown);
    }
}

} // namespace kelvra
