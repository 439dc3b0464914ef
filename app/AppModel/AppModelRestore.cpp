#include "AppModel/AppModel.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "AgentAccounts/AgentAccountSelection.h"
#include "Isolation/IsolatedWorkspace.h"
#include "core/StoreFile.h"

namespace kelvra {

namespace {

// The container a workspace's terminals run in, when its stored name is one of ours and its
// origin folder still exists; otherwise the workspace comes back on the host.
std::optional<IsolationSpec> restoredIsolation(const SessionSnapshot::TabSnapshot& tab) {
    if (!tab.isolationContainer || !IsolatedWorkspace::isValidContainerName(*tab.isolationContainer))
        return std::nullopt;
    const auto hostFolder =
        IsolatedWorkspace::validatedHostFolder(tab.originDirectory.value_or(std::string()));
    if (!hostFolder)
        return std::nullopt;
    return IsolationSpec{*tab.isolationContainer,
                         tab.isolationProfile.value_or(std::string(IsolatedWorkspace::defaultProfile)),
                         *hostFolder};
}

std::optional<std::string> storedString(const Json& fields, const char* key) {
    const auto it = fields.find(key);
    if (it == fields.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::map<std::string, std::string> storedPins(const Json& fields) {
    std::map<std::string, std::string> pins;
    const auto it = fields.find("accountPins");
    if (it == fields.end() || !it->is_object())
        return pins;
    for (const auto& [kind, value] : it->items()) {
        if (value.is_string())
            pins.emplace(kind, value.get<std::string>());
    }
    return pins;
}

// A file viewer's open files; a layout without the list reopens its selected file alone. The
// layout reader already refused lists holding anything but strings.
std::vector<std::string> storedFilePaths(const Json& fields, const std::optional<std::string>& selected) {
    const auto it = fields.find("filePaths");
    if (it == fields.end() || !it->is_array())
        return selected ? std::vector{*selected} : std::vector<std::string>{};
    return it->get<std::vector<std::string>>();
}

int clampedIndex(std::int64_t stored, std::size_t count) {
    return int(std::clamp<std::int64_t>(stored, 0, std::int64_t(count) - 1));
}

} // namespace

// A file that exists but cannot be used is set aside before anything can save over it, so the
// only copy of the last layout survives a reader that refuses it.
bool AppModel::restoreSession() {
    const auto loaded = StoreFile::load<SessionSnapshot>(
        SessionSnapshot::filePath(), SessionSnapshot::maxFileBytes,
        [](const std::string& bytes) { return SessionSnapshot::fromJson(StoreFile::parse(bytes)); });
    m_layoutSetAside = loaded.status == StoreFile::LoadStatus::setAside;
    if (!loaded.value || loaded.value->tabs.empty())
        return false;
    const SessionSnapshot& snapshot = *loaded.value;

    PaneTreeRestorer restorer;
    for (const SessionSnapshot::TabSnapshot& stored : snapshot.tabs) {
        const std::optional<IsolationSpec> isolation = restoredIsolation(stored);
        WorkspaceTab::Fields fields;
        fields.id = Uuid::random();
        for (const SessionSnapshot::PaneTabSnapshot& storedPaneTab : stored.paneTabs) {
            auto tree =
                restorer.restore(storedPaneTab.root, [&](const PaneLeaf& leaf, const PaneSnapshot& record) {
                    restorePane(leaf, record, isolation);
                });
            if (!tree)
                continue;
            const Uuid focus = tree->leafIds().front();
            fields.paneTabs.push_back(
                {Uuid::random(), storedPaneTab.customTitle, std::move(*tree), focus, std::nullopt});
        }
        if (fields.paneTabs.empty())
            continue;
        fields.customTitle = stored.customTitle;
        fields.colorIndex = stored.colorIndex;
        fields.borderColorIndex = stored.borderColorIndex;
        fields.groupID = stored.groupID;
        fields.originDirectory = stored.originDirectory;
        if (isolation) {
            fields.isolationContainer = isolation->containerName;
            fields.isolationProfile = isolation->profile;
        }
        const std::size_t paneTabCount = fields.paneTabs.size();
        auto workspace = std::make_shared<WorkspaceTab>(std::move(fields));
        workspace->setActivePaneTabIndex(clampedIndex(stored.activePaneTab, paneTabCount));
        workspace->setCrewExempt(stored.crewExempt);
        auto tabs = m_tabs;
        tabs.push_back(workspace);
        setTabs(std::move(tabs));
        observeTab(*workspace);
    }
    if (m_tabs.empty())
        return false;

    setActiveTabIndex(clampedIndex(snapshot.activeTabIndex, m_tabs.size()));
    restoreGroups(snapshot.groups);
    backFillOrigins();
    return true;
}

// Live parts of panes whose models do not exist yet (pull request) join with them; until then
// such a pane comes back as its leaf alone.
void AppModel::restorePane(const PaneLeaf& leaf, const PaneSnapshot& record,
                           const std::optional<IsolationSpec>& isolation) {
    const std::optional<std::string> directory = storedString(record.fields, "workingDirectory");
    if (leaf.kind == PaneKind::terminal)
        registerTerminal(leaf.id, isolation ? std::optional(isolation->hostFolder) : directory, std::nullopt,
                         record.kind == nativeTerminalLayoutName, isolation,
                         AgentAccountSelection::pins(storedPins(record.fields)));
    else if (leaf.kind == PaneKind::gitReview && directory)
        m_gitReviewModels.insert(leaf.id, std::make_unique<GitReviewModel>(*directory));
    else if (leaf.kind == PaneKind::browser)
        registerBrowser(leaf.id, storedString(record.fields, "url"));
    else if (leaf.kind == PaneKind::fileViewer)
        m_fileViewerModels.insert(leaf.id, std::make_unique<FileViewerModel>(storedFilePaths(record.fields, directory),
                                                                              directory));
}

void AppModel::restoreGroups(const std::vector<WorkspaceGroup>& groups) {
    setGroups(groups);
    for (const auto& workspace : m_tabs) {
        if (workspace->groupID() && !group(*workspace->groupID()))
            workspace->setGroupID(std::nullopt);
    }
    applyGrouping(groupingEntries());
}

// Layouts from before origins were stored take the folder of their first terminal, and with it
// their automatic project group.
void AppModel::backFillOrigins() {
    std::vector<std::shared_ptr<WorkspaceTab>> filled;
    for (const auto& workspace : m_tabs) {
        if (workspace->originDirectory())
            continue;
        for (const Uuid& pane : workspace->allLeafIDs()) {
            if (const TerminalSession* session = m_terminalSessions.find(pane)) {
                workspace->setOriginDirectory(session->workingDirectory());
                break;
            }
        }
        filled.push_back(workspace);
    }
    for (const auto& workspace : filled)
        autoGroupIfNeeded(*workspace);
}

} // namespace kelvra
