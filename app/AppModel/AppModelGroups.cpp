#include "AppModel/AppModel.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "Workspaces/AutoGroup.h"
#include "core/DataPaths.h"
#include "core/TextTrim.h"

namespace kelvra {

using WorkspaceGroupingLogic::Entries;

Entries AppModel::groupingEntries() const {
    Entries entries;
    entries.reserve(m_tabs.size());
    for (const auto& workspace : m_tabs)
        entries.push_back({workspace->id(), workspace->groupID()});
    return entries;
}

void AppModel::applyGrouping(const Entries& entries) {
    std::unordered_map<Uuid, std::shared_ptr<WorkspaceTab>> unplaced;
    for (const auto& workspace : m_tabs)
        unplaced.emplace(workspace->id(), workspace);
    const auto active = activeTab();

    std::vector<std::shared_ptr<WorkspaceTab>> ordered;
    ordered.reserve(m_tabs.size());
    for (const auto& entry : entries) {
        // Taking the workspace out keeps a repeated entry from listing it twice.
        auto found = unplaced.extract(entry.id);
        if (found.empty())
            continue;
        found.mapped()->setGroupID(entry.groupID);
        ordered.push_back(std::move(found.mapped()));
    }
    for (const auto& workspace : m_tabs) {
        if (unplaced.contains(workspace->id())) {
            workspace->setGroupID(std::nullopt);
            ordered.push_back(workspace);
        }
    }
    setTabs(std::move(ordered));
    pruneEmptyGroups();

    const auto kept = active ? std::find(m_tabs.begin(), m_tabs.end(), active) : m_tabs.end();
    const int index = kept != m_tabs.end() ? int(kept - m_tabs.begin())
                                           : std::min(m_activeTabIndex, std::max(int(m_tabs.size()) - 1, 0));
    if (index != m_activeTabIndex)
        setActiveTabIndex(index);
    persistSessionSoon();
}

void AppModel::pruneEmptyGroups() {
    std::unordered_set<Uuid> referenced;
    for (const auto& workspace : m_tabs) {
        if (workspace->groupID())
            referenced.insert(*workspace->groupID());
    }
    auto groups = m_groups;
    std::erase_if(groups, [&](const WorkspaceGroup& group) { return !referenced.contains(group.id); });
    if (groups.size() != m_groups.size())
        setGroups(std::move(groups));
}

std::string AppModel::nextGroupName() const {
    for (int n = 1;; ++n) {
        std::string name = "Group " + std::to_string(n);
        const bool taken = std::any_of(m_groups.begin(), m_groups.end(),
                                       [&](const WorkspaceGroup& group) { return group.name == name; });
        if (!taken)
            return name;
    }
}

std::optional<std::size_t> AppModel::groupIndex(const Uuid& group) const {
    const auto found = std::find_if(m_groups.begin(), m_groups.end(),
                                    [&](const WorkspaceGroup& candidate) { return candidate.id == group; });
    if (found == m_groups.end())
        return std::nullopt;
    return std::size_t(found - m_groups.begin());
}

void AppModel::editGroup(const Uuid& group, const std::function<void(WorkspaceGroup&)>& edit) {
    const auto index = groupIndex(group);
    if (!index)
        return;
    auto groups = m_groups;
    edit(groups[*index]);
    setGroups(std::move(groups));
    persistSessionSoon();
}

void AppModel::regroup(const Uuid& tab, const std::optional<Uuid>& group) {
    auto entries = groupingEntries();
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const WorkspaceGroupingLogic::Entry& candidate) { return candidate.id == tab; });
    if (entry == entries.end())
        return;
    entry->groupID = group;
    applyGrouping(WorkspaceGroupingLogic::normalized(entries));
}

void AppModel::createGroup(const Uuid& tab) {
    const auto workspace = std::find_if(m_tabs.begin(), m_tabs.end(),
                                        [&](const auto& candidate) { return candidate->id() == tab; });
    if (workspace == m_tabs.end() || (*workspace)->groupID())
        return;
    const Uuid id = Uuid::random();
    auto groups = m_groups;
    groups.push_back({id, nextGroupName(), std::nullopt, false, std::nullopt});
    setGroups(std::move(groups));
    regroup(tab, id);
}

void AppModel::assign(const Uuid& tab, const Uuid& group) {
    if (groupIndex(group))
        regroup(tab, group);
}

void AppModel::dropWorkspace(const Uuid& tab, const Uuid& group) {
    if (!groupIndex(group))
        return;
    if (const auto entries = WorkspaceGroupingLogic::drop(groupingEntries(), tab, group))
        applyGrouping(*entries);
}

void AppModel::moveWorkspaceGroupToEnd(const Uuid& group) {
    if (m_tabs.empty())
        return;
    if (const auto entries = WorkspaceGroupingLogic::moveGroup(groupingEntries(), group, m_tabs.back()->id(),
                                                               WorkspaceGroupingLogic::Placement::after))
        applyGrouping(*entries);
}

void AppModel::ungroup(const Uuid& group) {
    auto entries = groupingEntries();
    bool changed = false;
    for (auto& entry : entries) {
        if (entry.groupID == group) {
            entry.groupID.reset();
            changed = true;
        }
    }
    if (changed)
        applyGrouping(entries);
}

// Downwards, so the indexes still to be visited stay valid.
void AppModel::closeGroup(const Uuid& group) {
    for (int index = int(m_tabs.size()) - 1; index >= 0; --index) {
        if (index < int(m_tabs.size()) && m_tabs[std::size_t(index)]->groupID() == group)
            closeTab(index);
    }
}

void AppModel::renameGroup(const Uuid& group, const std::string& name) {
    const std::string_view trimmed = TextTrim::spacesAndTabs(name);
    if (!trimmed.empty())
        editGroup(group, [&](WorkspaceGroup& edited) { edited.name = std::string(trimmed); });
}

void AppModel::setGroupColor(const Uuid& group, std::optional<int> colorIndex) {
    editGroup(group, [&](WorkspaceGroup& edited) { edited.colorIndex = colorIndex; });
}

void AppModel::toggleGroupCollapsed(const Uuid& group) {
    editGroup(group, [](WorkspaceGroup& edited) { edited.isCollapsed = !edited.isCollapsed; });
}

// The project is the origin folder exactly as given: a trailing slash makes another project.
void AppModel::autoGroupIfNeeded(WorkspaceTab& tab) {
    if (tab.groupID() || !tab.originDirectory())
        return;
    const std::string& folder = *tab.originDirectory();
    const auto project = AutoGroup::resolve(folder, DataPaths::homeDirectory().string());
    if (!project)
        return;
    const auto existing = std::find_if(m_groups.begin(), m_groups.end(),
                                       [&](const WorkspaceGroup& group) { return group.autoProjectPath == folder; });
    Uuid id;
    if (existing != m_groups.end()) {
        id = existing->id;
    } else {
        std::vector<std::string> names;
        for (const WorkspaceGroup& group : m_groups)
            names.push_back(group.name);
        id = Uuid::random();
        auto groups = m_groups;
        groups.push_back({id, AutoGroup::uniqueName(project->projectName, names), project->colorIndex, false, folder});
        setGroups(std::move(groups));
    }
    regroup(tab.id(), id);
}

} // namespace kelvra
