#pragma once

#include <QUrl>

#include <optional>
#include <string>

#include "AppModel/Toast.h"
#include "ReleaseUpdater/ReleaseCheckOutcome.h"

namespace kelvra {

// The toast that announces the answer of one release check, before its action gets a handler:
// what the check-for-updates command shows. Never persistent, never tagged.
struct ReleaseCheckNotice final {
    enum class Action { none, restart, download };

    std::string text;
    std::optional<std::string> detail;
    ToastKind kind = ToastKind::success;
    Action action = Action::none;
    QUrl downloadPage; // download: the release's page

    static ReleaseCheckNotice of(const ReleaseCheckOutcome& outcome);

    bool operator==(const ReleaseCheckNotice&) const = default;
};

} // namespace kelvra
