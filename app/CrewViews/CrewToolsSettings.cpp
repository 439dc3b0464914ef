#include "CrewViews/CrewToolsSettings.h"

#include <QtConcurrent/QtConcurrent>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <system_error>

#include "AgentAccounts/AgentAccountsModel.h"
#include "AppModel/AppModel.h"
#include "ToolInstallers/ToolInstall.h"
#include "core/DataPaths.h"

namespace kelvra {

namespace fs = std::filesystem;

namespace {

struct Scan {
    std::vector<CrewInstaller::CLI> present;
    std::map<CrewInstaller::CLI, bool> registered;
    bool installed = false;
};

// Files only; nothing here can fail (an unreadable configuration reads as not registered).
Scan scanHome() {
    Scan scan;
    const fs::path home = DataPaths::homeDirectory();
    for (const CrewInstaller::CLI cli : CrewInstaller::allCLIs()) {
        std::error_code error;
        if (!fs::exists(CrewInstaller::presenceMarker(cli, home), error))
            continue;
        scan.present.push_back(cli);
        scan.registered[cli] = CrewInstaller::isRegistered(cli, home);
    }
    scan.installed = ToolInstall::isExecutableFile(CrewInstaller::installedPath());
    return scan;
}

} // namespace

CrewToolsSettings::CrewToolsSettings(AppModel& app, QObject* parent)
    : QObject(parent), m_app(app), m_helperInstalled(ToolInstall::isExecutableFile(CrewInstaller::installedPath())) {}

CrewToolsSettings::~CrewToolsSettings() = default;

bool CrewToolsSettings::isRegistered(CLI cli) const {
    const auto found = m_registered.find(cli);
    return found != m_registered.end() && found->second;
}

QString CrewToolsSettings::description(bool helperInstalled, bool anyPresent) {
    if (!helperInstalled)
        return QStringLiteral("The kelvra-crew helper is not installed yet. It is set up the next time Kelvra starts "
                              "with this switch on.");
    if (!anyPresent)
        return QStringLiteral("No supported agent CLI has been used on this computer yet. Other agents reach the crew "
                              "by running \"$KELVRA_CREW_CLI\" in their shell.");
    return QStringLiteral("The kelvra-crew MCP server gives an agent the tools to list, message, read and start the "
                          "other agents of its workspace. It offers no tools outside Kelvra. Click a CLI to add or "
                          "remove it; running agents pick the change up on their next start.");
}

QString CrewToolsSettings::chipName(CLI cli) { return QString::fromStdString(CrewInstaller::displayName(cli)); }

CLIAgent CrewToolsSettings::agentOf(CLI cli) {
    switch (cli) {
    case CLI::claudeCode: return CLIAgent::claude;
    case CLI::codex: return CLIAgent::codex;
    case CLI::gemini: return CLIAgent::gemini;
    case CLI::openCode: return CLIAgent::openCode;
    case CLI::kimi: return CLIAgent::kimi;
    case CLI::droid: return CLIAgent::droid;
    }
    return CLIAgent::unknown;
}

QString CrewToolsSettings::chipHelp(CLI cli, bool isRegistered) {
    return isRegistered ? chipName(cli) + QStringLiteral(" has the crew tools — click to remove them")
                        : QStringLiteral("Add the crew tools to ") + chipName(cli);
}

QString CrewToolsSettings::successToast(const std::string& installerText) {
    QString text = QString::fromStdString(installerText);
    if (!text.isEmpty())
        text.replace(0, 1, text.left(1).toLower());
    return QStringLiteral("Crew tools: ") + text;
}

QCoro::Task<void> CrewToolsSettings::refresh() {
    const std::weak_ptr<int> alive = m_alive;
    QFuture<Scan> scanning = QtConcurrent::run(scanHome);
    const Scan scan = co_await std::move(scanning);
    if (alive.expired())
        co_return;
    m_present = scan.present;
    m_registered = scan.registered;
    m_helperInstalled = scan.installed;
    emit changed();
}

void CrewToolsSettings::toggle(CLI cli) {
    if (!isChipEnabled(cli))
        return;
    const bool wasRegistered = isRegistered(cli);
    m_busy.insert(cli);
    emit changed();
    QCoro::connect(runToggle(cli, wasRegistered), this, [] {});
}

QCoro::Task<void> CrewToolsSettings::runToggle(CLI cli, bool wasRegistered) {
    const std::weak_ptr<int> alive = m_alive;
    const fs::path home = DataPaths::homeDirectory();
    QCoro::Task<ToolInstall::Outcome> change =
        wasRegistered ? CrewInstaller::unregister(cli, home) : CrewInstaller::registerCLI(cli, home);
    const ToolInstall::Outcome outcome = co_await std::move(change);
    if (alive.expired())
        co_return;
    m_busy.erase(cli);
    emit changed();
    if (outcome.succeeded) {
        const std::string raw = CrewInstaller::rawValue(cli);
        AppSettings settings = m_app.settings();
        if (std::find(settings.crewRegisteredCLIs.begin(), settings.crewRegisteredCLIs.end(), raw) ==
            settings.crewRegisteredCLIs.end()) {
            settings.crewRegisteredCLIs.push_back(raw);
            m_app.setSettings(std::move(settings));
        }
        // Every extra Claude Code account carries its own copy of the MCP servers.
        if (cli == CLI::claudeCode && !m_app.agentAccounts().state().accounts.empty()) {
            QCoro::Task<void> reprovisioning = m_app.agentAccounts().reprovisionAll();
            co_await std::move(reprovisioning);
            if (alive.expired())
                co_return;
        }
        m_app.showToast(successToast(outcome.text).toStdString(), {.kind = ToastKind::success});
    } else {
        m_app.showToast("Crew tools could not be changed", {.detail = outcome.text, .kind = ToastKind::error});
    }
    QCoro::Task<void> refreshing = refresh();
    co_await std::move(refreshing);
    if (alive.expired())
        co_return;
    emit toggleFinished(cli);
}

} // namespace kelvra

#include "moc_CrewToolsSettings.cpp"
