#pragma once

#include <QPixmap>
#include <QString>

#include "Theme/Theme.h"

namespace kelvra {

// The image under the pointer while a card or a header is dragged: its symbol and title on a
// small rounded plate, 28 points high and at most 220 wide.
namespace WorkspaceDragPreview {

inline constexpr double height = 28;
inline constexpr double maxWidth = 220;

QPixmap render(const QString& title, const QString& systemImage, const Theme& theme, double devicePixelRatio = 1.0);

} // namespace WorkspaceDragPreview
} // namespace kelvra
