#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Checkpoints/AgentCheckpoint.h"

namespace kelvra {

// The whole content of one repository's index file: the checkpoints the application remembers
// for it, oldest first, and the sequence number the next one gets. A plain value.
struct CheckpointRepoIndex {
    std::int64_t version = 1; // written, never checked
    std::string repoPath;     // the repository's top level as git printed it
    std::int64_t nextSeq = 0;
    std::vector<AgentCheckpoint> entries; // oldest first

    bool operator==(const CheckpointRepoIndex&) const = default;

    static CheckpointRepoIndex fresh(std::string toplevel);

    // The store byte form (sorted keys, two-space indent, whole-second dates).
    std::string encode() const;
    // All four keys and every entry's twelve keys are required; throws DecodeError otherwise.
    static CheckpointRepoIndex decode(const std::string& bytes);
};

} // namespace kelvra
