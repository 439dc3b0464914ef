#include "PaneViews/BeamAnchor.h"

#include <QVariant>
#include <QWidget>

namespace kelvra {

namespace {

// The anchor is kept as two plain properties so that it needs no meta-type of its own.
constexpr const char* anchorKindProperty = "_kelvra_beamAnchorKind";
constexpr const char* anchorPaneProperty = "_kelvra_beamAnchorPane";

std::optional<BeamAnchor> anchorOf(const QWidget* view) {
    const QVariant kind = view->property(anchorKindProperty);
    if (!kind.isValid())
        return std::nullopt;
    switch (BeamAnchor::Kind(kind.toInt())) {
    case BeamAnchor::Kind::pane:
        if (const auto id = Uuid::parse(view->property(anchorPaneProperty).toString().toStdString()))
            return BeamAnchor::pane(*id);
        return std::nullopt;
    case BeamAnchor::Kind::assistantBar:
        return BeamAnchor::assistantBar();
    case BeamAnchor::Kind::chatPanel:
        return BeamAnchor::chatPanel();
    }
    return std::nullopt;
}

void collectFrom(const QWidget* view, const QWidget* root, std::map<BeamAnchor, QRect>& anchors) {
    if (!view->isVisibleTo(root) && view != root)
        return;
    if (const std::optional<BeamAnchor> anchor = anchorOf(view))
        anchors.insert_or_assign(*anchor, QRect(view->mapTo(root, QPoint(0, 0)), view->size()));
    for (const QObject* child : view->children()) {
        if (child->isWidgetType() && !static_cast<const QWidget*>(child)->isWindow())
            collectFrom(static_cast<const QWidget*>(child), root, anchors);
    }
}

} // namespace

void publishBeamAnchor(QWidget* view, const BeamAnchor& anchor) {
    view->setProperty(anchorKindProperty, int(anchor.kind()));
    view->setProperty(anchorPaneProperty,
                      anchor.paneId() ? QString::fromStdString(anchor.paneId()->toString()) : QString());
}

std::map<BeamAnchor, QRect> collectBeamAnchors(const QWidget* root) {
    std::map<BeamAnchor, QRect> anchors;
    collectFrom(root, root, anchors);
    return anchors;
}

} // namespace kelvra
