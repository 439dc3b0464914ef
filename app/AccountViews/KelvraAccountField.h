#pragma once

#include <QLineEdit>

#include "Theme/Theme.h"

namespace kelvra {

// The entry field of the account screens: no system frame, 12.5-point text in the theme's
// foreground on a rounded, half-transparent background, with an accent border while focused.
// Used for text and secure entry alike (set the echo mode).
class KelvraAccountField final : public QLineEdit {
    Q_OBJECT
public:
    explicit KelvraAccountField(Theme theme, QWidget* parent = nullptr);

    static constexpr double cornerRadius = 8;
    // The background and the border for a focus state.
    static QColor background(const Theme& theme);
    static QColor border(const Theme& theme, bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Theme m_theme;
};

} // namespace kelvra
