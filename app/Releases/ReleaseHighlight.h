#pragma once

#include <QString>

namespace kelvra {

// One highlight of a release note, as "ReleaseNotes.json" writes it; identified by its title.
struct ReleaseHighlight final {
    QString icon; // the name of the symbol shown beside it
    QString title;
    QString body;

    bool operator==(const ReleaseHighlight&) const = default;
};

} // namespace kelvra
