#pragma once

#include <QUrl>

#include <cstdint>
#include <optional>
#include <string>

namespace kelvra {

// A release of the feed newer than the running version.
struct PendingRelease final {
    std::string version; // the tag read as a ReleaseVersion and printed back: v1.5.0 gives 1.5
    std::string tag;     // exactly as the feed gave it
    QUrl pageURL;        // the release's web page
    std::optional<std::string> assetName; // the disk image chosen for installing; none without one
    std::optional<std::int64_t> assetBytes;

    bool operator==(const PendingRelease&) const = default;
};

} // namespace kelvra
