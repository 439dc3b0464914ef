#pragma once

#include <QRect>

#include <optional>

class QWidget;

namespace kelvra {

// The place of the new-tab button, against which the new-tab menu is shown. The strip marks its
// button; the menu's host looks the mark up under its root. When several shown views carry it,
// the later one in tree order wins.
void publishNewTabButtonAnchor(QWidget* view);
// The bounds of the marked view in root's coordinates; none when no shown view under root has it.
std::optional<QRect> collectNewTabButtonAnchor(const QWidget* root);

} // namespace kelvra
