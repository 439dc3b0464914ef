#pragma once

#include <QPointer>
#include <QWidget>

#include "DesignSystem/SpringValue.h"
#include "Theme/Theme.h"

namespace kelvra {

class AppLockController;
class AppLockScreen;

// The topmost layer of a window: covers its parent completely and, while the lock blocks, holds
// a lock screen that fades in and out. A new screen is built each time the lock starts blocking
// and dropped when it stops, so nothing typed survives a lock or an unlock. Hidden, it takes no
// input at all.
class AppLockOverlay final : public QWidget {
    Q_OBJECT
public:
    AppLockOverlay(AppLockController& lock, Theme theme, QWidget* parent);

    // The current lock screen, or none (also none while the last one fades out).
    AppLockScreen* screen() const { return m_screen; }
    // The theme of the next screen, and of the current one, which is rebuilt in it.
    void setTheme(Theme theme);
    // Jumps the fade to its end.
    void finishAnimations();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();
    void showScreen();
    void dropScreen();
    void applyFade();

    AppLockController& m_lock;
    Theme m_theme;
    QPointer<AppLockScreen> m_screen;
    // The screen that is fading out, deleted when the fade ends.
    QPointer<AppLockScreen> m_leaving;
    SpringValue m_fade;
};

} // namespace kelvra
