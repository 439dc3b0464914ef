#pragma once

#include <QWidget>

#include "Theme/Theme.h"

namespace kelvra {

// The line under both lock cards that says the work behind the lock goes on: a glowing green dot
// and a monospaced note.
class AppLockRunningNote final : public QWidget {
    Q_OBJECT
public:
    explicit AppLockRunningNote(Theme theme, QWidget* parent = nullptr);

    static QString text();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme m_theme;
};

} // namespace kelvra
