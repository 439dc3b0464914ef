#include "Skills/SkillCreateError.h"

namespace kelvra {

std::string SkillCreateError::description() const {
    switch (kind) {
    case Kind::invalidName:
        return "\xE2\x80\x9C" + detail +
               "\xE2\x80\x9D is not a valid skill name \xE2\x80\x94 use lowercase letters, digits, and hyphens "
               "(max 64 characters)";
    case Kind::alreadyExists:
        return "A skill named \xE2\x80\x9C" + detail + "\xE2\x80\x9D already exists in your personal library";
    case Kind::writeFailed: return "Couldn't write the skill: " + detail;
    case Kind::emptyBody: return "The skill needs instructions before it can be created";
    }
    return {};
}

} // namespace kelvra
