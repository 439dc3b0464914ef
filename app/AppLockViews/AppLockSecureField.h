#pragma once

#include <QLineEdit>

#include "Theme/Theme.h"

namespace kelvra {

// The masked password entry of the lock cards: plain text on a rounded plate in the theme's
// background, with an accent border while it has the focus. Return emits returnPressed().
class AppLockSecureField final : public QLineEdit {
    Q_OBJECT
public:
    AppLockSecureField(const QString& placeholder, Theme theme, QWidget* parent = nullptr);

    static constexpr double cornerRadius = 8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme m_theme;
};

} // namespace kelvra
