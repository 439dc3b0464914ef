#include "CrewViews/CrewPopover.h"

#include <QScreen>
#include <QVBoxLayout>

namespace kelvra {

namespace {

constexpr int kPopoverGap = 4;
constexpr int kEmptySize = 24;

} // namespace

CrewPopover::CrewPopover(QWidget* anchor, std::function<void()> onClosed)
    : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint), m_anchor(anchor), m_onClosed(std::move(onClosed)) {
    setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CrewPopover::present(QWidget* content) {
    m_content = content;
    if (content) {
        content->setParent(this);
        layout()->addWidget(content);
    } else {
        setFixedSize(kEmptySize, kEmptySize);
    }
    adjustSize();
    QPoint at = m_anchor->mapToGlobal(QPoint(0, m_anchor->height() + kPopoverGap));
    if (const QScreen* screen = m_anchor->screen()) {
        const QRect room = screen->availableGeometry();
        if (at.y() + height() > room.bottom())
            at = m_anchor->mapToGlobal(QPoint(0, -height() - kPopoverGap));
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
    }
    move(at);
    show();
}

void CrewPopover::dismiss(QPointer<CrewPopover>& popover) {
    CrewPopover* closing = popover;
    popover = nullptr;
    if (!closing)
        return;
    closing->hide();
    closing->deleteLater();
}

void CrewPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (auto closed = std::exchange(m_onClosed, nullptr))
        closed();
}

} // namespace kelvra
