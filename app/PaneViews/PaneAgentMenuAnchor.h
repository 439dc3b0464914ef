#pragma once

#include <QRect>

#include <map>

#include "core/Uuid.h"

class QWidget;

namespace kelvra {

// The place of a pane's new-agent button, beside which the pane agent menu opens. The header
// marks its button with the pane's id; the menu's host collects the marks under its root. When
// several shown views carry one pane's mark, the later one in tree order wins.
void publishPaneAgentMenuAnchor(QWidget* view, const Uuid& pane);
// The bounds of every shown marked view under root, in root's coordinates, by pane id.
std::map<Uuid, QRect> collectPaneAgentMenuAnchors(const QWidget* root);

} // namespace kelvra
