#include "Checkpoints/AgentCheckpoint.h"

#include <nlohmann/json.hpp>

#include "core/StoreJson.h"

namespace kelvra {

Json AgentCheckpoint::toJson() const {
    return Json{
        {"id", id.toString()},
        {"seq", seq},
        {"sha", sha},
        {"treeSha", treeSha},
        {"timestamp", IsoDate::format(timestamp)},
        {"paneID", paneID.toString()},
        {"agent", agent},
        {"trigger", std::string(checkpointTriggerRawValue(trigger))},
        {"promptExcerpt", promptExcerpt},
        {"filesChanged", filesChanged},
        {"additions", additions},
        {"deletions", deletions},
    };
}

AgentCheckpoint AgentCheckpoint::fromJson(const Json& object) {
    if (!object.is_object())
        throw DecodeError("a checkpoint is not an object");
    AgentCheckpoint checkpoint;
    checkpoint.id = JsonRead::uuid(object, "id");
    checkpoint.seq = JsonRead::integer(object, "seq");
    checkpoint.sha = JsonRead::string(object, "sha");
    checkpoint.treeSha = JsonRead::string(object, "treeSha");
    checkpoint.timestamp = JsonRead::date(object, "timestamp");
    checkpoint.paneID = JsonRead::uuid(object, "paneID");
    checkpoint.agent = JsonRead::string(object, "agent");
    const std::string trigger = JsonRead::string(object, "trigger");
    const auto known = checkpointTriggerFromRawValue(trigger);
    if (!known)
        throw DecodeError("unknown checkpoint trigger \"" + trigger + "\"");
    checkpoint.trigger = *known;
    checkpoint.promptExcerpt = JsonRead::string(object, "promptExcerpt");
    checkpoint.filesChanged = JsonRead::integer(object, "filesChanged");
    checkpoint.additions = JsonRead::integer(object, "additions");
    checkpoint.deletions = JsonRead::integer(object, "deletions");
    return checkpoint;
}

} // namespace kelvra
