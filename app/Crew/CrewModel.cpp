#include "Crew/CrewModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtGlobal>

#include <algorithm>
#include <filesystem>
#include <random>

#include "Agents/CLIAgentSessionTracker.h"
#include "Crew/CrewNaming.h"
#include "Terminal/TerminalSession.h"
#include "ToolInstallers/CrewInstaller.h"
#include "core/DataPaths.h"
#include "crew-kit/CrewSocketError.h"

namespace kelvra {

namespace {

// Every live model, for the termination flush. Main thread only.
std::set<CrewModel*>& registry() {
    static std::set<CrewModel*> models;
    return models;
}

constexpr const char* kShuttingDown = "Kelvra is shutting down.";

} // namespace

CrewModel::CrewModel(CrewStore store, Options options, QObject* parent)
    : QObject(parent),
      m_store(std::move(store)),
      m_hostsServices(options.hostsServices),
      m_scheduler(options.scheduler ? std::move(options.scheduler) : Scheduler::eventLoop()),
      m_pendingSave(m_scheduler),
      m_pumpTimer(m_scheduler),
      m_joinFlush(m_scheduler),
      m_keptFlush(m_scheduler),
      m_socketPath(crew::CrewSocketPaths::socketPath(DataPaths::configDirectory())),
      m_clock(options.clock ? std::move(options.clock) : Clock([] { return std::chrono::system_clock::now(); })) {
    m_members = m_store.load(now()).value_or(std::vector<CrewMember>{});
    registry().insert(this);
}

CrewModel::~CrewModel() {
    registry().erase(this);
    for (const Scheduler::Handle handle : m_laterWork)
        m_scheduler->cancel(handle);
    for (auto& [pane, record] : m_runtime) {
        if (record.link)
            record.link->teardown();
    }
    stopServer();
}

void CrewModel::later(std::chrono::milliseconds delay, std::function<void()> action) {
    auto handle = std::make_shared<Scheduler::Handle>(0);
    *handle = m_scheduler->schedule(delay, [this, handle, action = std::move(action)] {
        m_laterWork.erase(*handle);
        action();
    });
    m_laterWork.insert(*handle);
}

// --- Start-up and switching ---

void CrewModel::start() {
    const auto app = this->app();
    if (!app)
        return;
    const std::vector<CrewMember> before = m_members;
    std::unordered_map<Uuid, Uuid> paneToWorkspace;
    for (const CrewHost::Workspace& workspace : app->workspaces()) {
        for (const Uuid& pane : workspace.leafIDs)
            paneToWorkspace[pane] = workspace.id;
    }
    std::erase_if(m_members, [&](const CrewMember& member) { return !paneToWorkspace.contains(member.paneID); });
    m_workspaceOf.clear();
    for (const CrewMember& member : m_members)
        m_workspaceOf[member.paneID] = paneToWorkspace.at(member.paneID);
    normalizeHats();
    if (m_members != before) {
        emit membersChanged();
        saveNow();
    }
    applyEnabledState();
}

void CrewModel::applyEnabledState() {
    if (m_hostsServices) {
        const auto app = this->app();
        if (app && app->crewEnabled()) {
            startServer();
            provisionTools();
        } else {
            stopServer();
        }
    }
    emit changed();
}

void CrewModel::startServer(const std::optional<std::string>& path) {
    if (path)
        m_socketPath = *path;
    if (m_listener)
        return;
    // The handler runs on the listener's threads; it reaches the model only on the main thread,
    // and only while the model lives.
    const std::weak_ptr<int> alive = m_alive;
    auto handler = [alive, model = this](crew::CrewRequest request, Peer peer, crew::CrewSocketListener::Reply reply) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application) {
            reply(crew::CrewResponse::failure(kShuttingDown));
            return;
        }
        QMetaObject::invokeMethod(
            application,
            [alive, model, request = std::move(request), peer, reply]() mutable {
                if (!alive.lock()) {
                    reply(crew::CrewResponse::failure(kShuttingDown));
                    return;
                }
                QCoro::connect(model->handle(std::move(request), peer), model,
                               [reply](crew::CrewResponse response) { reply(std::move(response)); });
            },
            Qt::QueuedConnection);
    };
    auto listener = std::make_unique<crew::CrewSocketListener>(m_socketPath, std::move(handler));
    try {
        listener->start();
        m_listener = std::move(listener);
    } catch (const crew::CrewSocketError& error) {
        qWarning("Kelvra crew: could not open %s (%s)", m_socketPath.c_str(), error.description().c_str());
    }
}

void CrewModel::stopServer() {
    if (!m_listener)
        return;
    m_listener->stop();
    m_listener.reset();
}

// One pass at a time; the pass itself installs and edits files off the main thread.
void CrewModel::provisionTools() {
    const auto app = this->app();
    if (m_isProvisioning || !app)
        return;
    m_isProvisioning = true;
    const std::vector<std::string> offered = app->crewRegisteredCLIs();
    QCoro::connect(provisionPass(std::set<std::string>(offered.begin(), offered.end())), this, [] {});
}

QCoro::Task<void> CrewModel::provisionPass(std::set<std::string> offeredBefore) {
    const std::weak_ptr<int> alive = m_alive;
    QCoro::Task<CrewInstaller::Provisioned> pass = CrewInstaller::provision(offeredBefore);
    const CrewInstaller::Provisioned result = co_await std::move(pass);
    if (!alive.lock())
        co_return;
    auto app = this->app();
    if (!app)
        co_return;
    m_isProvisioning = false;
    if (!result.offered.empty()) {
        std::set<std::string> union_ = std::move(offeredBefore);
        union_.insert(result.offered.begin(), result.offered.end());
        app->setCrewRegisteredCLIs(std::vector<std::string>(union_.begin(), union_.end()));
    }
    if (result.added.empty())
        co_return;
    // Every saved account gets the new tool before the notice says agents can use it.
    if (app->hasSavedAgentAccounts()) {
        QCoro::Task<void> reprovisioning = app->reprovisionAgentAccounts();
        co_await std::move(reprovisioning);
        if (!alive.lock() || !(app = this->app()))
            co_return;
    }
    std::vector<std::string> names;
    for (const CrewInstaller::CLI cli : result.added)
        names.push_back(CrewInstaller::displayName(cli));
    ToastOptions options;
    options.detail = "Agents in a workspace can now see and message each other. Agents already running pick this up "
                     "on their next start.";
    options.kind = ToastKind::success;
    options.action = ToastAction{"Settings", false, [host = std::weak_ptr<CrewHost>(app)] {
                                     if (const auto live = host.lock())
                                         live->openAgentSettings();
                                 }};
    app->showToast("Crew tools added to " + listed(names), std::move(options));
    emit changed();
}

std::map<std::string, std::string> CrewModel::environment(const Uuid& pane) {
    namespace Paths = crew::CrewSocketPaths;
    return {
        {Paths::socketEnvironmentKey, m_socketPath},
        {Paths::paneEnvironmentKey, pane.toString()},
        {Paths::tokenEnvironmentKey, token(pane)},
        {Paths::cliEnvironmentKey, (DataPaths::homeDirectory() / ".kelvra-ide" / "bin" / "kelvra-crew").string()},
    };
}

bool CrewModel::isEligible(const CrewHost::Workspace& workspace) const {
    const auto app = this->app();
    return app && app->crewEnabled() && !workspace.crewExempt && !workspace.isolated && !workspace.holdsSwarmOrRace;
}

std::set<std::string> CrewModel::takenNames() const {
    std::set<std::string> names;
    for (const CrewMember& member : m_members)
        names.insert(member.name);
    if (const auto app = this->app())
        names.merge(app->paneNames());
    return names;
}

// --- Pane lifecycle ---

void CrewModel::agentLaunched(const Uuid& pane, CLIAgent agent, const std::optional<std::string>& command) {
    const auto app = this->app();
    if (!app || !app->crewEnabled())
        return;
    const auto workspace = app->workspaceContaining(pane);
    if (!workspace || !isEligible(*workspace))
        return;
    m_workspaceOf[pane] = workspace->id;
    Runtime& record = m_runtime[pane];
    record.pendingUntil.reset();
    record.launchedAt = now();
    record.launchCommand = command;

    const auto seated = std::find_if(m_members.begin(), m_members.end(),
                                     [&](const CrewMember& member) { return member.paneID == pane; });
    if (seated == m_members.end()) {
        const CrewHatLogic::Admission admission = CrewHatLogic::admitNewSeat(seats(workspace->id));
        if (admission.demote)
            setRole(CrewRole::worker, *admission.demote);
        std::random_device random;
        std::mt19937_64 generator(random());
        CrewMember member;
        member.paneID = pane;
        member.name = CrewNaming::pickName(takenNames(), {}, generator);
        member.role = admission.role;
        member.agent = agent;
        member.joinedAt = now();
        m_members.push_back(std::move(member));
        emit membersChanged();
        Runtime& current = m_runtime[pane];
        current.isNewSeat = true;
        current.needsAnnouncement = true;
    } else {
        seated->agent = agent;
        const CrewRole resumed = CrewHatLogic::roleOnResume(pane, seats(workspace->id));
        const auto again = std::find_if(m_members.begin(), m_members.end(),
                                        [&](const CrewMember& member) { return member.paneID == pane; });
        if (resumed != again->role) {
            again->role = resumed;
            m_runtime[pane].needsAnnouncement = true;
        }
        emit membersChanged();
    }
    attachLink(pane);
    scheduleAnnouncement(pane);
    saveSoon();
    ensurePump();
}

void CrewModel::agentExited(const Uuid& pane) {
    const auto found = m_runtime.find(pane);
    if (found == m_runtime.end())
        return;
    Runtime& record = found->second;
    if (record.link) {
        record.link->teardown();
        record.link.reset();
    }
    record.forcesNextDelivery = false;
    record.pendingBrief.reset();
    record.owesReportTo.reset();
    record.announcement.reset();
    const bool quick = record.launchedAt && now() - *record.launchedAt < quickExit;
    const bool wasNewSeat = record.isNewSeat;
    record.launchedAt.reset();
    record.launchCommand.reset();
    record.isNewSeat = false;
    record.needsAnnouncement = false;

    dropMail(pane);
    clearDebts(pane);

    if (wasNewSeat && quick) {
        const auto seated = std::find_if(m_members.begin(), m_members.end(),
                                         [&](const CrewMember& member) { return member.paneID == pane; });
        if (seated != m_members.end() && !seated->worktree) {
            const bool wasOrchestrator = seated->role == CrewRole::orchestrator;
            removeSeat(pane);
            if (wasOrchestrator) {
                if (const auto workspace = m_workspaceOf.find(pane); workspace != m_workspaceOf.end())
                    scheduleHatReconcile(workspace->second);
            }
            m_workspaceOf.erase(pane);
        }
    }
    emit changed();
}

void CrewModel::paneWillClose(const Uuid& pane) {
    std::optional<Uuid> workspace;
    if (const auto found = m_workspaceOf.find(pane); found != m_workspaceOf.end())
        workspace = found->second;
    if (const auto found = m_runtime.find(pane); found != m_runtime.end()) {
        Runtime& record = found->second;
        if (record.link)
            record.link->teardown();
        record.announcement.reset();
        std::vector<std::function<void()>> waiters = std::move(record.preparationWaiters);
        m_runtime.erase(found);
        for (const auto& resume : waiters)
            resume();
    }
    dropMail(pane);
    m_workspaceOf.erase(pane);
    m_paneTokens.erase(pane);
    m_limiter.forgetSender(pane);
    clearDebts(pane);

    const auto seated = std::find_if(m_members.begin(), m_members.end(),
                                     [&](const CrewMember& member) { return member.paneID == pane; });
    if (seated == m_members.end())
        return;
    const CrewMember leaving = *seated;
    removeSeat(pane);
    if (leaving.worktree && !isInUse(*leaving.worktree, pane))
        retire(*leaving.worktree, leaving.name);
    if (leaving.role == CrewRole::orchestrator && workspace)
        scheduleHatReconcile(*workspace);
}

void CrewModel::removeSeat(const Uuid& pane) {
    const auto removed =
        std::erase_if(m_members, [&](const CrewMember& member) { return member.paneID == pane; });
    if (removed > 0)
        emit membersChanged();
    saveSoon();
}

bool CrewModel::isInUse(const CrewWorktree& worktree, const Uuid& besides) const {
    const auto app = this->app();
    if (!app)
        return false;
    const std::string& root = worktree.path;
    for (const Uuid& pane : app->terminalPanes()) {
        if (pane == besides)
            continue;
        const TerminalSession* session = app->terminalSession(pane);
        if (!session)
            continue;
        const std::string directory = session->hostWorkingDirectory();
        if (directory == root || (directory.size() > root.size() && directory.starts_with(root) &&
                                  directory[root.size()] == '/'))
            return true;
    }
    return false;
}

void CrewModel::retire(const CrewWorktree& worktree, const std::string& name) {
    QCoro::connect(retireLater(worktree, name), this, [] {});
}

QCoro::Task<void> CrewModel::retireLater(CrewWorktree worktree, std::string name) {
    const std::weak_ptr<int> alive = m_alive;
    const CrewWorktrees::Disposal disposal = co_await CrewWorktrees::disposeIfPristine(worktree);
    if (disposal != CrewWorktrees::Disposal::kept || !alive.lock())
        co_return;
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(worktree.path, error)))
        noteKept(name);
}

void CrewModel::noteKept(const std::string& name) {
    m_keptBatch.push_back(name);
    m_keptFlush.start(batchDelay, [this] { flushKept(); });
}

void CrewModel::flushKept() {
    const std::vector<std::string> batch = std::move(m_keptBatch);
    m_keptBatch.clear();
    const auto app = this->app();
    if (batch.empty() || !app)
        return;
    const bool one = batch.size() == 1;
    ToastOptions options;
    options.kind = ToastKind::info;
    options.detail = std::string("Changes and commits stay on ") + (one ? "its branch" : "their branches") +
                     " under .worktree/.";
    app->showToast(one ? batch.front() + "'s work is kept" : "The work of " + listed(batch) + " is kept",
                   std::move(options));
}

// --- Saving ---

void CrewModel::saveSoon() {
    m_pendingSave.start(saveDelay, [this] { saveNow(); });
}

void CrewModel::saveNow() {
    m_pendingSave.cancel();
    writeRoster();
}

void CrewModel::writeRoster() const {
    try {
        m_store.save(m_members);
    } catch (const std::exception& error) {
        qWarning("Kelvra crew: could not save %s (%s)", m_store.fileURL().c_str(), error.what());
    }
}

void CrewModel::flushAllForTermination() {
    for (CrewModel* model : registry()) {
        if (model->m_pendingSave.isPending()) {
            model->m_pendingSave.cancel();
            model->writeRoster();
        }
        model->stopServer();
    }
}

} // namespace kelvra
