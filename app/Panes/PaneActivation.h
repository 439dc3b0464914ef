#pragma once

#include <QMetaType>
#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>

#include "Environment/InheritedValue.h"
#include "core/Uuid.h"

namespace kelvra {

// Which pane a view belongs to and how to focus that pane. The pane card hands one to everything
// it contains (see PaneActivationKey); views that take mouse events before the card sees them (the
// terminal grid's mouse layer, the raw key capture, selectable output text, a browser pane's web
// view) keep it so that the pane click router can focus the pane on a click. Views never run the
// action themselves.
struct PaneActivation final {
    std::optional<Uuid> paneID;
    // Identity of the object whose focus the action changes (the pane's workspace); never read
    // through, only compared.
    const void* scope = nullptr;
    // Runs on the main thread.
    std::function<void()> action = [] {};

    // No pane; the value of a view that is not inside a pane card (yet).
    static PaneActivation none() { return {}; }
    bool isNone() const { return !paneID.has_value(); }

    // Two activations made for the same pane of the same workspace are equal even when their
    // actions are different closures.
    bool operator==(const PaneActivation& other) const { return paneID == other.paneID && scope == other.scope; }
};

} // namespace kelvra

Q_DECLARE_METATYPE(kelvra::PaneActivation)

namespace kelvra {

// Carries a PaneActivation down a QObject tree, the way the pane card's environment reaches every
// view inside it; PaneActivation::none() where no view on the way up holds one.
inline constexpr InheritedKey<PaneActivation> PaneActivationKey{"_kelvra_paneActivation", &PaneActivation::none};

// Adopted by platform views inside a pane: the pane click router walks from the view under a
// click up to the first view with this interface and runs its activation (at the release for a
// plain left click, at once for other buttons and Ctrl-clicks).
class PaneActivating {
public:
    virtual ~PaneActivating() = default;
    virtual PaneActivation paneActivation() const = 0;
};

} // namespace kelvra
