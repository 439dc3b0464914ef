#include "PaneViews/PlainPaneCard.h"

#include <QMouseEvent>
#include <QPainter>

#include "AppModel/AppModel.h"
#include "AppModel/WorkspaceTab.h"
#include "PaneViews/PaneCardModel.h"
#include "PaneViews/PaneDragOverlay.h"
#include "PaneViews/PaneHeaderDrag.h"
#include "Panes/PaneActivation.h"

namespace kelvra {

PlainPaneCard::PlainPaneCard(AppModel& app, const PaneCardRequest& request, QWidget* parent)
    : QWidget(parent), m_app(app), m_tab(request.workspace), m_leaf(request.leaf),
      m_headerDrag(
          std::make_unique<PaneHeaderDrag>(app, request.workspace, request.dragController, request.leaf.id,
                                           request.withStructuralAnimation)),
      m_content(new QWidget(this)) {
    PaneActivationKey.write(this, PaneCardModel::activation(m_tab, m_leaf.id));
    connect(&m_tab, &WorkspaceTab::paneTabsChanged, this, qOverload<>(&QWidget::update));
    connect(&app, &AppModel::themeChanged, this, qOverload<>(&QWidget::update));
}

PlainPaneCard::~PlainPaneCard() = default;

PaneCardFactory PlainPaneCard::factory(AppModel& app) {
    return [&app](const PaneCardRequest& request) -> QWidget* { return new PlainPaneCard(app, request); };
}

void PlainPaneCard::activate() {
    PaneActivationKey.read(this).action();
}

void PlainPaneCard::resizeEvent(QResizeEvent*) {
    m_content->setGeometry(rect().adjusted(1, headerHeight, -1, -1));
}

void PlainPaneCard::paintEvent(QPaintEvent*) {
    const Theme& theme = m_app.theme();
    const bool focused = m_tab.focusedPaneID() == m_leaf.id;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Color lift = theme.isDark ? Color::grey(1) : Color::grey(0);
    m_surface.paint(painter, rect(), cornerRadius, theme.background.mixed(lift, 0.04).toQColor(),
                    (focused ? theme.accent.withOpacity(0.55) : lift.withOpacity(0.1)).toQColor());
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF header(card.left() + 10, card.top(), card.width() - 20, headerHeight);
    const QRectF icon(header.left(), header.center().y() - 6, 12, 12);
    m_icon.paint(painter, icon, PaneDragOverlay::iconName(m_leaf.kind), 12,
                 theme.foreground.withOpacity(0.6).toQColor());
    QFont font = painter.font();
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(theme.foreground.withOpacity(focused ? 0.95 : 0.7).toQColor());
    const std::string title = m_app.paneDisplayTitle(m_leaf.id, m_tab).value_or("Terminal");
    painter.drawText(header.adjusted(18, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(title.empty() ? "Terminal" : title));
}

void PlainPaneCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (event->position().y() < headerHeight)
        m_headerDrag->press(event->position());
}

void PlainPaneCard::mouseMoveEvent(QMouseEvent* event) {
    m_headerDrag->move(event->position());
}

void PlainPaneCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_headerDrag->release(event->position());
    // A tap on the card's own surface focuses its pane.
    if (rect().contains(event->position().toPoint()))
        activate();
}

} // namespace kelvra

#include "moc_PlainPaneCard.cpp"
