#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "Notifications/DesktopNotificationServer.h"
#include "core/IsoDate.h"
#include "core/Uuid.h"

namespace kelvra {

// Turns agents that wait for the user, and the outcome of unattended runs, into desktop
// notifications; sets the launcher badge; and brings the user to the pane of a clicked
// notification. One per process, created by the application model, which feeds it blocked and
// released panes; automations and background watches post their runs through it. Main thread.
class AgentNotificationCenter final : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<Date()>;

    static constexpr std::chrono::seconds blockedThrottle{15};
    // The application's desktop entry, which the launcher badge names.
    static constexpr const char* desktopEntry = "application://kelvra-ide.desktop";
    static constexpr const char* launcherEntryPath = "/com/canonical/unity/launcherentry/kelvra_ide";

    explicit AgentNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    static QString blockedIdentifier(const Uuid& paneID);

    void setClock(Clock clock) { m_now = std::move(clock); }
    // Whether the application is the active one; by default, the platform's answer.
    void setApplicationActiveProvider(std::function<bool()> provider) { m_applicationActive = std::move(provider); }
    // Brings the application forward before a clicked notification's pane is focused; by
    // default, raises and activates the first visible window.
    void setActivateApplication(std::function<void()> activate) { m_activateApplication = std::move(activate); }
    void setOnActivatePane(std::function<void(const Uuid&)> callback) { m_onActivatePane = std::move(callback); }

    // At most one attempt per pane every 15 s; none when disabled, when the pane is visible in
    // the active application, or without a notification server. A pane's newer notification
    // replaces its older one.
    void notifyBlockedAgent(const Uuid& paneID, const QString& agentName, const QString& workspaceTitle,
                            const std::optional<QString>& message, bool paneIsVisible, bool enabled);
    // No throttle and no setting: the caller decides. These never replace each other.
    void notifyAutomationRun(const QString& title, const QString& body, const std::optional<Uuid>& paneID);
    // Forgets the pane's throttle and closes its blocked-agent notification.
    void clearDelivered(const Uuid& paneID);
    // The launcher badge: the count when 1 or more, else none.
    void setDockBadge(std::int64_t count);

private:
    // What became of the blocked-agent notification of one pane.
    struct Shown final {
        quint32 serverId = 0;
        // Raised by every clear, so that an answer to an older request is recognised as stale.
        std::uint64_t generation = 0;
    };

    void post(const std::optional<QString>& blockedKey, const QString& summary, const QString& body,
              const std::optional<Uuid>& paneID);
    void onActionInvoked(quint32 id, const QString& action);
    static void raiseFirstWindow();

    DesktopNotificationServer m_server;
    QDBusConnection m_bus;
    Clock m_now;
    std::function<bool()> m_applicationActive;
    std::function<void()> m_activateApplication;
    std::function<void(const Uuid&)> m_onActivatePane;
    std::map<Uuid, Date> m_lastNotified;
    std::map<QString, Shown> m_shown;
    // The pane each shown notification leads to (none for runs without a pane).
    std::map<quint32, std::optional<Uuid>> m_paneOf;
};

} // namespace kelvra
