#include "PaneViews/NewTabButtonAnchor.h"

#include <QVariant>
#include <QWidget>

namespace kelvra {

namespace {

constexpr const char* anchorProperty = "_kelvra_newTabButtonAnchor";

void collectFrom(const QWidget* view, const QWidget* root, std::optional<QRect>& found) {
    if (view != root && !view->isVisibleTo(root))
        return;
    if (view->property(anchorProperty).toBool() && !view->size().isEmpty())
        found = QRect(view->mapTo(root, QPoint(0, 0)), view->size());
    for (const QObject* child : view->children()) {
        if (child->isWidgetType() && !static_cast<const QWidget*>(child)->isWindow())
            collectFrom(static_cast<const QWidget*>(child), root, found);
    }
}

} // namespace

void publishNewTabButtonAnchor(QWidget* view) {
    view->setProperty(anchorProperty, true);
}

std::optional<QRect> collectNewTabButtonAnchor(const QWidget* root) {
    std::optional<QRect> found;
    collectFrom(root, root, found);
    return found;
}

} // namespace kelvra
