#include "crew-kit/CrewSocketError.h"

namespace kelvra::crew {

namespace {

bool carriesCode(CrewSocketError::Kind kind) {
    return kind == CrewSocketError::Kind::socketFailed || kind == CrewSocketError::Kind::bindFailed ||
           kind == CrewSocketError::Kind::connectFailed;
}

const char* kindName(CrewSocketError::Kind kind) {
    switch (kind) {
    case CrewSocketError::Kind::socketFailed: return "socketFailed";
    case CrewSocketError::Kind::bindFailed: return "bindFailed";
    case CrewSocketError::Kind::connectFailed: return "connectFailed";
    case CrewSocketError::Kind::pathTooLong: return "pathTooLong";
    case CrewSocketError::Kind::timedOut: return "timedOut";
    case CrewSocketError::Kind::closed: return "closed";
    case CrewSocketError::Kind::malformed: return "malformed";
    }
    return "unknown";
}

} // namespace

CrewSocketError::CrewSocketError(Kind kind, int code)
    : m_kind(kind), m_code(carriesCode(kind) ? code : 0), m_description(description()) {}

std::string CrewSocketError::description() const {
    std::string text = kindName(m_kind);
    if (carriesCode(m_kind))
        text += "(" + std::to_string(m_code) + ")";
    return text;
}

} // namespace kelvra::crew
