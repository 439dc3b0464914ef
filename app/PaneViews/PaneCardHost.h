#pragma once

#include <QWidget>

#include "PaneViews/PaneViewContext.h"
#include "Panes/PaneLeaf.h"

namespace kelvra {

// Hosts the card of one leaf in the rectangle its parent gives it: the card is that rectangle
// inset by 6 points on every side and publishes its bounds as the leaf's beam anchor. The host
// holds nothing but the leaf; the pane's own state lives in the application model, so a host made
// again for the same leaf shows the same pane. Installs the pane click router when shown.
class PaneCardHost final : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardInset = 6;

    PaneCardHost(const PaneViewContext& context, PaneLeaf leaf, QWidget* parent = nullptr);

    const PaneLeaf& leaf() const { return m_leaf; }
    // A leaf of another id or kind gets a new card.
    void setLeaf(const PaneLeaf& leaf);
    QWidget* card() const { return m_card; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void makeCard();

    const PaneViewContext& m_context;
    PaneLeaf m_leaf;
    QWidget* m_card = nullptr;
};

} // namespace kelvra
