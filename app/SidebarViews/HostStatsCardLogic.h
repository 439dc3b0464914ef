#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "Theme/Theme.h"

namespace kelvra {

// The figures the host statistics card shows, as its monitor last published them, with the
// machine's memory beside them.
struct HostStatsFigures final {
    std::optional<double> cpuPercent;
    std::vector<double> cpuHistory;
    std::optional<std::uint64_t> footprintBytes;
    std::optional<int> processCount;
    std::uint64_t physicalMemoryBytes = 0;

    bool operator==(const HostStatsFigures&) const = default;
};

// The card's rules from figures to what is drawn: texts, bar fills, tints and the sparkline's
// points. Pure functions; no locale.
namespace HostStatsCardLogic {

enum class Tint { accent, yellow, red };

// Red from 92 %, yellow from 75 %, the accent below and while absent; on the uncapped figure.
Tint cpuTint(std::optional<double> percent);
Color color(Tint tint, const Theme& theme);
// The percent, 0 while absent, capped at 100.
double cpuFillPercent(std::optional<double> percent);
// Footprint over physical memory, capped at 100; 0 while absent or without a memory size.
double ramFillPercent(std::optional<std::uint64_t> footprint, std::uint64_t physicalMemory);
// "—" while absent; one decimal below 9.95 ("3.4%"), none from there ("42%").
QString cpuText(std::optional<double> percent);
QString ramText(std::optional<std::uint64_t> footprint);
// "1 proc", "3 procs"; none while the count is absent.
std::optional<QString> processText(std::optional<int> count);
// A bar's fill width: its share of `width`, never below the 3-point stub.
double fillWidth(double fillPercent, double width);

QString processHelp();
QString cpuHelp();
QString ramHelp(std::uint64_t physicalMemory);

// The larger of the highest sample and 100.
double sparklineScale(const std::vector<double>& samples);
// Each sample's point in a canvas of `size`: first on the leading edge, last on the trailing
// edge, 0 % on the bottom and the scale on the top. None for fewer than two samples.
std::vector<QPointF> sparklinePoints(const std::vector<double>& samples, QSizeF size);

} // namespace HostStatsCardLogic
} // namespace kelvra
