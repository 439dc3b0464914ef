#include "AppModel/AppModel.h"

#include <QString>

#include "AppModel/Publish.h"
#include "Isolation/IsolatedWorkspace.h"
#include "core/TextTrim.h"

namespace kelvra {

namespace {

std::string lowerCased(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
}

} // namespace

PaneNode AppModel::columnMajorTree(const std::vector<PaneLeaf>& leaves, int columns) {
    const std::size_t count = std::size_t(std::max(columns, 1));
    std::vector<std::vector<PaneLeaf>> dealt(count);
    for (std::size_t i = 0; i < leaves.size(); ++i)
        dealt[i % count].push_back(leaves[i]);
    std::vector<PaneBranch::Child> columnNodes;
    for (const auto& column : dealt) {
        if (column.size() == 1) {
            columnNodes.push_back({1.0, PaneNode(column.front())});
        } else if (column.size() > 1) {
            PaneBranch branch{Uuid::random(), SplitAxis::vertical, {}};
            for (const PaneLeaf& leaf : column)
                branch.children.push_back({1.0, PaneNode(leaf)});
            columnNodes.push_back({1.0, PaneNode(std::move(branch))});
        }
    }
    if (columnNodes.size() == 1)
        return columnNodes.front().node;
    return PaneBranch{Uuid::random(), SplitAxis::horizontal, std::move(columnNodes)};
}

// Every pane is registered before the tree that holds it exists; the shells start afterwards,
// each once its crew step (if any) is done.
void AppModel::launchPreset(const PresetLaunchPlan& plan) {
    std::optional<IsolationSpec> isolation;
    if (plan.isolationProfile) {
        const auto hostFolder = IsolatedWorkspace::validatedHostFolder(plan.cwd);
        if (!hostFolder) {
            ToastOptions options;
            options.detail = "\u201C" + plan.cwd +
                             "\u201D isn\u2019t a directory \u2014 isolation would have mounted your home folder "
                             "instead.";
            options.kind = ToastKind::error;
            showToast("Isolated workspace needs a real folder", std::move(options));
            return;
        }
        isolation = IsolationSpec{IsolatedWorkspace::newContainerName(), *plan.isolationProfile, *hostFolder};
    }
    const Uuid workspaceID = Uuid::random();
    const bool crewEligible =
        m_crewLaunchPlanner && m_settings.crewEnabled && !plan.crewExempt && !isolation.has_value();

    std::vector<PaneLeaf> leaves;
    for (const PresetLaunchPlan::PaneSpec& spec : plan.panes) {
        const PaneLeaf leaf{Uuid::random(), spec.kind, spec.title};
        if (spec.kind == PaneKind::browser) {
            registerBrowser(leaf.id, std::nullopt);
        } else if (spec.kind == PaneKind::terminal) {
            TerminalPrelaunch prelaunch;
            if (spec.command && m_crewLaunchPlanner) {
                if (auto agent = CLIAgent::detect(*spec.command))
                    prelaunch = m_crewLaunchPlanner({leaf.id, *agent, workspaceID, crewEligible, plan.cwd, {}});
            }
            registerTerminal(leaf.id, plan.cwd, spec.command, spec.nativeTerminal, isolation, plan.accountPins,
                             std::move(prelaunch));
        }
        leaves.push_back(leaf);
    }
    if (leaves.empty())
        return;

    std::vector<Uuid> paneIDs;
    for (const PaneLeaf& leaf : leaves)
        paneIDs.push_back(leaf.id);
    WorkspaceTab::Fields fields;
    fields.id = workspaceID;
    fields.customTitle = plan.name;
    fields.originDirectory =
        isolation ? isolation->hostFolder : effectiveLaunchDirectory(plan.cwd, m_terminalSessions, paneIDs);
    if (isolation) {
        fields.isolationContainer = isolation->containerName;
        fields.isolationProfile = isolation->profile;
    }
    fields.paneTabs.push_back({Uuid::random(), std::nullopt,
                               columnMajorTree(leaves, plan.gridColumns).normalizedAxes(), leaves.front().id,
                               std::nullopt});
    auto workspace = std::make_shared<WorkspaceTab>(std::move(fields));
    workspace->setCrewExempt(plan.crewExempt);

    auto tabs = m_tabs;
    tabs.push_back(workspace);
    setTabs(std::move(tabs));
    setActiveTabIndex(int(m_tabs.size()) - 1);
    if (m_presetWizardTargetGroupID && group(*m_presetWizardTargetGroupID))
        assign(workspaceID, *m_presetWizardTargetGroupID);
    else
        autoGroupIfNeeded(*workspace);
    // Watched once filed: the filing belongs to the launch's one save, not to a change burst.
    observeTab(*workspace);
    setPresetWizardTargetGroupID(std::nullopt);
    setActiveModal(std::nullopt);
    persistSessionSoon();
}

void AppModel::savePreset(const SavedPreset& preset) {
    // Saved names are compared untrimmed: a saved " Name " is not the new "Name".
    const std::string key = lowerCased(TextTrim::spacesAndTabs(preset.name));
    std::vector<SavedPreset> presets{preset};
    for (const SavedPreset& saved : m_savedPresets) {
        if (lowerCased(saved.name) != key)
            presets.push_back(saved);
    }
    if (presets.size() > PresetStore::maxSavedPresets)
        presets.resize(PresetStore::maxSavedPresets);
    publishSavedPresets(std::move(presets));
}

void AppModel::deletePreset(int index) {
    if (index < 0 || std::size_t(index) >= m_savedPresets.size())
        return;
    auto presets = m_savedPresets;
    presets.erase(presets.begin() + index);
    publishSavedPresets(std::move(presets));
}

void AppModel::publishSavedPresets(std::vector<SavedPreset> presets) {
    publish(*this, m_savedPresets, std::move(presets), &AppModel::savedPresetsChanged);
    m_presetStore.save(m_savedPresets);
}

} // namespace kelvra
