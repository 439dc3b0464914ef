#pragma once

#include <QRect>

#include <unordered_map>

#include "core/Uuid.h"

class QWidget;

namespace kelvra {

// The places of the panes' new-agent buttons, against which the pane agent menu is shown. Each
// pane header marks its button with the pane's id; the menu's overlay looks the marks up under
// its root. When two shown views carry the same pane id, the later one in tree order wins.
void publishPaneAgentMenuAnchor(QWidget* button, const Uuid& pane);
// Bounds of every marked, shown button under root, in root's coordinates, by pane id.
std::unordered_map<Uuid, QRect> collectPaneAgentMenuAnchors(const QWidget* root);

} // namespace kelvra
