#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Uuid.h"

namespace kelvra {

// One of the application model's per-pane maps: the session or model of each pane, keyed by pane
// id, owned from the pane's registration until its release.
template <class T> class PaneModelMap final {
public:
    // Null when the pane has none.
    T* find(const Uuid& pane) const {
        const auto it = m_entries.find(pane);
        return it == m_entries.end() ? nullptr : it->second.get();
    }
    bool contains(const Uuid& pane) const { return m_entries.contains(pane); }
    std::size_t size() const { return m_entries.size(); }
    // Moves on with every insert and take, so that what was read from the map can be checked for
    // being current without reading it again.
    std::uint64_t revision() const { return m_revision; }
    // (pane id, owning pointer) pairs, in no particular order.
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    // Replaces what the pane had.
    T& insert(const Uuid& pane, std::unique_ptr<T> entry) {
        ++m_revision;
        return *(m_entries[pane] = std::move(entry));
    }
    std::unique_ptr<T> take(const Uuid& pane) {
        ++m_revision;
        const auto node = m_entries.extract(pane);
        return node.empty() ? nullptr : std::move(node.mapped());
    }

private:
    std::unordered_map<Uuid, std::unique_ptr<T>> m_entries;
    std::uint64_t m_revision = 0;
};

} // namespace kelvra
