#include "PaneViews/PaneAgentMenuAnchor.h"

#include <QVariant>
#include <QWidget>

namespace kelvra {

namespace {

constexpr const char* paneAgentMenuAnchorProperty = "_kelvra_paneAgentMenuAnchor";

void collectPaneAgentMenuAnchorsFrom(const QWidget* view, const QWidget* root, std::map<Uuid, QRect>& found) {
    if (view != root && !view->isVisibleTo(root))
        return;
    if (const QVariant mark = view->property(paneAgentMenuAnchorProperty);
        mark.isValid() && !view->size().isEmpty()) {
        if (const std::optional<Uuid> pane = Uuid::parse(mark.toString().toStdString()))
            found[*pane] = QRect(view->mapTo(root, QPoint(0, 0)), view->size());
    }
    for (const QObject* child : view->children()) {
        if (child->isWidgetType() && !static_cast<const QWidget*>(child)->isWindow())
            collectPaneAgentMenuAnchorsFrom(static_cast<const QWidget*>(child), root, found);
    }
}

} // namespace

void publishPaneAgentMenuAnchor(QWidget* view, const Uuid& pane) {
    view->setProperty(paneAgentMenuAnchorProperty, QString::fromStdString(pane.toString()));
}

std::map<Uuid, QRect> collectPaneAgentMenuAnchors(const QWidget* root) {
    std::map<Uuid, QRect> found;
    collectPaneAgentMenuAnchorsFrom(root, root, found);
    return found;
}

} // namespace kelvra
