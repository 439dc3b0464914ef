#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

#include "core/Uuid.h"

class QWidget;

namespace kelvra {

class AppModel;
class PaneArrivalGlow;

// Shows the model's arrival of one pane over that pane's card: while AppModel::paneArrivals holds
// an arrival for the pane, a PaneArrivalGlow in its colour stands over the card (as the card's
// sibling, so its halo may reach past the card), following the card's geometry. A new arrival,
// told apart by its id, replaces the glow with a fresh one that starts bright again. Made by the
// pane card, as its child.
class PaneArrivalGlowLayer final : public QObject {
    Q_OBJECT
public:
    PaneArrivalGlowLayer(AppModel& app, Uuid pane, QWidget* card);
    ~PaneArrivalGlowLayer() override;

    PaneArrivalGlow* glow() const { return m_glow; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void place();

    AppModel& m_app;
    Uuid m_pane;
    QWidget* m_card;
    QPointer<PaneArrivalGlow> m_glow;
    std::optional<Uuid> m_shownArrival;
};

} // namespace kelvra
