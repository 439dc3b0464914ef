#pragma once

#include <string>

namespace kelvra {

// Why a new skill could not be written; description() is the text the user sees.
struct SkillCreateError {
    enum class Kind { invalidName, alreadyExists, writeFailed, emptyBody };
    Kind kind = Kind::invalidName;
    std::string detail; // the name, or the system's message for writeFailed

    bool operator==(const SkillCreateError&) const = default;
    std::string description() const;
};

} // namespace kelvra
