#include "Notifications/AgentNotificationCenter.h"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QWindow>

namespace kelvra {

AgentNotificationCenter::AgentNotificationCenter(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_server(bus), m_bus(std::move(bus)), m_now([] { return std::chrono::system_clock::now(); }),
      m_applicationActive([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }),
      m_activateApplication(&AgentNotificationCenter::raiseFirstWindow) {
    connect(&m_server, &DesktopNotificationServer::actionInvoked, this, &AgentNotificationCenter::onActionInvoked);
    connect(&m_server, &DesktopNotificationServer::closed, this, [this](quint32 id) { m_paneOf.erase(id); });
}

QString AgentNotificationCenter::blockedIdentifier(const Uuid& paneID) {
    return QStringLiteral("kelvra.agent-blocked.") + QString::fromStdString(paneID.toString());
}

void AgentNotificationCenter::notifyBlockedAgent(const Uuid& paneID, const QString& agentName,
                                                 const QString& workspaceTitle, const std::optional<QString>& message,
                                                 bool paneIsVisible, bool enabled) {
    if (!enabled || (paneIsVisible && m_applicationActive()) || !m_server.isAvailable())
        return;
    const Date now = m_now();
    if (const auto last = m_lastNotified.find(paneID); last != m_lastNotified.end() && now - last->second < blockedThrottle)
        return;
    m_lastNotified[paneID] = now;
    // The server has no subtitle: the workspace leads the body.
    QString body = message.value_or(QStringLiteral("Waiting for your answer"));
    if (!workspaceTitle.isEmpty())
        body = workspaceTitle + QLatin1Char('\n') + body;
    post(blockedIdentifier(paneID), agentName + QStringLiteral(" needs your input"), body, paneID);
}

void AgentNotificationCenter::notifyAutomationRun(const QString& title, const QString& body,
                                                  const std::optional<Uuid>& paneID) {
    if (!m_server.isAvailable())
        return;
    post(std::nullopt, title, body, paneID);
}

void AgentNotificationCenter::post(const std::optional<QString>& blockedKey, const QString& summary,
                                   const QString& body, const std::optional<Uuid>& paneID) {
    quint32 replaces = 0;
    std::uint64_t generation = 0;
    if (blockedKey) {
        const Shown& shown = m_shown[*blockedKey];
        replaces = shown.serverId;
        generation = shown.generation;
    }
    m_server.notify(replaces, summary, body, [this, blockedKey, generation, paneID](quint32 id) {
        if (blockedKey) {
            Shown& shown = m_shown[*blockedKey];
            if (shown.generation != generation) { // cleared while the server was answering
                m_server.close(id);
                return;
            }
            if (shown.serverId != 0 && shown.serverId != id) {
                m_server.close(shown.serverId);
                m_paneOf.erase(shown.serverId);
            }
            shown.serverId = id;
        }
        m_paneOf[id] = paneID;
    });
}

void AgentNotificationCenter::clearDelivered(const Uuid& paneID) {
    m_lastNotified.erase(paneID);
    const auto found = m_shown.find(blockedIdentifier(paneID));
    if (found == m_shown.end())
        return;
    m_server.close(found->second.serverId);
    m_paneOf.erase(found->second.serverId);
    found->second.serverId = 0;
    ++found->second.generation;
}

void AgentNotificationCenter::setDockBadge(std::int64_t count) {
    if (!m_bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(QString::fromLatin1(launcherEntryPath),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    update << QString::fromLatin1(desktopEntry)
           << QVariantMap{{QStringLiteral("count"), qint64(std::max<std::int64_t>(count, 0))},
                          {QStringLiteral("count-visible"), count >= 1}};
    m_bus.send(update);
}

void AgentNotificationCenter::onActionInvoked(quint32 id, const QString& action) {
    if (action != QLatin1String(DesktopNotificationServer::defaultAction))
        return;
    const auto found = m_paneOf.find(id);
    if (found == m_paneOf.end() || !found->second)
        return;
    const Uuid paneID = *found->second;
    m_activateApplication();
    if (m_onActivatePane)
        m_onActivatePane(paneID);
}

void AgentNotificationCenter::raiseFirstWindow() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->type() == Qt::Window) {
            window->raise();
            window->requestActivate();
            return;
        }
    }
}

} // namespace kelvra

#include "moc_AgentNotificationCenter.cpp"
