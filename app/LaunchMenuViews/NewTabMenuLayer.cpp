#include "LaunchMenuViews/NewTabMenuLayer.h"

#include <QMouseEvent>

#include "AppModel/AppModel.h"
#include "LaunchMenuViews/LaunchMenuParts.h"
#include "LaunchMenuViews/NewTabMenuView.h"
#include "PaneViews/NewTabButtonAnchor.h"

namespace kelvra {

NewTabMenuLayer::NewTabMenuLayer(AppModel& app, QWidget* window) : QWidget(window), m_app(app) {
    setGeometry(window->rect());
    window->installEventFilter(this);
    connect(&m_app, &AppModel::newTabMenuOpenChanged, this, &NewTabMenuLayer::refresh);
    hide();
}

NewTabMenuView* NewTabMenuLayer::menu() const { return m_menu; }

void NewTabMenuLayer::refresh() {
    const auto workspace = m_app.activeTab();
    const bool wanted = m_app.isNewTabMenuOpen() && workspace && collectNewTabButtonAnchor(parentWidget());
    if (!wanted) {
        dropMenu();
        hide();
        return;
    }
    if (m_menu)
        return;
    m_menu = new NewTabMenuView(m_app, workspace, std::nullopt, m_scan, this);
    show();
    raise();
    place();
    m_menu->show();
    LaunchMenuParts::Transition::enter(m_menu, true, Qt::TopLeftCorner);
}

void NewTabMenuLayer::dropMenu() {
    if (!m_menu)
        return;
    LaunchMenuParts::Transition::leave(m_menu, true, Qt::TopLeftCorner);
    // The menu may be closing from one of its own rows or keys.
    m_menu->hide();
    m_menu->deleteLater();
    m_menu = nullptr;
}

void NewTabMenuLayer::place() {
    const auto anchor = collectNewTabButtonAnchor(parentWidget());
    if (!m_menu || !anchor)
        return;
    const QPointF origin = NewTabMenu::placement(QRectF(*anchor), width());
    const QRect panel = m_menu->panelGeometry();
    m_menu->adjustSize();
    m_menu->move(origin.toPoint() - panel.topLeft());
}

bool NewTabMenuLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void NewTabMenuLayer::mousePressEvent(QMouseEvent* event) {
    // The panel's own empty parts are not outside it.
    const bool inside = m_menu && QRect(m_menu->pos() + m_menu->panelGeometry().topLeft(), m_menu->panelGeometry().size())
                                      .contains(event->position().toPoint());
    if (!inside)
        m_app.setNewTabMenuOpen(false);
    event->accept();
}

} // namespace kelvra
