#pragma once

#include <QRectF>

#include <vector>

#include "Theme/Theme.h"

class QPainter;

namespace kelvra {

// The host statistics card's CPU history: one line through the samples, oldest at the leading
// edge, in the accent at 80 %. Drawn by the card into the 44 × 12 point slot of its header.
namespace CPUSparkline {

constexpr double width = 44;
constexpr double height = 12;
void paint(QPainter& painter, const QRectF& canvas, const std::vector<double>& samples, const Theme& theme);

} // namespace CPUSparkline
} // namespace kelvra
