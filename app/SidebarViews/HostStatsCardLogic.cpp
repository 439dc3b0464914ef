#include "SidebarViews/HostStatsCardLogic.h"

#include <algorithm>

#include "Workspaces/HostStatsLogic.h"

namespace kelvra::HostStatsCardLogic {

Tint cpuTint(std::optional<double> percent) {
    if (!percent)
        return Tint::accent;
    if (*percent >= 92)
        return Tint::red;
    if (*percent >= 75)
        return Tint::yellow;
    return Tint::accent;
}

Color color(Tint tint, const Theme& theme) {
    switch (tint) {
    case Tint::red:
        return theme.ansiNormal[1];
    case Tint::yellow:
        return theme.ansiNormal[3];
    case Tint::accent:
        break;
    }
    return theme.accent;
}

double cpuFillPercent(std::optional<double> percent) {
    return std::min(percent.value_or(0), 100.0);
}

double ramFillPercent(std::optional<std::uint64_t> footprint, std::uint64_t physicalMemory) {
    if (!footprint || physicalMemory == 0)
        return 0;
    return std::min(double(*footprint) / double(physicalMemory) * 100, 100.0);
}

QString cpuText(std::optional<double> percent) {
    if (!percent)
        return QStringLiteral("—");
    const int decimals = *percent < 9.95 ? 1 : 0;
    return QString::fromStdString(HostStatsLogic::fixed(*percent, decimals)) + u'%';
}

QString ramText(std::optional<std::uint64_t> footprint) {
    if (!footprint)
        return QStringLiteral("—");
    return QString::fromStdString(HostStatsLogic::formatBytes(*footprint));
}

std::optional<QString> processText(std::optional<int> count) {
    if (!count)
        return std::nullopt;
    if (*count == 1)
        return QStringLiteral("1 proc");
    return QString::number(*count) + QStringLiteral(" procs");
}

double fillWidth(double fillPercent, double width) {
    return std::max(fillPercent * width / 100, 3.0);
}

QString processHelp() {
    return QStringLiteral("Kelvra plus its child processes — shells, agent CLIs, and their helpers");
}

QString cpuHelp() {
    return QStringLiteral("CPU used by Kelvra and its child processes (shells, agent CLIs), in percent of one core");
}

QString ramHelp(std::uint64_t physicalMemory) {
    return QStringLiteral("Combined memory footprint of Kelvra and its child processes, of the computer's ") +
           QString::fromStdString(HostStatsLogic::formatBytes(physicalMemory)) + QStringLiteral(" RAM");
}

double sparklineScale(const std::vector<double>& samples) {
    const double peak = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
    return peak > 100 ? peak : 100;
}

std::vector<QPointF> sparklinePoints(const std::vector<double>& samples, QSizeF size) {
    if (samples.size() < 2)
        return {};
    const double scale = sparklineScale(samples);
    const double step = size.width() / double(samples.size() - 1);
    std::vector<QPointF> points;
    points.reserve(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        points.emplace_back(step * double(i), size.height() - size.height() * (samples[i] / scale));
    return points;
}

} // namespace kelvra::HostStatsCardLogic
