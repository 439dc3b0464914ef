#include "PaneViews/PaneTabWindowDragGuard.h"

#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWindow>

#include "DesignSystem/WindowMovability.h"

namespace kelvra {

PaneTabWindowDragGuard::PaneTabWindowDragGuard(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    watchWindow();
}

PaneTabWindowDragGuard::~PaneTabWindowDragGuard() {
    release();
}

void PaneTabWindowDragGuard::updateTracking() {
    watchWindow();
    if (isPointerInside(QCursor::pos()))
        takeHold();
    else
        release();
}

void PaneTabWindowDragGuard::takeHold() {
    QWindow* window = this->window()->windowHandle();
    if (!window)
        return;
    if (!m_previousMovability) {
        m_previousMovability = WindowMovability::isMovable(window);
        m_heldWindow = window;
    }
    WindowMovability::setMovable(window, false);
}

void PaneTabWindowDragGuard::release() {
    if (!m_previousMovability)
        return;
    if (m_heldWindow)
        WindowMovability::setMovable(m_heldWindow, *m_previousMovability);
    m_previousMovability.reset();
    m_heldWindow.clear();
}

bool PaneTabWindowDragGuard::isPointerInside(QPoint global) const {
    const QWindow* window = this->window()->windowHandle();
    if (!window || !window->isVisible() || !isVisible())
        return false;
    // The visible rectangle: the guard clipped by every ancestor, as a scrolled or squeezed row shows it.
    QRect visible = rect();
    for (const QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        visible &= QRect(mapFrom(ancestor, QPoint(0, 0)), ancestor->size());
        if (ancestor->isWindow())
            break;
    }
    return visible.contains(mapFromGlobal(global));
}

void PaneTabWindowDragGuard::follow(QPoint global) {
    if (isPointerInside(global))
        takeHold();
    else
        release();
}

void PaneTabWindowDragGuard::watchWindow() {
    QWindow* window = this->window()->windowHandle();
    if (window == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = window;
    if (m_watchedWindow)
        m_watchedWindow->installEventFilter(this);
}

bool PaneTabWindowDragGuard::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentAboutToChange:
        // Let go of the window being left before anything else happens to it.
        release();
        break;
    case QEvent::Hide:
        release();
        break;
    case QEvent::Show:
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
        if (isVisible())
            updateTracking();
        else
            release();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool PaneTabWindowDragGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_watchedWindow)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        follow(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
    case QEvent::Enter:
        follow(static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
        break;
    case QEvent::Leave:
        release();
        break;
    case QEvent::Hide:
        release();
        break;
    default:
        break;
    }
    return false;
}

} // namespace kelvra

#include "moc_PaneTabWindowDragGuard.cpp"
