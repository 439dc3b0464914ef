#include "Terminal/Block.h"

#include <nlohmann/json.hpp>

#include "core/DataPaths.h"

namespace kelvra {

std::string Block::plainOutput() const {
    std::string text;
    for (std::size_t i = 0; i < outputLines.size(); ++i) {
        if (i > 0)
            text.push_back('\n');
        text += outputLines[i].plainText();
    }
    return text;
}

std::string Block::displayDirectory() const {
    return DataPaths::abbreviatingHome(workingDirectory);
}

Json toJson(const BlockStatus& status) {
    switch (status.kind()) {
    case BlockStatus::Kind::running:
        return {{"running", Json::object()}};
    case BlockStatus::Kind::finished:
        return {{"finished", {{"exitCode", status.exitCode()}}}};
    case BlockStatus::Kind::cancelled:
        return {{"cancelled", Json::object()}};
    }
    return Json::object();
}

Json toJson(const Block& block) {
    Json lines = Json::array();
    for (const auto& line : block.outputLines)
        lines.push_back(toJson(line));
    Json json = {
        {"id", block.id.toString()},
        {"command", block.command},
        {"workingDirectory", block.workingDirectory},
        {"startedAt", IsoDate::format(block.startedAt)},
        {"status", toJson(block.status)},
        {"outputLines", std::move(lines)},
        {"truncatedLineCount", block.truncatedLineCount},
        {"isBookmarked", block.isBookmarked},
        {"isRestored", block.isRestored},
    };
    if (block.gitBranch)
        json["gitBranch"] = *block.gitBranch;
    if (block.finishedAt)
        json["finishedAt"] = IsoDate::format(*block.finishedAt);
    return json;
}

BlockStatus blockStatusFromJson(const Json& json) {
    switch (JsonRead::enumCase(json, {"running", "finished", "cancelled"})) {
    case 0:
        return BlockStatus::running();
    case 1:
        return BlockStatus::finished(JsonRead::int32(json["finished"], "exitCode"));
    default:
        return BlockStatus::cancelled();
    }
}

Block blockFromJson(const Json& json) {
    Block block;
    block.id = JsonRead::uuid(json, "id");
    block.command = JsonRead::string(json, "command");
    block.workingDirectory = JsonRead::string(json, "workingDirectory");
    block.gitBranch = JsonRead::optionalString(json, "gitBranch");
    block.startedAt = JsonRead::date(json, "startedAt");
    block.finishedAt = JsonRead::optionalDate(json, "finishedAt");
    block.status = blockStatusFromJson(JsonRead::required(json, "status"));
    const Json& lines = JsonRead::required(json, "outputLines");
    if (!lines.is_array())
        throw DecodeError("Expected an array for key \"outputLines\".");
    for (const auto& line : lines)
        block.outputLines.push_back(styledLineFromJson(line));
    block.truncatedLineCount = JsonRead::integer(json, "truncatedLineCount");
    block.isBookmarked = JsonRead::boolean(json, "isBookmarked");
    block.isRestored = JsonRead::boolean(json, "isRestored");
    return block;
}

} // namespace kelvra
