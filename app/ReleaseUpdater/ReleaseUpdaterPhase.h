#pragma once

#include <optional>
#include <string>

#include "ReleaseUpdater/PendingRelease.h"

namespace kelvra {

// What the release updater is doing, as the update views show it. available, downloading,
// installing, staged and failed carry their release; available and failed also a reason.
struct ReleaseUpdaterPhase final {
    enum class Kind { idle, checking, upToDate, available, downloading, installing, staged, failed };

    Kind kind = Kind::idle;
    std::optional<PendingRelease> release;
    std::string reason;
    std::optional<double> progress; // downloading: the fraction done, none before the first report

    // The release the phase carries, if any.
    const std::optional<PendingRelease>& pending() const { return release; }
    // A check, download or install is under way: every further check is turned away.
    bool isBusy() const { return kind == Kind::checking || kind == Kind::downloading || kind == Kind::installing; }

    bool operator==(const ReleaseUpdaterPhase&) const = default;
};

} // namespace kelvra
