#include "Checkpoints/CheckpointRepoIndex.h"

#include <nlohmann/json.hpp>

#include "core/StoreFile.h"
#include "core/StoreJson.h"

namespace kelvra {

CheckpointRepoIndex CheckpointRepoIndex::fresh(std::string toplevel) {
    CheckpointRepoIndex index;
    index.repoPath = std::move(toplevel);
    return index;
}

std::string CheckpointRepoIndex::encode() const {
    Json list = Json::array();
    for (const auto& entry : entries)
        list.push_back(entry.toJson());
    return encodeStoreJson(Json{
        {"version", version},
        {"repoPath", repoPath},
        {"nextSeq", nextSeq},
        {"entries", std::move(list)},
    });
}

CheckpointRepoIndex CheckpointRepoIndex::decode(const std::string& bytes) {
    const Json document = StoreFile::parse(bytes);
    CheckpointRepoIndex index;
    index.version = JsonRead::integer(document, "version");
    index.repoPath = JsonRead::string(document, "repoPath");
    index.nextSeq = JsonRead::integer(document, "nextSeq");
    const Json& list = JsonRead::required(document, "entries");
    if (!list.is_array())
        throw DecodeError("Expected \"entries\" to hold an array.");
    for (const auto& entry : list)
        index.entries.push_back(AgentCheckpoint::fromJson(entry));
    return index;
}

} // namespace kelvra
