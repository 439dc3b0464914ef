#pragma once

#include <QString>
#include <optional>

namespace kelvra {

// The record of one installed build, from its Info.plist: "CFBundleVersion" (required),
// "KelvraBuildHash" and "CFBundleShortVersionString". Two records are one build when all three
// agree, so builds that differ only in their hash are different builds.
struct BuildInfo final {
    QString stamp;
    std::optional<QString> hash;
    std::optional<QString> version;

    // "Kelvra <version>", else "build <hash>", else "build unknown".
    QString displayName() const;

    bool operator==(const BuildInfo&) const = default;
};

} // namespace kelvra
