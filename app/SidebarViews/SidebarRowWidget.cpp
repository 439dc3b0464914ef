#include "SidebarViews/SidebarRowWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "SidebarViews/SidebarInk.h"

namespace kelvra {

SidebarRowWidget::SidebarRowWidget(Theme theme, QWidget* parent)
    : QWidget(parent), m_theme(std::move(theme)), m_hover(DS::hover(), 0, this) {
    setFixedHeight(rowHeight);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    connect(&m_hover, &SpringValue::changed, this, [this] {
        hoverChanged();
        update();
    });
    // A click waits out the double-click interval, so a double click renames without also acting.
    m_singleClick.setSingleShot(true);
    m_singleClick.setInterval(QApplication::doubleClickInterval());
    connect(&m_singleClick, &QTimer::timeout, this, [this] { singleClick(); });
}

SidebarRowWidget::~SidebarRowWidget() = default;

void SidebarRowWidget::setDropIndicator(std::optional<Indicator> indicator) {
    if (indicator == m_dropIndicator)
        return;
    m_dropIndicator = std::move(indicator);
    update();
}

bool SidebarRowWidget::isDropInto() const {
    return m_dropIndicator && std::holds_alternative<WorkspaceSidebarDrag::Landing::Into>(*m_dropIndicator);
}

void SidebarRowWidget::setTheme(Theme theme) {
    m_theme = std::move(theme);
    if (m_renameField) {
        QPalette palette = m_renameField->palette();
        palette.setColor(QPalette::Text, sidebarInk(m_theme, 1));
        m_renameField->setPalette(palette);
    }
    update();
}

void SidebarRowWidget::finishAnimations() { m_hover.snapTo(m_hover.target()); }

void SidebarRowWidget::setHovered(bool hovered) {
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hover.setTarget(hovered ? 1 : 0);
    hoverChanged();
    update();
}

void SidebarRowWidget::startRename() {
    if (!m_renameField) {
        m_renameField = new QLineEdit(this);
        m_renameField->setFrame(false);
        m_renameField->setPlaceholderText(QString());
        m_renameField->setFont(DesignPaint::font(13, QFont::Normal));
        m_renameField->setAttribute(Qt::WA_MacShowFocusRect, false);
        QPalette palette = m_renameField->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, sidebarInk(m_theme, 1));
        m_renameField->setPalette(palette);
        m_renameField->installEventFilter(this);
        connect(m_renameField, &QLineEdit::returnPressed, this, [this] {
            const QString text = m_renameField->text();
            endRename();
            commitRename(text);
        });
    }
    m_renameField->setText(renameSeed());
    m_renameField->setGeometry(renameFieldRect());
    m_renameField->show();
    update();
}

void SidebarRowWidget::endRename() {
    if (!m_renameField)
        return;
    m_renameField->removeEventFilter(this);
    m_renameField->hide();
    m_renameField->deleteLater();
    m_renameField = nullptr;
    update();
}

bool SidebarRowWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_renameField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        endRename();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarRowWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_renameField)
        m_renameField->setGeometry(renameFieldRect());
}

void SidebarRowWidget::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void SidebarRowWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

void SidebarRowWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->position().toPoint();
    event->accept();
}

void SidebarRowWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!m_hovered && rect().contains(event->position().toPoint()))
        setHovered(true);
    if (m_pressAt && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressAt.reset();
        m_singleClick.stop();
        emit dragRequested();
    }
}

void SidebarRowWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_pressAt)
        m_singleClick.start();
    m_pressAt.reset();
    event->accept();
}

void SidebarRowWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_singleClick.stop();
    m_pressAt.reset();
    startRename();
}

void SidebarRowWidget::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace kelvra

