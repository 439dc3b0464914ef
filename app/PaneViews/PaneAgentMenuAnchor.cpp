#include "PaneViews/PaneAgentMenuAnchor.h"

#include <QVariant>
#include <QWidget>

#include "PaneViews/PublishedAnchors.h"

namespace kelvra {

namespace {

constexpr const char* paneAgentAnchorProperty = "_kelvra_paneAgentMenuAnchor";

} // namespace

void publishPaneAgentMenuAnchor(QWidget* button, const Uuid& pane) {
    button->setProperty(paneAgentAnchorProperty, QString::fromStdString(pane.toString()));
}

std::unordered_map<Uuid, QRect> collectPaneAgentMenuAnchors(const QWidget* root) {
    std::unordered_map<Uuid, QRect> anchors;
    visitPublishedAnchors(root, paneAgentAnchorProperty, [&](const QWidget* view, const QRect& bounds) {
        if (const auto pane = Uuid::parse(view->property(paneAgentAnchorProperty).toString().toStdString()))
            anchors[*pane] = bounds;
    });
    return anchors;
}

} // namespace kelvra
