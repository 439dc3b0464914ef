#pragma once

#include <optional>
#include <string_view>

namespace kelvra {

// Why a checkpoint was taken. Stored as its raw value, the case name.
enum class CheckpointTrigger {
    beforePrompt, // just before a prompt went to an agent
    afterTurn,    // when an agent finished a turn
    beforeRewind, // the safety checkpoint of a rewind: its undo point
};

std::string_view checkpointTriggerRawValue(CheckpointTrigger trigger);
// None for any text other than the three raw values.
std::optional<CheckpointTrigger> checkpointTriggerFromRawValue(std::string_view raw);

} // namespace kelvra
