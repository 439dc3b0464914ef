#include "AppModel/ReleaseCheckNotice.h"

namespace kelvra {

namespace {

std::string named(const PendingRelease& release) {
    return "Kelvra " + release.version;
}

} // namespace

ReleaseCheckNotice ReleaseCheckNotice::of(const ReleaseCheckOutcome& outcome) {
    using O = ReleaseCheckOutcome;
    struct Notice {
        ReleaseCheckNotice operator()(const O::Disabled& o) const { return {o.reason, {}, ToastKind::info, Action::none, {}}; }
        ReleaseCheckNotice operator()(const O::UpToDate& o) const {
            return {"You're up to date — Kelvra " + o.version, {}, ToastKind::success, Action::none, {}};
        }
        ReleaseCheckNotice operator()(const O::Downloading& o) const {
            return {"Downloading " + named(o.release) + "…", "It installs in the background; you'll be asked to restart.",
                    ToastKind::info, Action::none, {}};
        }
        ReleaseCheckNotice operator()(const O::Staged& o) const {
            return {named(o.release) + " is ready — restart to update", {}, ToastKind::success, Action::restart, {}};
        }
        ReleaseCheckNotice operator()(const O::Available& o) const {
            return {named(o.release) + " is available", "Automatic install is off here: " + o.reason + ".",
                    ToastKind::info, Action::download, o.release.pageURL};
        }
        ReleaseCheckNotice operator()(const O::Failed& o) const {
            return {named(o.release) + " couldn't be installed", o.reason, ToastKind::error, Action::download,
                    o.release.pageURL};
        }
        ReleaseCheckNotice operator()(const O::CheckFailed& o) const {
            return {"Update check failed", o.message, ToastKind::error, Action::none, {}};
        }
        ReleaseCheckNotice operator()(const O::AlreadyBusy&) const {
            return {"An update is already on its way", {}, ToastKind::info, Action::none, {}};
        }
    };
    return std::visit(Notice{}, outcome.value());
}

} // namespace kelvra
