#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

namespace kelvra {

// Whether a press and drag in a window's title row may move the window. Qt windows carry no such
// flag, so it lives as a property of the QWindow (true until someone clears it). Views that must
// keep a press to themselves clear it while the pointer is over them and put back what they found.
struct WindowMovability final {
    static bool isMovable(const QWindow* window);
    static void setMovable(QWindow* window, bool movable);
};

// Moves a frameless window by a press and drag of the left button anywhere in its title row,
// child widgets included, as a system title bar would: once the pointer has travelled the
// platform's drag distance it hands the move to the window manager. A press made while the
// window is not movable moves nothing. Observes the window's events without taking any. Owned
// by the title row it is made for.
class TitleRowWindowDrag final : public QObject {
    Q_OBJECT
public:
    explicit TitleRowWindowDrag(QWidget* titleRow);

    // How the move is handed over; QWindow::startSystemMove() unless a test says otherwise.
    void setSystemMove(std::function<bool(QWindow*)> start) { m_startMove = std::move(start); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();

    QWidget* m_titleRow;
    QPointer<QWindow> m_window;
    bool m_armed = false;
    QPoint m_pressGlobal;
    std::function<bool(QWindow*)> m_startMove;
};

} // namespace kelvra
