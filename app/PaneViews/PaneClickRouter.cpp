#include "PaneViews/PaneClickRouter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

namespace kelvra {

namespace {

// The top-level widget whose own window this is; none for windows of anything else (an embedded
// web view's offscreen window, a window Qt Widgets does not own).
QWidget* topLevelWidgetOf(const QWindow* window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

} // namespace

PaneClickRouter& PaneClickRouter::shared() {
    // Lives with the application; a test program that makes a new application gets a new router.
    static QPointer<PaneClickRouter> router;
    if (!router)
        router = new PaneClickRouter(qApp);
    return *router;
}

void PaneClickRouter::install() {
    if (m_installed || !qApp)
        return;
    qApp->installEventFilter(this);
    m_installed = true;
}

bool PaneClickRouter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool routed =
        type == QEvent::MouseButtonPress || type == QEvent::KeyPress ||
        (type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton);
    // Each event is routed once, where it reaches the window; on its way on through the widgets
    // it is left alone.
    if (routed && watched->isWindowType()) {
        if (QWidget* window = topLevelWidgetOf(static_cast<QWindow*>(watched)))
            route(window, event);
    }
    return false;
}

void PaneClickRouter::route(QWidget* window, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const std::optional<PaneActivation> activation = std::exchange(m_pendingActivation, std::nullopt);
        if (activation)
            activation->action();
        return;
    }
    if (event->type() == QEvent::KeyPress) {
        m_latestPressTarget = nullptr;
        return;
    }
    const auto* press = static_cast<QMouseEvent*>(event);
    QWidget* view = hitView(window, press->position());
    m_latestPressTarget = view;
    m_pendingActivation.reset();
    const PaneActivating* owner = nullptr;
    for (QWidget* current = view; current && !owner; current = current->parentWidget())
        owner = dynamic_cast<const PaneActivating*>(current);
    if (!owner)
        return;
    PaneActivation activation = owner->paneActivation();
    if (activation.isNone())
        return;
    // A left press activates at its release, as a selection drag ends; other buttons (a right
    // click opening a menu) activate before the widget sees the press. Ctrl with the left button
    // is an ordinary left press here.
    if (press->button() == Qt::LeftButton)
        m_pendingActivation = std::move(activation);
    else
        activation.action();
}

QWidget* PaneClickRouter::hitView(QWidget* window, const QPointF& point) {
    const QPoint inside = point.toPoint();
    if (!window->rect().contains(inside))
        return nullptr;
    QWidget* child = window->childAt(inside);
    return child ? child : window;
}

bool PaneClickRouter::consumeLatestPress(const QWidget* responder) {
    if (!m_latestPressTarget || !responder)
        return false;
    if (responder != m_latestPressTarget && !responder->isAncestorOf(m_latestPressTarget))
        return false;
    m_latestPressTarget = nullptr;
    return true;
}

} // namespace kelvra

#include "moc_PaneClickRouter.cpp"
