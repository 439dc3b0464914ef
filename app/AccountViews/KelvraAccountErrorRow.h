#pragma once

#include <QWidget>

#include "DesignSystem/SpringValue.h"
#include "Theme/Theme.h"

namespace kelvra {

// An inline error of the account screens: a warning triangle and the message in the theme's red,
// wrapped onto as many lines as it needs, leading-aligned across the full width. Screens insert
// it when there is a message; it comes in fading and scaling up from 97 %.
class KelvraAccountErrorRow final : public QWidget {
    Q_OBJECT
public:
    KelvraAccountErrorRow(QString message, Theme theme, QWidget* parent = nullptr);

    const QString& message() const { return m_message; }
    void finishAnimations() { m_appearance.snapTo(m_appearance.target()); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr double symbolPoints = 10;
    static constexpr double spacing = 6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textBounds(double width) const;

    QString m_message;
    Theme m_theme;
    SpringValue m_appearance;
};

} // namespace kelvra
