#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "Releases/ReleaseHighlight.h"

namespace kelvra {

// The what's-new note of one release, as "ReleaseNotes.json" writes it; identified by its
// version text.
struct ReleaseNote final {
    QString version; // as ReleaseVersion reads it (1.4, v1.4.0)
    QString date;    // year-month-day (2026-03-14)
    QString title;
    QString summary;
    std::vector<ReleaseHighlight> highlights;
    std::optional<bool> internalOnly; // true: shown only while internal features are on

    // `date` as a calendar day: its dash-separated pieces that read as integers, exactly three
    // of them, forming a real date; otherwise nothing.
    std::optional<QDate> day() const;
    // `day` in the long date style of the user's locale (or of `locale`, an ICU locale name),
    // without a time; the raw `date` text when there is no day.
    QString displayDate(const char* locale = nullptr) const;

    bool operator==(const ReleaseNote&) const = default;
};

} // namespace kelvra
