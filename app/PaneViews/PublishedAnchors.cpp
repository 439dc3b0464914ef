#include "PaneViews/PublishedAnchors.h"

#include <QVariant>
#include <QWidget>

namespace kelvra {

namespace {

void visitFrom(const QWidget* view, const QWidget* root, const char* property,
               const std::function<void(const QWidget*, const QRect&)>& visit) {
    if (view != root && !view->isVisibleTo(root))
        return;
    if (view->property(property).isValid() && !view->size().isEmpty())
        visit(view, QRect(view->mapTo(root, QPoint(0, 0)), view->size()));
    for (const QObject* child : view->children()) {
        if (child->isWidgetType() && !static_cast<const QWidget*>(child)->isWindow())
            visitFrom(static_cast<const QWidget*>(child), root, property, visit);
    }
}

} // namespace

void visitPublishedAnchors(const QWidget* root, const char* property,
                           const std::function<void(const QWidget*, const QRect&)>& visit) {
    visitFrom(root, root, property, visit);
}

} // namespace kelvra
