#include "Crew/CrewWorktree.h"

#include <nlohmann/json.hpp>

namespace kelvra {

Json CrewWorktree::toJson() const {
    return {{"repoRoot", repoRoot}, {"path", path}, {"branch", branch}, {"baseCommit", baseCommit}};
}

std::optional<CrewWorktree> CrewWorktree::fromJson(const Json& value) {
    try {
        return CrewWorktree{JsonRead::string(value, "repoRoot"), JsonRead::string(value, "path"),
                            JsonRead::string(value, "branch"), JsonRead::string(value, "baseCommit")};
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

} // namespace kelvra
