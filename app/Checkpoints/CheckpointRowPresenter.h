#pragma once

#include <optional>
#include <string>

#include "Checkpoints/AgentCheckpoint.h"
#include "core/IsoDate.h"

namespace kelvra {

// The texts of one timeline row. Pure functions of the record, apart from the locale of the
// relative time, which comes from one shared ICU formatter in its short style.
class CheckpointRowPresenter final {
public:
    CheckpointRowPresenter() = delete;

    // "Kelvra" for a safety checkpoint, else the agent's display name, or "Agent".
    static std::string agentName(const AgentCheckpoint& checkpoint);
    // The prompt excerpt (cut to 71 characters and "…" past 72), or "<agent> · <trigger label>".
    static std::string title(const AgentCheckpoint& checkpoint);
    // "+12 −3 · 2 files", or none when every count is 0 or less.
    static std::optional<std::string> diffSummary(const AgentCheckpoint& checkpoint);
    // Agent name and trigger label (only with an excerpt), the relative time, the summary.
    static std::string subtitle(const AgentCheckpoint& checkpoint, Date now);

    // `date` relative to `now` in the largest whole unit, in the user's locale ("5 min. ago").
    static std::string relativeTime(Date date, Date now);
};

} // namespace kelvra
