#pragma once

#include "core/IsoDate.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra::memory {

// One durable memory note: a Markdown file with a short front-matter header. Notes are written
// by agents and edited by people, so reading is tolerant of hand-written files.
struct MemoryNote final {
    enum class NoteType { decision, fix, gotcha, reference, session, note };
    static constexpr std::array<NoteType, 6> allTypes = {NoteType::decision,  NoteType::fix,     NoteType::gotcha,
                                                         NoteType::reference, NoteType::session, NoteType::note};

    std::string name;
    std::string description;
    NoteType type = NoteType::note;
    Date created;
    std::optional<Date> updated;
    std::string source = "kelvra";
    std::string body;

    bool operator==(const MemoryNote&) const = default;

    // The text stored for the note: the header lines, a blank line, the body; no final newline.
    std::string fileText() const;

    // The note a stored text describes, or none for a blank text. `now` stands in for a missing
    // or unreadable creation time.
    static std::optional<MemoryNote> parse(std::string_view fileText, std::string_view fallbackName,
                                           Date now = std::chrono::system_clock::now());

    static std::string_view rawValue(NoteType type);
    // Exact, case-sensitive match of the stored text.
    static std::optional<NoteType> typeFromRawValue(std::string_view text);

    // "2025-03-04T17:05:09Z" and "2025-03-04", both in UTC.
    static std::string isoString(Date date);
    static std::string dayString(Date date);
};

} // namespace kelvra::memory
