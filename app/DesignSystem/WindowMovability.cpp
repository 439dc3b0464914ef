#include "DesignSystem/WindowMovability.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace kelvra {

namespace {

constexpr const char* movableProperty = "_kelvra_windowMovable";

} // namespace

bool WindowMovability::isMovable(const QWindow* window) {
    if (!window)
        return false;
    const QVariant value = window->property(movableProperty);
    return !value.isValid() || value.toBool();
}

void WindowMovability::setMovable(QWindow* window, bool movable) {
    if (window)
        window->setProperty(movableProperty, movable);
}

TitleRowWindowDrag::TitleRowWindowDrag(QWidget* titleRow)
    : QObject(titleRow), m_titleRow(titleRow), m_startMove([](QWindow* window) { return window->startSystemMove(); }) {
    titleRow->installEventFilter(this);
    watchWindow();
}

void TitleRowWindowDrag::watchWindow() {
    // The native window exists only once the top level is shown, and a reparented row changes it.
    QWindow* window = m_titleRow->window()->windowHandle();
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_armed = false;
    if (m_window)
        m_window->installEventFilter(this);
}

bool TitleRowWindowDrag::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_titleRow) {
        if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
            watchWindow();
        return false;
    }
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        const bool overRow = m_titleRow->isVisible() && m_titleRow->rect().contains(m_titleRow->mapFromGlobal(global));
        // Decided at the press, as a title bar does: a hold taken for this press keeps the window still
        // for the whole drag, even when the pointer leaves the view that took it.
        m_armed = mouse->button() == Qt::LeftButton && overRow && WindowMovability::isMovable(m_window);
        m_pressGlobal = global;
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_armed || !(mouse->buttons() & Qt::LeftButton))
            break;
        const QPoint travelled = mouse->globalPosition().toPoint() - m_pressGlobal;
        if (travelled.manhattanLength() < QApplication::startDragDistance())
            break;
        m_armed = false;
        if (WindowMovability::isMovable(m_window))
            m_startMove(m_window);
        break;
    }
    case QEvent::MouseButtonRelease:
        m_armed = false;
        break;
    default:
        break;
    }
    return false;
}

} // namespace kelvra

#include "moc_WindowMovability.cpp"
