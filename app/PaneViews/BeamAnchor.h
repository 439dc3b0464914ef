#pragma once

#include <QRect>

#include <compare>
#include <map>
#include <optional>

#include "core/Uuid.h"

class QWidget;

namespace kelvra {

// An end point of an assignment beam: a pane (by its leaf id), the copilot bar or the copilot chat
// panel. Views mark themselves with publishBeamAnchor(); the beam overlay collects the marked
// bounds of everything under the window with collectBeamAnchors().
class BeamAnchor final {
public:
    enum class Kind { pane, assistantBar, chatPanel };

    static BeamAnchor pane(const Uuid& id) { return BeamAnchor(Kind::pane, id); }
    static BeamAnchor assistantBar() { return BeamAnchor(Kind::assistantBar, std::nullopt); }
    static BeamAnchor chatPanel() { return BeamAnchor(Kind::chatPanel, std::nullopt); }

    Kind kind() const { return m_kind; }
    const std::optional<Uuid>& paneId() const { return m_paneId; }

    auto operator<=>(const BeamAnchor&) const = default;

private:
    BeamAnchor(Kind kind, std::optional<Uuid> paneId) : m_kind(kind), m_paneId(std::move(paneId)) {}

    Kind m_kind;
    std::optional<Uuid> m_paneId;
};

// Marks the view's bounds as the anchor; it changes nothing else about the view. A view holds at
// most one anchor; marking it again replaces the anchor.
void publishBeamAnchor(QWidget* view, const BeamAnchor& anchor);

// The bounds of every shown view under `root` (root included) that carries an anchor, in root's
// coordinates. Views are visited in tree order, so when two carry the same anchor the later wins.
std::map<BeamAnchor, QRect> collectBeamAnchors(const QWidget* root);

} // namespace kelvra
