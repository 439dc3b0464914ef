#pragma once

#include "core/IsoDate.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kelvra {

// How full a Claude Code agent's context is, read from its latest counted reply.
struct PaneContextEstimate final {
    std::int64_t tokens = 0; // input, cache creation and cache reads; at least 1
    std::optional<std::string> model; // none for "<synthetic>" or no model named
    Date messageDate;                 // the reply's timestamp, else the transcript's modification time

    bool operator==(const PaneContextEstimate&) const = default;
};

} // namespace kelvra
