#include "crew-kit/CrewOp.h"

namespace kelvra::crew::CrewOps {

std::string_view rawValue(CrewOp op) {
    switch (op) {
    case CrewOp::hello: return "hello";
    case CrewOp::whoami: return "whoami";
    case CrewOp::list: return "list";
    case CrewOp::send: return "send";
    case CrewOp::read: return "read";
    case CrewOp::inbox: return "inbox";
    case CrewOp::spawn: return "spawn";
    case CrewOp::interrupt: return "interrupt";
    case CrewOp::dismiss: return "dismiss";
    }
    return {};
}

std::optional<CrewOp> fromRawValue(std::string_view raw) {
    for (CrewOp op : allCases)
        if (rawValue(op) == raw)
            return op;
    return std::nullopt;
}

bool isSafeToRepeat(CrewOp op) {
    return op == CrewOp::hello || op == CrewOp::whoami || op == CrewOp::list || op == CrewOp::read;
}

} // namespace kelvra::crew::CrewOps
