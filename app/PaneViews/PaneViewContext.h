#pragma once

#include <QWidget>

#include <functional>

#include "Panes/PaneLeaf.h"

namespace kelvra {

class AppModel;
class PaneDragController;
class WorkspaceTab;

// Runs a change of the model so that the pane area animates what it does to the cards (a pane
// dropped elsewhere moves its card and its neighbours' with the structural spring).
using StructuralAnimation = std::function<void(const std::function<void()>&)>;

// What the pane card of a leaf is made from.
struct PaneCardRequest {
    WorkspaceTab& workspace;
    PaneLeaf leaf;
    // The width of the card's rectangle when it is made; the card follows its own width after that.
    double cardWidth = 0;
    PaneDragController& dragController;
    StructuralAnimation withStructuralAnimation;
};

// Makes the card widget of one leaf; the host owns what it returns.
using PaneCardFactory = std::function<QWidget*(const PaneCardRequest&)>;

// What every view of one pane tab's area is handed by the tree view: the model, the shown
// workspace, the area's drag controller and the card factory. Owned by the tree view; the
// controller is replaced (and every view below rebuilt) when another pane tab is shown.
struct PaneViewContext {
    AppModel& app;
    WorkspaceTab& tab;
    PaneDragController* dragController = nullptr;
    PaneCardFactory cardFactory;
    StructuralAnimation withStructuralAnimation;
};

} // namespace kelvra
