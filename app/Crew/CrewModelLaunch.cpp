#include "Crew/CrewModel.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <coroutine>
#include <filesystem>
#include <random>

#include "Crew/CrewHatLogic.h"
#include "Crew/CrewNaming.h"
#include "Crew/CrewPolicy.h"
#include "memory-kit/MemoryPaths.h"

namespace kelvra {

namespace {

// Suspends until the function handed to `install` is called, then resumes on a later pass of
// the event loop: whoever calls it (a pane closing, say) finishes its own work first. A model
// that is gone by then drops the resumption.
struct ResumeLater {
    QObject* context;
    std::function<void(std::function<void()>)> install;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        install([context = context, handle] {
            QMetaObject::invokeMethod(context, [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept {}
};

// A worktree nobody will use goes when nothing was done in it; the answer is not needed.
void disposeUnused(const CrewWorktree& worktree) {
    if (QCoreApplication* application = QCoreApplication::instance())
        QCoro::connect(CrewWorktrees::disposeIfPristine(worktree), application, [](CrewWorktrees::Disposal) {});
}

std::string preparingToastID(const Uuid& workspace) {
    return "crew-preparing-" + workspace.toString();
}

} // namespace

CrewModel::Prelaunch CrewModel::planLaunch(const Uuid& pane, CLIAgent agent, const Uuid& workspace, bool isEligible,
                                           const std::optional<std::string>& sourceDirectory,
                                           const CrewLaunchOptions& options) {
    const auto app = this->app();
    if (!app || !app->crewEnabled() || !isEligible)
        return {};
    if (std::any_of(m_members.begin(), m_members.end(), [&](const CrewMember& member) { return member.paneID == pane; }))
        return {};
    m_workspaceOf[pane] = workspace;

    CrewRole role = CrewRole::worker;
    if (!options.assignment) {
        const CrewHatLogic::Admission admission = CrewHatLogic::admitNewSeat(seats(workspace));
        if (admission.demote)
            setRole(CrewRole::worker, *admission.demote);
        role = admission.role;
    }
    const std::optional<std::string> base =
        sourceDirectory ? std::optional(primaryDirectory(*sourceDirectory)) : std::nullopt;
    const bool ownWorktree = role == CrewRole::worker && options.placement == CrewPlacement::automatic &&
                             app->crewAutoWorktree() && base.has_value();

    std::string name;
    if (options.requestedName) {
        name = *options.requestedName;
    } else {
        std::random_device device;
        std::mt19937_64 generator(device());
        name = CrewNaming::pickName(takenNames(), ownWorktree ? folderProbe(base) : CrewNaming::FolderProbe(),
                                    generator);
    }

    CrewMember member;
    member.paneID = pane;
    member.name = name;
    member.role = role;
    member.agent = agent;
    member.joinedAt = now();
    if (options.assignment) {
        const auto from = std::find_if(m_members.begin(), m_members.end(), [&](const CrewMember& seated) {
            return seated.paneID == options.assignment->fromPaneID;
        });
        if (from != m_members.end())
            member.assignedBy = from->name;
        member.task = CrewPolicy::taskSummary(options.assignment->task, 120);
    }
    m_members.push_back(std::move(member));

    Runtime& record = m_runtime[pane];
    record.pendingUntil = now() + m_launchHold;
    record.isNewSeat = true;
    record.needsAnnouncement = true;
    record.pendingBrief = options.assignment;
    record.owesReportTo = options.assignment ? std::optional(options.assignment->fromPaneID) : std::nullopt;
    record.isPreparing = ownWorktree;
    emit membersChanged();
    saveSoon();

    if (ownWorktree) {
        return [alive = std::weak_ptr<int>(m_alive), model = this, pane, directory = *base] {
            return prepareWorktree(alive, model, pane, directory);
        };
    }
    if (role == CrewRole::orchestrator && base && sourceDirectory && *base != *sourceDirectory) {
        return [directory = *base]() -> QCoro::Task<TerminalPrelaunchOutcome> {
            co_return TerminalPrelaunchOutcome{directory};
        };
    }
    return {};
}

std::string CrewModel::primaryDirectory(const std::string& directory) const {
    const std::string standard = std::filesystem::path(directory).lexically_normal().string();
    for (const CrewMember& member : m_members) {
        if (!member.worktree)
            continue;
        const std::string& path = member.worktree->path;
        if (standard == path || (standard.size() > path.size() && standard.starts_with(path) && standard[path.size()] == '/'))
            return member.worktree->repoRoot;
    }
    return directory;
}

std::function<bool(const std::string&)> CrewModel::folderProbe(const std::optional<std::string>& directory) const {
    if (!directory)
        return {};
    const auto root = memory::MemoryPaths::findRepoRoot(*directory);
    if (!root)
        return {};
    return [folder = *root / CrewWorktrees::kFolder](const std::string& name) {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(folder / name, error));
    };
}

QCoro::Task<TerminalPrelaunchOutcome> CrewModel::prepareWorktree(std::weak_ptr<int> alive, CrewModel* model, Uuid pane,
                                                                 std::string baseDirectory) {
    if (!alive.lock())
        co_return TerminalPrelaunchOutcome{};
    // Let the pane show before the slow part starts.
    // A named awaiter: GCC destroys temporaries of a co_await operand twice.
    ResumeLater nextPass{model, [](std::function<void()> resume) { resume(); }};
    co_await nextPass;
    if (!alive.lock())
        co_return TerminalPrelaunchOutcome{};
    const auto seatOf = [model, pane]() -> std::optional<CrewMember> {
        const auto found = std::find_if(model->m_members.begin(), model->m_members.end(),
                                        [&](const CrewMember& member) { return member.paneID == pane; });
        return found == model->m_members.end() ? std::nullopt : std::optional(*found);
    };
    const auto seat = seatOf();
    if (!seat) {
        model->finishPreparing(pane, std::nullopt);
        co_return TerminalPrelaunchOutcome{};
    }
    const std::string name = seat->name;
    model->notePreparing(name, pane);
    CrewWorktrees::CreateResult result = co_await CrewWorktrees::create(baseDirectory, name);
    if (!alive.lock()) {
        // Nobody will use a worktree made for a model that is gone.
        if (const auto* made = std::get_if<CrewWorktree>(&result))
            disposeUnused(*made);
        co_return TerminalPrelaunchOutcome{};
    }
    const auto again = std::find_if(model->m_members.begin(), model->m_members.end(),
                                    [&](const CrewMember& member) { return member.paneID == pane; });
    if (again == model->m_members.end()) {
        if (const auto* made = std::get_if<CrewWorktree>(&result))
            disposeUnused(*made);
        model->finishPreparing(pane, name);
        co_return TerminalPrelaunchOutcome{};
    }
    if (const auto* made = std::get_if<CrewWorktree>(&result)) {
        again->worktree = *made;
        emit model->membersChanged();
        model->saveSoon();
        model->finishPreparing(pane, name);
        co_return TerminalPrelaunchOutcome{made->path};
    }
    const auto& error = std::get<CrewWorktrees::CreateError>(result);
    if (error.kind() == CrewWorktrees::CreateError::Kind::failed) {
        if (const auto app = model->app()) {
            ToastOptions options;
            options.kind = ToastKind::error;
            options.detail = "No worktree could be created: " + error.message();
            app->showToast(name + " shares the checkout", std::move(options));
        }
    }
    model->finishPreparing(pane, name);
    co_return TerminalPrelaunchOutcome{};
}

void CrewModel::notePreparing(const std::string& name, const Uuid& pane) {
    const auto found = m_workspaceOf.find(pane);
    if (found == m_workspaceOf.end())
        return;
    const Uuid workspace = found->second;
    m_preparingNames[workspace].push_back(name);
    later(preparingToastDelay, [this, workspace] { refreshPreparingToast(workspace); });
}

void CrewModel::refreshPreparingToast(const Uuid& workspace) {
    const auto found = m_preparingNames.find(workspace);
    const auto app = this->app();
    if (found == m_preparingNames.end() || found->second.empty()) {
        m_preparingNames.erase(workspace);
        if (app)
            app->removeToast(preparingToastID(workspace));
        return;
    }
    if (!app)
        return;
    const std::vector<std::string>& names = found->second;
    ToastOptions options;
    options.kind = ToastKind::info;
    options.persistent = true;
    options.objectID = preparingToastID(workspace);
    app->showToast(names.size() == 1 ? "Preparing a worktree for " + names.front() + "\u2026"
                                     : "Preparing worktrees for " + listed(names) + "\u2026",
                   std::move(options));
}

void CrewModel::finishPreparing(const Uuid& pane, const std::optional<std::string>& name) {
    if (name) {
        std::optional<Uuid> workspace;
        if (const auto found = m_workspaceOf.find(pane); found != m_workspaceOf.end()) {
            workspace = found->second;
        } else {
            for (const auto& [candidate, names] : m_preparingNames) {
                if (std::find(names.begin(), names.end(), *name) != names.end()) {
                    workspace = candidate;
                    break;
                }
            }
        }
        if (workspace) {
            if (const auto found = m_preparingNames.find(*workspace); found != m_preparingNames.end())
                std::erase(found->second, *name);
            refreshPreparingToast(*workspace);
        }
    }
    if (const auto found = m_runtime.find(pane); found != m_runtime.end()) {
        found->second.isPreparing = false;
        std::vector<std::function<void()>> waiters = std::move(found->second.preparationWaiters);
        found->second.preparationWaiters.clear();
        for (const auto& resume : waiters)
            resume();
        emit changed();
    }
}

void CrewModel::releasePreparationWaiters(const Uuid& pane) {
    const auto found = m_runtime.find(pane);
    if (found == m_runtime.end() || found->second.preparationWaiters.empty())
        return;
    std::vector<std::function<void()>> waiters = std::move(found->second.preparationWaiters);
    found->second.preparationWaiters.clear();
    for (const auto& resume : waiters)
        resume();
}

QCoro::Task<void> CrewModel::waitForPreparation(Uuid pane, std::chrono::milliseconds timeout) {
    if (!isPreparingWorktree(pane))
        co_return;
    const std::weak_ptr<int> alive = m_alive;
    auto timer = std::make_shared<Scheduler::Handle>(0);
    *timer = m_scheduler->schedule(timeout, [this, alive, pane, timer] {
        if (!alive.lock())
            return;
        m_laterWork.erase(*timer);
        releasePreparationWaiters(pane);
    });
    m_laterWork.insert(*timer);
    ResumeLater waiting{this, [this, pane](std::function<void()> resume) {
                            const auto found = m_runtime.find(pane);
                            if (found != m_runtime.end() && found->second.isPreparing)
                                found->second.preparationWaiters.push_back(std::move(resume));
                            else
                                resume();
                        }};
    co_await waiting;
    if (!alive.lock())
        co_return;
    if (m_laterWork.erase(*timer))
        m_scheduler->cancel(*timer);
}

bool CrewModel::isPreparingWorktree(const Uuid& pane) const {
    const auto found = m_runtime.find(pane);
    return found != m_runtime.end() && found->second.isPreparing;
}

std::optional<std::string> CrewModel::launchCommand(const Uuid& pane) const {
    const auto found = m_runtime.find(pane);
    return found == m_runtime.end() ? std::nullopt : found->second.launchCommand;
}

} // namespace kelvra
