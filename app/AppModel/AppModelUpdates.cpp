#include "AppModel/AppModel.h"

#include <QDesktopServices>
#include <QPointer>

#include "Releases/ReleaseNotesCatalog.h"

namespace kelvra {

void AppModel::setUpdateMonitor(std::unique_ptr<UpdateMonitor> monitor) {
    m_updateMonitor = std::move(monitor);
}

void AppModel::setReleaseUpdater(std::unique_ptr<ReleaseUpdater> updater) {
    m_releaseUpdater = std::move(updater);
}

void AppModel::setReleaseNotesSource(RunningVersion runningVersion, ReleaseNotes notes) {
    m_runningVersion = std::move(runningVersion);
    m_releaseNotes = std::move(notes);
}

ToastAction AppModel::restartAction() {
    return {"Restart", false, [self = QPointer<AppModel>(this)] {
                if (self)
                    self->m_updateMonitor->restartToUpdate();
            }};
}

ToastAction AppModel::releaseNoticeAction(const ReleaseCheckNotice& notice) {
    if (notice.action == ReleaseCheckNotice::Action::restart)
        return restartAction();
    // Only a web page goes to the system's handler: a feed could name any scheme.
    return {"Download", false, [page = notice.downloadPage] {
                if (page.scheme() == QStringLiteral("https"))
                    QDesktopServices::openUrl(page);
            }};
}

void AppModel::checkForUpdates() {
    using Kind = UpdateMonitor::CheckResult::Kind;
    const UpdateMonitor::CheckResult answer = m_updateMonitor->checkNow();
    if (answer.kind == Kind::updateReady) {
        ToastOptions options;
        options.action = restartAction();
        showToast(answer.build->displayName().toStdString() + " is ready — restart to update", std::move(options));
        return;
    }
    if (m_releaseUpdater->isEnabled()) {
        ToastOptions progress;
        progress.persistent = true;
        progress.objectID = releaseCheckTag;
        progress.kind = ToastKind::info;
        showToast("Checking for updates…", std::move(progress));
        // Asked from the event loop, and only while the model still exists.
        QMetaObject::invokeMethod(
            this, [this] { QCoro::connect(runReleaseCheck(), this, [] {}); }, Qt::QueuedConnection);
        return;
    }
    switch (answer.kind) {
    case Kind::unsupported:
        showToast(ReleaseUpdater::disabledReason);
        return;
    case Kind::unreadable: {
        ToastOptions failure;
        failure.kind = ToastKind::error;
        failure.detail = answer.reason->toStdString();
        showToast("Update check failed", std::move(failure));
        return;
    }
    case Kind::upToDate:
    case Kind::updateReady:
        showToast("You're up to date — " + answer.build->displayName().toStdString());
        return;
    }
}

QCoro::Task<void> AppModel::runReleaseCheck() {
    const QPointer<AppModel> self(this);
    const ReleaseCheckOutcome outcome = co_await m_releaseUpdater->checkNow();
    if (!self)
        co_return;
    removeToast(releaseCheckTag);
    ReleaseCheckNotice notice = ReleaseCheckNotice::of(outcome);
    ToastOptions options;
    options.detail = std::move(notice.detail);
    options.kind = notice.kind;
    if (notice.action != ReleaseCheckNotice::Action::none)
        options.action = releaseNoticeAction(notice);
    showToast(std::move(notice.text), std::move(options));
}

void AppModel::markWhatsNewSeen() {
    const std::optional<QString> running =
        m_runningVersion ? m_runningVersion() : ReleaseNotesCatalog::runningVersion();
    if (!running)
        return;
    const auto note = ReleaseNotesCatalog::note(*running, m_releaseNotes ? m_releaseNotes() : ReleaseNotesCatalog::all());
    if (!note)
        return;
    AppSettings settings = m_settings;
    settings.whatsNewSeenVersion = note->version.toStdString();
    setSettings(std::move(settings));
}

} // namespace kelvra
