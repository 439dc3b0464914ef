#pragma once

#include <QWidget>

namespace kelvra {

class AppLockController;

// Wraps the whole content of a window and disables it exactly while the lock blocks: the content
// stays laid out and visible under the overlay but takes no clicks, keys or focus. At every lock
// it takes the keyboard focus from every window, so no pane or field behind the lock keeps it.
class AppLockFocusGate final : public QWidget {
    Q_OBJECT
public:
    AppLockFocusGate(AppLockController& lock, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

    // Every top-level window's focus widget gives up the focus.
    static void releaseFocusEverywhere();

private:
    void sync();

    AppLockController& m_lock;
    QWidget* m_content;
};

} // namespace kelvra
