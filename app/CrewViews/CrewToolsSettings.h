#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Agents/CLIAgent.h"
#include "ToolInstallers/CrewInstaller.h"

namespace kelvra {

class AppModel;

// What the crew tools row of the agents settings shows and does: which agent command lines are
// used on this computer, which of them name the crew server, which change is running, and
// whether the crew tool is installed. The row creates it with the application model and reads it
// on every paint; adding or removing a registration runs the real installer, records the command
// line in the settings, tells the user with a toast and reads the files again. Main thread only.
class CrewToolsSettings final : public QObject {
    Q_OBJECT

public:
    using CLI = CrewInstaller::CLI;

    explicit CrewToolsSettings(AppModel& app, QObject* parent = nullptr);
    ~CrewToolsSettings() override;

    const std::map<CLI, bool>& registered() const { return m_registered; }
    const std::vector<CLI>& present() const { return m_present; }
    const std::set<CLI>& busy() const { return m_busy; }
    bool helperInstalled() const { return m_helperInstalled; }
    bool isRegistered(CLI cli) const;
    bool isBusy(CLI cli) const { return m_busy.contains(cli); }
    // A chip takes clicks only while its change is not running and the crew tool is in place.
    bool isChipEnabled(CLI cli) const { return m_helperInstalled && !isBusy(cli); }

    QString description() const { return description(m_helperInstalled, !m_present.empty()); }
    static QString description(bool helperInstalled, bool anyPresent);
    // The chip's name ("Claude Code", "Kimi Code"…) and the agent whose colour it wears.
    static QString chipName(CLI cli);
    static CLIAgent agentOf(CLI cli);
    static QString chipHelp(CLI cli, bool isRegistered);
    // "Crew tools: " and the installer's success text with its first character in lower case.
    static QString successToast(const std::string& installerText);

    // Reads the presence markers, registrations and the crew tool off the main thread, then
    // assigns them here.
    QCoro::Task<void> refresh();
    // Removes the crew server from a command line that names it, else adds it.
    void toggle(CLI cli);

signals:
    // Any of the state above changed.
    void changed();
    // A toggle's toast is shown and its closing refresh has been assigned.
    void toggleFinished(CrewInstaller::CLI cli);

private:
    QCoro::Task<void> runToggle(CLI cli, bool wasRegistered);

    AppModel& m_app;
    std::map<CLI, bool> m_registered;
    std::vector<CLI> m_present;
    std::set<CLI> m_busy;
    bool m_helperInstalled;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kelvra
