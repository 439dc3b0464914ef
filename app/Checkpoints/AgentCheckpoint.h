#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

#include "Checkpoints/CheckpointTrigger.h"
#include "core/IsoDate.h"
#include "core/Uuid.h"

namespace kelvra {

// One checkpoint: a commit of a repository's working tree under the private ref namespace, and
// what the application remembers about it. A plain value; lists identify it by `id`.
struct AgentCheckpoint {
    Uuid id;
    std::int64_t seq = 0;  // per repository; the last component of its ref
    std::string sha;       // the checkpoint commit, lower-case hexadecimal
    std::string treeSha;   // that commit's tree
    Date timestamp;        // when it was recorded
    Uuid paneID;           // the pane whose agent it belongs to
    std::string agent;     // raw value of the pane's agent; empty when none was known
    CheckpointTrigger trigger = CheckpointTrigger::afterTurn;
    std::string promptExcerpt; // the prompt on one line, at most 200 characters; may be empty
    std::int64_t filesChanged = 0; // against the previous checkpoint (or HEAD); 0 without statistics
    std::int64_t additions = 0;
    std::int64_t deletions = 0;

    bool operator==(const AgentCheckpoint&) const = default;

    nlohmann::json toJson() const;
    // Every one of the twelve keys is required; a trigger other than the three raw values, a
    // value of another type or a date with a fraction of a second throws DecodeError.
    static AgentCheckpoint fromJson(const nlohmann::json& object);
};

} // namespace kelvra
