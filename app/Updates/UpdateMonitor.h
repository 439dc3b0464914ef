#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "Scheduler/Scheduler.h"
#include "Updates/BuildInfo.h"

namespace kelvra {

// Notices a newer build installed over the running one: it reads the installed build's
// Contents/Info.plist every few seconds and publishes a differing record once two polls in a row
// have read it (so a build still being copied is never announced), answers the check-for-updates
// command, and relaunches into whatever is installed. Owned by the application model, created at
// start-up for the application's bundle path; main thread only. Outside an installed build it
// is unsupported and never polls.
class UpdateMonitor final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds pollInterval{5000};

    struct CheckResult final {
        // unreadable: the installed build's record could not be read, so nothing is known.
        enum class Kind { upToDate, updateReady, unsupported, unreadable };
        Kind kind;
        std::optional<BuildInfo> build; // the running build when up to date, the new one when ready
        std::optional<QString> reason = std::nullopt; // unreadable: what went wrong, for the user

        bool operator==(const CheckResult&) const = default;
    };

    explicit UpdateMonitor(const QString& bundlePath, std::shared_ptr<Scheduler> scheduler = Scheduler::eventLoop(),
                           std::chrono::milliseconds interval = pollInterval, QObject* parent = nullptr);
    ~UpdateMonitor() override;

    // The newer installed build, once confirmed; nothing while the running build is installed.
    const std::optional<BuildInfo>& availableUpdate() const { return m_availableUpdate; }
    // The installed build's record read at start; nothing when unsupported.
    const std::optional<BuildInfo>& launchBuild() const { return m_launchBuild; }

    // Reads the record now and publishes what it finds at once, without waiting for a second poll.
    // A record that cannot be read is reported as such and leaves the announcement alone.
    CheckResult checkNow();
    // Starts a detached helper that waits for this process to end and then runs the launcher
    // installed at the bundle path, and asks the application to quit through its normal path.
    // Whatever is installed is relaunched, announced or not.
    void restartToUpdate();

    // The record of an Info.plist file; nothing when it is missing, unreadable, not a property
    // list or lacks a text "CFBundleVersion".
    static std::optional<BuildInfo> readBuildInfo(const QString& plistPath);

signals:
    // availableUpdate changed.
    void availableUpdateChanged();

private:
    void schedulePoll();
    void pollOnce();
    void setAvailableUpdate(const std::optional<BuildInfo>& build);

    QString m_bundlePath;
    QString m_plistPath;
    std::shared_ptr<Scheduler> m_scheduler;
    std::chrono::milliseconds m_interval;
    Scheduler::Handle m_poll = 0;
    std::optional<BuildInfo> m_launchBuild;
    std::optional<BuildInfo> m_availableUpdate;
    // A differing record seen by one poll, waiting for the next to confirm it.
    std::optional<BuildInfo> m_candidate;
};

} // namespace kelvra
