#include "Workspaces/WorkspaceRowDropTarget.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace kelvra {

namespace {

// The sidebar's payloads are plain text; any drag offering text is a candidate.
bool offersText(const QDropEvent& event) {
    return event.mimeData() && event.mimeData()->hasText();
}

} // namespace

WorkspaceRowDropTarget::WorkspaceRowDropTarget(QWidget* row, WorkspaceRowDropDelegate delegate)
    : QObject(row), m_delegate(std::move(delegate)) {
    row->setAcceptDrops(true);
    row->installEventFilter(this);
}

bool WorkspaceRowDropTarget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto& enter = static_cast<QDragEnterEvent&>(*event);
        m_dragIsText = offersText(enter);
        if (!m_dragIsText) {
            enter.ignore();
            return true;
        }
        // Accepting the entry keeps the moves coming; the move that follows at once proposes.
        m_delegate.entered(enter.position().y());
        enter.setDropAction(Qt::MoveAction);
        enter.accept();
        return true;
    }
    case QEvent::DragMove: {
        auto& moveEvent = static_cast<QDragMoveEvent&>(*event);
        if (!m_dragIsText ||
            m_delegate.updated(moveEvent.position().y()) == WorkspaceRowDropDelegate::Proposal::forbidden) {
            moveEvent.ignore();
            return true;
        }
        moveEvent.setDropAction(Qt::MoveAction);
        moveEvent.accept();
        return true;
    }
    case QEvent::DragLeave:
        if (m_dragIsText)
            m_delegate.exited();
        m_dragIsText = false;
        event->accept();
        return true;
    case QEvent::Drop: {
        auto& drop = static_cast<QDropEvent&>(*event);
        const bool taken =
            m_dragIsText && m_delegate.perform(drop.position().y(), drop.mimeData()->text().toStdString());
        m_dragIsText = false;
        if (taken) {
            drop.setDropAction(Qt::MoveAction);
            drop.accept();
        } else {
            drop.ignore();
        }
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace kelvra

#include "moc_WorkspaceRowDropTarget.cpp"
