#include "AppModel/AppModel.h"

#include <nlohmann/json.hpp>

#include "core/StoreJson.h"

namespace kelvra {

void AppModel::persistSessionSoon() {
    m_persistWork.start(layoutSaveDelay, [this] { persistSession(); });
}

// A burst of changes inside one workspace (a divider drag, focus moving about) asks for one save,
// a second after its last change. The watch lasts as long as the workspace or the model.
void AppModel::observeTab(WorkspaceTab& workspace) {
    auto settled = std::make_shared<ScheduledTask>(m_scheduler);
    connect(&workspace, &WorkspaceTab::willChange, this, [this, settled, changed = &workspace] {
        settled->start(workspaceChangeDebounce, [this, changed] {
            persistSessionSoon();
            if (activeTab().get() == changed)
                refreshSimulatorAvailability();
        });
    });
}

// The layout may lag the last change by up to 1.5 s; quitting within that time must not lose it.
void AppModel::flushPendingLayoutSave() {
    if (m_persistWork.isPending()) {
        m_persistWork.cancel();
        persistSession();
    }
    waitForLayoutWrites();
}

// The disk's flush takes longer than the rest of a save: the main thread only snapshots and
// encodes, and the writer keeps saves in order.
void AppModel::persistSession() {
    if (m_tabs.empty())
        return;
    try {
        m_layoutWriter.write(SessionSnapshot::filePath(), encodeStoreJson(sessionSnapshot().toJson()));
    } catch (const std::exception&) {
        // Saving is silent: the previous file stays, and the next change tries again.
    }
}

void AppModel::waitForLayoutWrites() { m_layoutWriter.waitUntilWritten(); }

SessionSnapshot AppModel::sessionSnapshot() const {
    SessionSnapshot snapshot;
    snapshot.activeTabIndex = m_activeTabIndex;
    const auto pane = [this](const PaneLeaf& leaf) { return paneSnapshot(leaf); };
    for (const auto& workspace : m_tabs) {
        SessionSnapshot::TabSnapshot tab;
        tab.customTitle = workspace->customTitle();
        tab.colorIndex = workspace->colorIndex();
        tab.borderColorIndex = workspace->borderColorIndex();
        tab.groupID = workspace->groupID();
        tab.originDirectory = workspace->originDirectory();
        tab.isolationContainer = workspace->isolationContainer();
        tab.isolationProfile = workspace->isolationProfile();
        for (const WorkspaceTab::PaneTab& paneTab : workspace->paneTabs())
            tab.paneTabs.push_back({paneTab.customTitle, NodeSnapshot::of(paneTab.paneTree, pane)});
        tab.activePaneTab = workspace->activePaneTabIndex();
        tab.crewExempt = workspace->crewExempt();
        snapshot.tabs.push_back(std::move(tab));
    }
    snapshot.groups = m_groups;
    return snapshot;
}

// What a pane needs to come back, from the session or model registered for it. The
// pull-request and account-pin fields join with their models.
PaneSnapshot AppModel::paneSnapshot(const PaneLeaf& leaf) const {
    const TerminalSession* session = m_terminalSessions.find(leaf.id);
    PaneSnapshot record = PaneSnapshot::of(leaf);
    record.kind = paneKindLayoutName(leaf.kind, session && session->isNativeTerminal());
    if (session)
        record.fields["workingDirectory"] = session->workingDirectory();
    else if (const GitReviewModel* review = m_gitReviewModels.find(leaf.id))
        record.fields["workingDirectory"] = review->repoPath();
    else if (const BrowserPaneModel* browser = m_browserModels.find(leaf.id); browser && browser->addressToRestore())
        record.fields["url"] = *browser->addressToRestore();
    if (const FileViewerModel* viewer = m_fileViewerModels.find(leaf.id)) {
        Json paths = Json::array();
        for (const auto& document : viewer->documents())
            paths.push_back(document->path());
        record.fields["filePaths"] = std::move(paths);
        if (const FileDocument* selected = viewer->selectedDocument(); selected && !session)
            record.fields["workingDirectory"] = selected->path();
    }
    return record;
}

} // namespace kelvra
