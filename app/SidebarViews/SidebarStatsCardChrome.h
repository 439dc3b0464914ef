#pragma once

#include <QColor>
#include <QRectF>

#include "Theme/Theme.h"

class QPainter;

namespace kelvra {

// The background and rim of the sidebar's statistics cards: a 12-point rounded rectangle filled
// with white (dark) or black (light) at 2 %, edged inside with the theme's rim gradient at 0.6.
namespace SidebarStatsCardChrome {

constexpr double cornerRadius = 12;
QColor fill(const Theme& theme);
void paint(QPainter& painter, const QRectF& card, const Theme& theme);

} // namespace SidebarStatsCardChrome
} // namespace kelvra
