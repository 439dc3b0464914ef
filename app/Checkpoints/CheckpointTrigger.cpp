#include "Checkpoints/CheckpointTrigger.h"

#include <array>
#include <utility>

namespace kelvra {

namespace {

constexpr std::array<std::pair<CheckpointTrigger, std::string_view>, 3> kTriggerNames{{
    {CheckpointTrigger::beforePrompt, "beforePrompt"},
    {CheckpointTrigger::afterTurn, "afterTurn"},
    {CheckpointTrigger::beforeRewind, "beforeRewind"},
}};

} // namespace

std::string_view checkpointTriggerRawValue(CheckpointTrigger trigger) {
    for (const auto& [value, name] : kTriggerNames)
        if (value == trigger)
            return name;
    return {};
}

std::optional<CheckpointTrigger> checkpointTriggerFromRawValue(std::string_view raw) {
    for (const auto& [value, name] : kTriggerNames)
        if (name == raw)
            return value;
    return std::nullopt;
}

} // namespace kelvra
