#include "PaneViews/NewTabButtonAnchor.h"

#include <QVariant>
#include <QWidget>

#include "PaneViews/PublishedAnchors.h"

namespace kelvra {

namespace {

constexpr const char* newTabAnchorProperty = "_kelvra_newTabButtonAnchor";

} // namespace

void publishNewTabButtonAnchor(QWidget* view) {
    view->setProperty(newTabAnchorProperty, true);
}

std::optional<QRect> collectNewTabButtonAnchor(const QWidget* root) {
    std::optional<QRect> found;
    visitPublishedAnchors(root, newTabAnchorProperty, [&](const QWidget*, const QRect& bounds) { found = bounds; });
    return found;
}

} // namespace kelvra
