#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "Panes/PaneActivation.h"

class QWindow;

namespace kelvra {

// Focuses the pane a click lands in, also where the card's own click handling never hears of it
// (a terminal grid, selectable output text, a web view). One per process: one application event
// filter that observes each mouse press, left release and key press when it reaches a top-level
// widget's window, before any widget sees it, and lets every event through unchanged. A press
// finds the deepest widget under the pointer and walks up to the first PaneActivating view: a
// left press runs that pane's activation at the next left release (wherever the pointer is then),
// any other button runs it at once. Installed by every pane card host when it is shown; never
// removed.
class PaneClickRouter final : public QObject {
    Q_OBJECT

public:
    static PaneClickRouter& shared();

    // Installs the event filter unless it is installed already.
    void install();

    // Whether the latest mouse press landed in `responder` or a widget inside it; a press that
    // did is used up. False after a key press, or when the pressed widget is gone.
    bool consumeLatestPress(const QWidget* responder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    void route(QWidget* window, QEvent* event);
    static QWidget* hitView(QWidget* window, const QPointF& point);

    bool m_installed = false;
    std::optional<PaneActivation> m_pendingActivation;
    QPointer<QWidget> m_latestPressTarget;
};

} // namespace kelvra
