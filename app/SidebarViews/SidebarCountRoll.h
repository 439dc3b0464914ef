#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <vector>

#include "DesignSystem/SpringValue.h"

namespace kelvra {

// A number whose changed digits roll: the old digit slides out and fades while the new one slides
// in from the other side, upward when the number grows and downward when it shrinks; digits that
// stay the same stand still. Digits are matched by place from the right, so 9 to 10 rolls both
// places and 12 to 13 only the units. Without a screen it just shows the new text.
class SidebarCountRoll final : public QWidget {
    Q_OBJECT

public:
    SidebarCountRoll(QFont font, QWidget* parent = nullptr);

    QString text() const { return m_to; }
    // The text that is rolling out, empty at rest.
    QString previousText() const { return isRolling() ? m_from : QString(); }
    void setText(const QString& text);
    void setColor(QColor color);
    bool isRolling() const { return m_roll.isMoving(); }
    // 0 when the roll starts, 1 at rest (the spring may pass 1 briefly).
    double rollAmount() const { return m_roll.value(); }
    void finish() { m_roll.snapTo(1); }

    // For each place from the right (units first), whether its digit changes between the texts.
    static std::vector<bool> rollingPlaces(const QString& from, const QString& to);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
    QColor m_color;
    QString m_from;
    QString m_to;
    // +1: new digits come up from below; −1: they come down from above.
    int m_direction = 1;
    SpringValue m_roll;
};

} // namespace kelvra
