#include "Git/GitFileStatus.h"

namespace kelvra {

std::string GitFileStatus::label() const {
    switch (m_kind) {
    case Kind::renamed:
        return "Renamed from " + m_oldPath;
    case Kind::copied:
        return "Copied from " + m_oldPath;
    case Kind::added:
        return "Added";
    case Kind::modified:
        return "Modified";
    case Kind::deleted:
        return "Deleted";
    case Kind::untracked:
        return "Untracked";
    case Kind::conflicted:
        return "Conflicted";
    }
    return "Modified";
}

} // namespace kelvra
