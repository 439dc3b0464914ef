#pragma once

#include <string>

#include "Agents/CLIAgent.h"

namespace kelvra {

// The proposal the context-recycling review sheet shows before an agent's context is cleared and
// a briefing staged. Travels inside AppModal::RecycleReview.
struct RecycleDraft final {
    CLIAgent agent;
    std::string clearCommand; // "/clear", "/new", … depending on the agent
    std::string briefing;     // Markdown, editable in the sheet
    bool distilled = false;   // a model-distilled summary leads the verbatim journal tail

    bool operator==(const RecycleDraft&) const = default;
};

} // namespace kelvra
