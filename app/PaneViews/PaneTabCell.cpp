#include "PaneViews/PaneTabCell.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "DesignSystem/DS.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/PlainText.h"
#include "Panes/PaneTabStripGeometry.h"
#include "PaneViews/PaneTabCloseButton.h"
#include "PaneViews/PaneTabStrip.h"

namespace kelvra {

namespace {

QFont titleFont() {
    return DesignPaint::font(11.5, QFont::Medium);
}

} // namespace

PaneTabCell::PaneTabCell(PaneTabStrip& strip, Content content, QWidget* parent)
    : QWidget(parent),
      m_strip(strip),
      m_content(std::move(content)),
      m_closeButton(new PaneTabCloseButton(this)),
      m_renameField(new QLineEdit(this)),
      m_hover(DS::hover(), 0, this),
      m_active(DS::hover(), 0, this),
      m_x(DS::tabReorder(), 0, this) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    m_closeButton->hide();
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] { m_strip.model().close(paneTabId()); });

    m_renameField->hide();
    m_renameField->setFrame(false);
    m_renameField->setPlaceholderText(QStringLiteral("Tab name"));
    m_renameField->setFont(titleFont());
    m_renameField->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_renameField->installEventFilter(this);
    connect(m_renameField, &QLineEdit::returnPressed, this, &PaneTabCell::commitRename);

    connect(&m_hover, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    connect(&m_active, &SpringValue::changed, this, qOverload<>(&QWidget::update));
    connect(&m_x, &SpringValue::changed, this, [this] { move(int(std::lround(m_x.value())), 0); });
    setContent(m_content);
}

namespace {

// What the cell draws from its content, so a refresh that changes none of it costs no repaint.
bool drawsTheSame(const PaneTabCell::Content& a, const PaneTabCell::Content& b) {
    return a.paneTab.id == b.paneTab.id && a.paneTab.customTitle == b.paneTab.customTitle && a.index == b.index &&
           a.isActive == b.isActive && a.showsSeparator == b.showsSeparator && a.width == b.width &&
           a.auraColor == b.auraColor && a.title == b.title && a.kindIcon == b.kindIcon &&
           a.attention == b.attention && a.closeToolTip == b.closeToolTip && a.theme == b.theme;
}

} // namespace

void PaneTabCell::setContent(Content content) {
    if (m_hasContent && drawsTheSame(m_content, content))
        return;
    const bool first = !m_hasContent;
    m_hasContent = true;
    const bool themeChanged = !(m_content.theme == content.theme);
    m_content = std::move(content);
    if (first)
        m_active.snapTo(m_content.isActive ? 1 : 0);
    else
        m_active.setTarget(m_content.isActive ? 1 : 0);
    setToolTip(plainToolTip(m_content.title));
    m_closeButton->setToolTip(m_content.closeToolTip);
    if (themeChanged || first) {
        QPalette palette = m_renameField->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, m_content.theme.foreground.toQColor());
        palette.setColor(QPalette::PlaceholderText, DesignPaint::withOpacity(m_content.theme.foreground, 0.35));
        m_renameField->setPalette(palette);
    }
    resize(int(std::lround(m_content.width)), int(PaneTabStripGeometry::height));
    updateChildren();
    update();
}

bool PaneTabCell::showsAttentionDot() const {
    return !m_closeButton->isVisible() && m_content.attention;
}

void PaneTabCell::beginRename() {
    m_renameField->setText(QString::fromStdString(m_content.paneTab.customTitle.value_or(std::string())));
    m_renaming = true;
    updateChildren();
    m_renameField->setFocus(Qt::OtherFocusReason);
    update();
}

void PaneTabCell::commitRename() {
    if (!m_renaming)
        return;
    const QString draft = m_renameField->text();
    // The model's change refreshes the strip, which keeps this cell (same pane tab id).
    m_strip.model().rename(paneTabId(), draft);
    m_renaming = false;
    updateChildren();
    update();
}

void PaneTabCell::cancelRename() {
    // Cleared before the focus goes, so the focus loss that follows commits nothing.
    m_renaming = false;
    updateChildren();
    update();
}

void PaneTabCell::moveToX(double x, bool animated) {
    if (!m_hasPosition || !animated) {
        m_hasPosition = true;
        m_x.snapTo(x);
        move(int(std::lround(x)), 0);
        return;
    }
    m_x.setTarget(x);
}

void PaneTabCell::setDragged(bool dragged) {
    if (m_dragged == dragged)
        return;
    m_dragged = dragged;
    if (dragged)
        raise();
    update();
}

void PaneTabCell::finishAnimations() {
    m_hover.snapTo(m_hover.target());
    m_active.snapTo(m_active.target());
    m_x.snapTo(m_x.target());
    move(int(std::lround(m_x.value())), 0);
}

QRectF PaneTabCell::slotRect() const {
    const double x = width() - trailingPadding - slotSize;
    return {x, (height() - slotSize) / 2, slotSize, slotSize};
}

QRectF PaneTabCell::titleRect() const {
    const double left = leadingPadding + iconWidth + spacing;
    const double right = slotRect().left() - spacing;
    return {left, 0, std::max(0.0, right - left), double(height())};
}

void PaneTabCell::updateChildren() {
    const bool showsClose = (m_hovering || m_content.isActive) && !m_renaming;
    m_closeButton->setVisible(showsClose);
    m_closeButton->move(slotRect().topLeft().toPoint());
    m_closeButton->setLook(m_content.theme, m_hovering, m_content.isActive);
    const QRectF title = titleRect();
    // The field's font never changes, and asking it for its size measures text every time.
    static const int fieldHeight = m_renameField->sizeHint().height();
    m_renameField->setGeometry(int(title.left()), (height() - fieldHeight) / 2, int(title.width()), fieldHeight);
    if (m_renaming && !m_renameField->isVisible())
        m_renameField->show();
    else if (!m_renaming && m_renameField->isVisible())
        m_renameField->hide();
}

void PaneTabCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = m_content.theme;
    const QRectF bounds = rect();
    const double active = m_active.value();
    const double hover = m_hover.value();

    if (m_dragged)
        painter.fillRect(bounds, theme.background.toQColor());
    // Behind the content: 7% when active, 3.5% while hovered.
    const double fill = DesignPaint::lerp(hover * 0.035, 0.07, active);
    if (fill > 0)
        painter.fillRect(bounds, DesignPaint::withOpacity(theme.foreground, fill));

    const QRectF icon(leadingPadding, 0, iconWidth, bounds.height());
    const QColor iconColor =
        DesignPaint::lerp(DesignPaint::withOpacity(theme.foreground, 0.35), m_content.auraColor.toQColor(), active);
    m_icon.paint(painter, icon, m_content.kindIcon, 10, iconColor);

    if (!m_renaming) {
        const QRectF title = titleRect();
        const double emphasis = std::max(active, hover);
        painter.setFont(titleFont());
        painter.setPen(DesignPaint::withOpacity(theme.foreground, DesignPaint::lerp(0.55, 1.0, emphasis)));
        const QString shown = painter.fontMetrics().elidedText(m_content.title, Qt::ElideRight, int(title.width()));
        painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    }

    if (showsAttentionDot()) {
        const QRectF dot(slotRect().center() - QPointF(3, 3), QSizeF(6, 6));
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.ansiNormal[3].toQColor());
        painter.drawEllipse(dot);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(DesignPaint::neutral(theme, 0.04), 1));
        painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    // Over the content: the attention tint of a tab that is not the active one.
    if (m_content.attention && active < 1)
        painter.fillRect(bounds, DesignPaint::withOpacity(theme.ansiNormal[3], 0.08 * (1 - active)));
    if (active > 0)
        painter.fillRect(QRectF(0, bounds.height() - 2, bounds.width(), 2),
                         DesignPaint::withOpacity(m_content.auraColor, 0.9 * active));
    if (m_content.showsSeparator)
        painter.fillRect(QRectF(bounds.width() - 1, (bounds.height() - 16) / 2, 1, 16),
                         DesignPaint::neutral(theme, theme.isDark ? 0.07 : 0.08));
}

void PaneTabCell::setHovering(bool hovering) {
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_hover.setTarget(hovering ? 1 : 0);
    updateChildren();
    update();
}

void PaneTabCell::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void PaneTabCell::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void PaneTabCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_strip.cellPressed(*this, event->position());
    event->accept();
}

void PaneTabCell::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        m_strip.cellMoved(*this, event->position());
    event->accept();
}

void PaneTabCell::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool clicked = m_strip.cellReleased(*this, event->position());
    // The strip may have rebuilt its cells; this one stays until the next turn of the event loop.
    if (clicked && !m_renaming)
        m_strip.model().select(paneTabId());
    event->accept();
}

void PaneTabCell::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The second press still counts for the drag gesture, as a press.
    m_strip.cellPressed(*this, event->position());
    beginRename();
    event->accept();
}

void PaneTabCell::contextMenuEvent(QContextMenuEvent* event) {
    m_strip.showContextMenu(*this, event->globalPos());
    event->accept();
}

void PaneTabCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateChildren();
}

void PaneTabCell::hideEvent(QHideEvent* event) {
    m_strip.cancelDrag();
    QWidget::hideEvent(event);
}

bool PaneTabCell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_renameField) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            m_renaming) {
            cancelRename();
            return true;
        }
        // Only a focus that moves elsewhere in the window ends the rename: a menu popping up or the
        // window going to the background leaves the field the focus to come back to.
        if (event->type() == QEvent::FocusOut && m_renaming) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                commitRename();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvra

#include "moc_PaneTabCell.cpp"
