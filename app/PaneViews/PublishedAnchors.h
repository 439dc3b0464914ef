#pragma once

#include <QRect>

#include <functional>

class QWidget;

namespace kelvra {

// Views that mark themselves as anchors of a floating panel (the new-tab button, the new-agent
// buttons of the pane headers) and the hosts that look them up under a root. Every shown, non-empty
// view under `root` (root included) carries `property` is visited in tree order with its bounds in
// root's coordinates.
void visitPublishedAnchors(const QWidget* root, const char* property,
                           const std::function<void(const QWidget* view, const QRect& bounds)>& visit);

} // namespace kelvra
