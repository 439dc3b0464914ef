#include "Workspaces/WorkspaceGroupingLogic.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace kelvra::WorkspaceGroupingLogic {

namespace {

// The index of the first entry with the id.
std::optional<std::size_t> find(const Entries& entries, const Uuid& id) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id)
            return i;
    }
    return std::nullopt;
}

// The index of the last entry in the group.
std::optional<std::size_t> findLastMember(const Entries& entries, const Uuid& groupID) {
    for (std::size_t i = entries.size(); i-- > 0;) {
        if (entries[i].groupID == groupID)
            return i;
    }
    return std::nullopt;
}

// The list with every entry of the id removed.
Entries without(const Entries& entries, const Uuid& id) {
    Entries rest;
    rest.reserve(entries.size());
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(rest),
                 [&id](const Entry& entry) { return entry.id != id; });
    return rest;
}

Entries flatten(const std::vector<Unit>& units) {
    Entries entries;
    for (const Unit& unit : units)
        entries.insert(entries.end(), unit.begin(), unit.end());
    return entries;
}

// The unit of the group: the first whose first entry carries the group id.
std::optional<std::size_t> findGroupUnit(const std::vector<Unit>& units, const Uuid& groupID) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i].front().groupID == groupID)
            return i;
    }
    return std::nullopt;
}

// `index` moved by `delta` places, or none when that leaves the `count` places.
std::optional<std::size_t> stepped(std::size_t index, int delta, std::size_t count) {
    const std::int64_t target = std::int64_t(index) + delta;
    if (target < 0 || std::uint64_t(target) >= count)
        return std::nullopt;
    return std::size_t(target);
}

std::optional<Entries> unlessUnchanged(Entries result, const Entries& normalizedInput) {
    if (result == normalizedInput)
        return std::nullopt;
    return result;
}

} // namespace

Entries normalized(const Entries& entries) {
    // Each group's entries in input order, so a group's block is gathered in one pass over them
    // instead of a walk over the whole input per group.
    std::unordered_map<Uuid, std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].groupID)
            members[*entries[i].groupID].push_back(i);
    }
    Entries result;
    result.reserve(entries.size());
    std::unordered_set<Uuid> emitted(entries.size());
    const auto keep = [&](const Entry& entry) {
        if (emitted.insert(entry.id).second)
            result.push_back(entry);
    };
    for (const Entry& entry : entries) {
        if (emitted.contains(entry.id))
            continue;
        if (!entry.groupID) {
            keep(entry);
            continue;
        }
        for (std::size_t member : members[*entry.groupID])
            keep(entries[member]);
    }
    return result;
}

std::vector<Unit> displayUnits(const Entries& entries) {
    std::vector<Unit> units;
    std::unordered_map<Uuid, std::size_t> unitOfGroup;
    for (const Entry& entry : entries) {
        if (!entry.groupID) {
            units.push_back({entry});
            continue;
        }
        const auto [it, isNew] = unitOfGroup.try_emplace(*entry.groupID, units.size());
        if (isNew)
            units.emplace_back();
        units[it->second].push_back(entry);
    }
    return units;
}

std::optional<Entries> insert(const Entries& entries, const Uuid& draggedID, const Uuid& targetID,
                              Placement placement) {
    if (draggedID == targetID)
        return std::nullopt;
    const auto target = find(entries, targetID);
    if (!target || !find(entries, draggedID))
        return std::nullopt;
    Entries rest = without(entries, draggedID);
    std::size_t at = *find(rest, targetID);
    if (placement == Placement::after)
        ++at;
    rest.insert(rest.begin() + std::ptrdiff_t(at), Entry{draggedID, entries[*target].groupID});
    return unlessUnchanged(normalized(rest), normalized(entries));
}

std::optional<Entries> moveGroup(const Entries& entries, const Uuid& groupID, const Uuid& besideUnitOf,
                                 Placement placement) {
    const Entries input = normalized(entries);
    std::vector<Unit> units = displayUnits(input);
    const auto moved = findGroupUnit(units, groupID);
    if (!moved)
        return std::nullopt;
    Unit block = std::move(units[*moved]);
    units.erase(units.begin() + std::ptrdiff_t(*moved));
    const auto target = std::find_if(units.begin(), units.end(), [&besideUnitOf](const Unit& unit) {
        return std::any_of(unit.begin(), unit.end(),
                           [&besideUnitOf](const Entry& entry) { return entry.id == besideUnitOf; });
    });
    if (target == units.end())
        return std::nullopt;
    units.insert(placement == Placement::before ? target : target + 1, std::move(block));
    return unlessUnchanged(flatten(units), input);
}

std::optional<Entries> moveGroup(const Entries& entries, const Uuid& groupID, int delta) {
    if (delta == 0)
        return std::nullopt;
    std::vector<Unit> units = displayUnits(normalized(entries));
    const auto index = findGroupUnit(units, groupID);
    if (!index)
        return std::nullopt;
    const auto target = stepped(*index, delta, units.size());
    if (!target)
        return std::nullopt;
    std::swap(units[*index], units[*target]);
    return flatten(units);
}

std::optional<Entries> drop(const Entries& entries, const Uuid& draggedID, const Uuid& ontoGroupID) {
    const auto dragged = find(entries, draggedID);
    if (!dragged)
        return std::nullopt;
    if (entries[*dragged].groupID == ontoGroupID && findLastMember(entries, ontoGroupID) == dragged)
        return std::nullopt; // already the group's last member
    Entries rest = without(entries, draggedID);
    const auto last = findLastMember(rest, ontoGroupID);
    if (!last)
        return std::nullopt; // a group whose only member is the dragged workspace, or none at all
    rest.insert(rest.begin() + std::ptrdiff_t(*last + 1), Entry{draggedID, ontoGroupID});
    return normalized(rest);
}

std::optional<Entries> moveToEndUngrouped(const Entries& entries, const Uuid& tabID) {
    const auto found = find(entries, tabID);
    if (!found)
        return std::nullopt;
    if (!entries[*found].groupID && *found + 1 == entries.size())
        return std::nullopt;
    Entries rest = without(entries, tabID);
    rest.push_back(Entry{tabID, std::nullopt});
    return normalized(rest);
}

std::optional<Entries> removeFromGroup(const Entries& entries, const Uuid& tabID) {
    const auto found = find(entries, tabID);
    if (!found || !entries[*found].groupID)
        return std::nullopt;
    Entries rest = without(entries, tabID);
    const auto last = findLastMember(rest, *entries[*found].groupID);
    const std::size_t at = last ? *last + 1 : rest.size();
    rest.insert(rest.begin() + std::ptrdiff_t(at), Entry{tabID, std::nullopt});
    return normalized(rest);
}

std::optional<Entries> move(const Entries& entries, const Uuid& tabID, int delta) {
    if (delta == 0 || entries.empty())
        return std::nullopt;
    const auto found = find(entries, tabID);
    if (!found)
        return std::nullopt;
    const std::optional<Uuid> groupID = entries[*found].groupID;
    Entries list = normalized(entries);

    if (!groupID) {
        std::vector<Unit> units = displayUnits(list);
        const auto own = std::find_if(units.begin(), units.end(), [&tabID](const Unit& unit) {
            return unit.size() == 1 && unit.front().id == tabID && !unit.front().groupID;
        });
        if (own == units.end())
            return std::nullopt; // a repeated id whose grouped copy the normalized list kept
        const auto target = stepped(std::size_t(own - units.begin()), delta, units.size());
        if (!target)
            return std::nullopt;
        std::swap(*own, units[*target]);
        return flatten(units);
    }

    std::vector<std::size_t> members; // positions in the normalized list, where they stand together
    std::optional<std::size_t> position;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].groupID != groupID)
            continue;
        if (list[i].id == tabID)
            position = members.size();
        members.push_back(i);
    }
    if (!position)
        return std::nullopt; // a repeated id whose copy in another group the normalized list kept
    const auto target = stepped(*position, delta, members.size());
    if (!target)
        return std::nullopt;
    std::swap(list[members[*position]], list[members[*target]]);
    return list;
}

} // namespace kelvra::WorkspaceGroupingLogic
