#pragma once

#include <QObject>

#include <optional>
#include <string>
#include <vector>

#include "Panes/PaneNode.h"
#include "core/Uuid.h"

namespace kelvra {

// One workspace of the main window: its pane tabs, each holding a split tree of panes, and what
// the sidebar shows of it. The application model keeps the workspaces in order and shares each
// one with the views (by shared pointer; two workspaces are the same only when they are the same
// object). Published fields announce with willChange() before the new value is visible, then
// with their own signal; the silent fields (origin directory, isolation, crew exemption) announce
// nothing. Main thread only.
class WorkspaceTab final : public QObject {
    Q_OBJECT

public:
    // One pane tab of the strip: a value, so changing one means replacing it in paneTabs().
    struct PaneTab {
        Uuid id;
        std::optional<std::string> customTitle;
        PaneNode paneTree;
        Uuid focusedPaneID;
        std::optional<Uuid> maximizedPaneID;

        // A pane tab made for one new pane: a tree of that leaf, focused on it.
        static PaneTab forLeaf(const PaneLeaf& leaf);
    };

    struct Fields {
        Uuid id;
        std::optional<std::string> customTitle;
        std::optional<int> colorIndex;
        std::optional<int> borderColorIndex;
        std::optional<Uuid> groupID;
        std::optional<std::string> originDirectory;
        std::optional<std::string> isolationContainer;
        std::optional<std::string> isolationProfile;
        std::vector<PaneTab> paneTabs;
    };

    // crewExempt starts false and activePaneTabIndex at 0; creators that need otherwise set them.
    explicit WorkspaceTab(Fields fields);

    const Uuid& id() const { return m_id; }

    // Published.
    const std::optional<std::string>& customTitle() const { return m_customTitle; }
    void setCustomTitle(std::optional<std::string> title);
    const std::optional<int>& colorIndex() const { return m_colorIndex; }
    void setColorIndex(std::optional<int> index);
    const std::optional<int>& borderColorIndex() const { return m_borderColorIndex; }
    void setBorderColorIndex(std::optional<int> index);
    const std::optional<Uuid>& groupID() const { return m_groupID; }
    void setGroupID(std::optional<Uuid> group);
    const std::vector<PaneTab>& paneTabs() const { return m_paneTabs; }
    void setPaneTabs(std::vector<PaneTab> tabs);
    // Both at once, then both signals: a reorder that keeps its selection never shows another
    // pane tab selected in between (its views would be dropped and made again).
    void setPaneTabs(std::vector<PaneTab> tabs, int activeIndex);
    // Never clamped when written; the queries clamp on every read.
    int activePaneTabIndex() const { return m_activePaneTabIndex; }
    void setActivePaneTabIndex(int index);

    // Silent.
    const std::optional<std::string>& originDirectory() const { return m_originDirectory; }
    void setOriginDirectory(std::optional<std::string> directory) { m_originDirectory = std::move(directory); }
    const std::optional<std::string>& isolationContainer() const { return m_isolationContainer; }
    void setIsolationContainer(std::optional<std::string> name) { m_isolationContainer = std::move(name); }
    const std::optional<std::string>& isolationProfile() const { return m_isolationProfile; }
    void setIsolationProfile(std::optional<std::string> name) { m_isolationProfile = std::move(name); }
    bool crewExempt() const { return m_crewExempt; }
    void setCrewExempt(bool exempt) { m_crewExempt = exempt; }

    // The pane tab shown: the one at the clamped index; none when there is no pane tab.
    std::optional<PaneTab> activePaneTab() const;
    // The shown pane tab's tree. Without pane tabs: a lone terminal leaf with a new id on every
    // read; writing is then ignored.
    PaneNode paneTree() const;
    void setPaneTree(PaneNode tree);
    // The shown pane tab's focused pane. Without pane tabs: a new random id, matching no pane;
    // writing is then ignored.
    Uuid focusedPaneID() const;
    void setFocusedPaneID(const Uuid& pane);

    int totalPaneCount() const;
    // Pane tabs in strip order, each tree depth first.
    std::vector<Uuid> allLeafIDs() const;
    std::vector<PaneLeaf> allLeaves() const;
    std::optional<PaneLeaf> leaf(const Uuid& pane) const;
    std::optional<int> paneTabIndex(const Uuid& pane) const;

signals:
    // Before any published field changes; the old value is still visible.
    void willChange();
    void customTitleChanged();
    void colorIndexChanged();
    void borderColorIndexChanged();
    void groupIDChanged();
    void paneTabsChanged();
    void activePaneTabIndexChanged();

private:
    int safePaneTabIndex() const;
    // The pane tab at the clamped index, or null without pane tabs.
    PaneTab* shownPaneTab();
    template <class T> std::vector<T> acrossPaneTabs(std::vector<T> (PaneNode::*query)() const) const;

    const Uuid m_id;
    std::optional<std::string> m_customTitle;
    std::optional<int> m_colorIndex;
    std::optional<int> m_borderColorIndex;
    std::optional<Uuid> m_groupID;
    std::optional<std::string> m_originDirectory;
    std::optional<std::string> m_isolationContainer;
    std::optional<std::string> m_isolationProfile;
    bool m_crewExempt = false;
    std::vector<PaneTab> m_paneTabs;
    int m_activePaneTabIndex = 0;
};

} // namespace kelvra
