#include "AppModel/PaneCloseRequest.h"

namespace kelvra {

std::string_view PaneCloseRequest::iconFor(std::optional<PaneKind> kind) {
    switch (kind.value_or(PaneKind::terminal)) {
    case PaneKind::terminal:
        return "terminal.fill";
    case PaneKind::browser:
        return "globe";
    case PaneKind::gitReview:
        return "arrow.triangle.branch";
    case PaneKind::pullRequest:
        return "arrow.triangle.pull";
    case PaneKind::fileViewer:
        return "doc.text";
    case PaneKind::automations:
        return "calendar.badge.clock";
    case PaneKind::swarm:
        return "point.3.connected.trianglepath.dotted";
    case PaneKind::race:
        return "flag.checkered";
    case PaneKind::claudeChat:
        return "bubble.left.and.text.bubble.right";
    }
    return "terminal.fill";
}

} // namespace kelvra
