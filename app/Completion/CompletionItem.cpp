#include "Completion/CompletionItem.h"

namespace kelvra {

std::string CompletionItem::id() const {
    const char* tag = "file";
    switch (kind) {
    case Kind::command:
        tag = "bin";
        break;
    case Kind::builtin:
        tag = "builtin";
        break;
    case Kind::directory:
        tag = "dir";
        break;
    case Kind::file:
        break;
    }
    return std::string(tag) + ":" + display + ":" + replacement;
}

} // namespace kelvra
