#include "Updates/UpdateMonitor.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtDebug>

#include "Bundle/ApplicationBundle.h"
#include "Bundle/InfoPlist.h"
#include "core/ShellQuote.h"

namespace kelvra {

namespace {

// Waits, without a busy loop, for the process to be gone and then becomes the launcher. The
// path is one single-quoted word, so nothing in it reaches the shell as syntax.
QString relaunchScript(qint64 processId, const QString& launcher) {
    return QStringLiteral("while /bin/kill -0 %1 2>/dev/null; do /bin/sleep 0.2; done; exec %2")
        .arg(processId)
        .arg(QString::fromStdString(shellSingleQuote(launcher.toStdString())));
}

} // namespace

UpdateMonitor::UpdateMonitor(const QString& bundlePath, std::shared_ptr<Scheduler> scheduler,
                             std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), m_bundlePath(bundlePath), m_plistPath(ApplicationBundle::infoPlistPath(bundlePath)),
      m_scheduler(std::move(scheduler)), m_interval(interval) {
    if (!ApplicationBundle::isInstalledBundle(bundlePath))
        return;
    m_launchBuild = readBuildInfo(m_plistPath);
    if (m_launchBuild)
        schedulePoll();
}

UpdateMonitor::~UpdateMonitor() {
    if (m_poll)
        m_scheduler->cancel(m_poll);
}

std::optional<BuildInfo> UpdateMonitor::readBuildInfo(const QString& plistPath) {
    const auto info = InfoPlist::read(plistPath);
    if (!info)
        return std::nullopt;
    auto stamp = info->text(QStringLiteral("CFBundleVersion"));
    if (!stamp)
        return std::nullopt;
    return BuildInfo{*stamp, info->text(QStringLiteral("KelvraBuildHash")),
                     info->text(QStringLiteral("CFBundleShortVersionString"))};
}

void UpdateMonitor::schedulePoll() {
    m_poll = m_scheduler->schedule(m_interval, [this] {
        m_poll = 0;
        pollOnce();
        schedulePoll();
    });
}

void UpdateMonitor::pollOnce() {
    if (!m_launchBuild)
        return;
    const auto current = readBuildInfo(m_plistPath);
    if (!current) {
        // Missing or half-written: the next readable poll decides.
        m_candidate.reset();
    } else if (*current == *m_launchBuild) {
        m_candidate.reset();
        setAvailableUpdate(std::nullopt);
    } else if (m_availableUpdate == current) {
        m_candidate.reset();
    } else if (m_candidate == current) {
        m_candidate.reset();
        setAvailableUpdate(current);
    } else {
        m_candidate = current;
    }
}

UpdateMonitor::CheckResult UpdateMonitor::checkNow() {
    if (!m_launchBuild)
        return {CheckResult::Kind::unsupported, std::nullopt};
    const auto current = readBuildInfo(m_plistPath);
    if (!current)
        return {CheckResult::Kind::unreadable, std::nullopt,
                QStringLiteral("The installed build's record %1 could not be read.").arg(m_plistPath)};
    m_candidate.reset();
    if (*current == *m_launchBuild) {
        setAvailableUpdate(std::nullopt);
        return {CheckResult::Kind::upToDate, m_launchBuild};
    }
    setAvailableUpdate(current);
    return {CheckResult::Kind::updateReady, current};
}

void UpdateMonitor::restartToUpdate() {
    QProcess helper;
    helper.setProgram(QStringLiteral("/bin/sh"));
    helper.setArguments({QStringLiteral("-c"), relaunchScript(QCoreApplication::applicationPid(),
                                                              ApplicationBundle::launcherPath(m_bundlePath))});
    if (!helper.startDetached()) {
        qWarning().noquote() << QStringLiteral("UpdateMonitor: relaunch helper failed to start: ") + helper.errorString();
        return;
    }
    QCoreApplication::quit();
}

void UpdateMonitor::setAvailableUpdate(const std::optional<BuildInfo>& build) {
    if (m_availableUpdate == build)
        return;
    m_availableUpdate = build;
    emit availableUpdateChanged();
}

} // namespace kelvra

#include "moc_UpdateMonitor.cpp"
