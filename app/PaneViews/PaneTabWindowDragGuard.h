#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QWindow;

namespace kelvra {

// Keeps the window still while the pointer is over the pane-tab row, so that dragging a tab (or
// a small slip while clicking one) does not drag the window along: while the pointer is over the
// guard's visible rectangle the window is not movable (WindowMovability), and when the pointer
// leaves, or the guard is hidden, moved to another window or destroyed, the window gets back the
// movability it had before. Invisible and transparent to the mouse, so every click reaches the
// cells in front of it. The strip places it behind its scrolling row and sizes it to the row.
//
// Qt sends no enter or leave to a widget that lets clicks through, so the guard follows the
// pointer from its window's mouse moves, enters and leaves, and reads the cursor position when
// it is shown, moved, resized or reparented.
class PaneTabWindowDragGuard final : public QWidget {
    Q_OBJECT
public:
    explicit PaneTabWindowDragGuard(QWidget* parent = nullptr);
    ~PaneTabWindowDragGuard() override;

    // The guard holds the window (it made it not movable) exactly while this is true.
    bool isHolding() const { return m_previousMovability.has_value(); }
    // Takes hold or releases by where the pointer is now.
    void updateTracking();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeHold();
    void release();
    // The pointer, given in global coordinates, lies inside the visible part of the guard of a
    // shown window.
    bool isPointerInside(QPoint global) const;
    void follow(QPoint global);
    void watchWindow();

    // The window whose movability the guard saved; released on it even after the guard has left it.
    QPointer<QWindow> m_heldWindow;
    QPointer<QWindow> m_watchedWindow;
    std::optional<bool> m_previousMovability;
};

} // namespace kelvra
