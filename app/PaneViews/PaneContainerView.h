#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "DesignSystem/CardSurface.h"
#include "DesignSystem/SpringValue.h"
#include "PaneViews/PaneCardChrome.h"
#include "PaneViews/PaneCardModel.h"
#include "PaneViews/PaneViewContext.h"

class QLabel;

namespace kelvra {

class PaneCardFrame;
class PaneHeaderView;

// The card around one leaf of a pane tree: the header strip over the content of the pane's kind,
// with the card's state laid over both (dimming of unfocused and dragged panes, the rim, the
// focus ring in the workspace's colour). A click anywhere in the card focuses its pane; the
// card's children keep their clicks, since presses are only watched. Made by the pane card host
// through factory(); reads the model on every refresh, which each change it observes triggers.
// Going away, it ends a drag of its own pane and closes the pane's open agent menu.
class PaneContainerView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 12;

    PaneContainerView(AppModel& app, const PaneCardRequest& request,
                      std::shared_ptr<const PaneCardMounts> mounts, QWidget* parent = nullptr);
    ~PaneContainerView() override;

    // Cards of this kind, sharing the mounts.
    static PaneCardFactory factory(AppModel& app, std::shared_ptr<const PaneCardMounts> mounts);

    const PaneCardModel& model() const { return m_model; }
    PaneHeaderView* header() const { return m_header; }
    // What the content area holds now: the kind's view, its notice or a placeholder.
    QWidget* contentView() const { return m_contentView; }
    const PaneContentChoice& contentChoice() const { return m_choice; }
    PaneCardFrame* frame() const { return m_frame; }

    // Reads the model again: header, content and layers.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void observeTap(QEvent* event);
    void refreshContent();
    void layoutParts();

    std::shared_ptr<const PaneCardMounts> m_mounts;
    std::vector<QMetaObject::Connection> m_mountConnections;
    PaneCardModel m_model;
    PaneHeaderView* m_header = nullptr;
    QWidget* m_contentArea = nullptr;
    QPointer<QWidget> m_contentView;
    std::function<void(bool)> m_setContentFocused;
    std::optional<bool> m_contentFocused;
    PaneContentChoice m_choice;
    bool m_hasChoice = false;
    PaneCardFrame* m_frame = nullptr;
    std::optional<QPointF> m_tapStart;
    QColor m_faceColor;
    CardSurface m_face;
};

// What the card lays over itself, and the ring's shadow under it. Over the card (as its child,
// never taking the pointer): corner covers that round the content off, the two dimming layers,
// the rim and the focus ring. The ring's shadow reaches past the card into the host's margin, so
// it is drawn by a sibling behind the card. Layers fade with the hover animation.
class PaneCardFrame final : public QWidget {
    Q_OBJECT
public:
    PaneCardFrame(const PaneCardModel& model, QWidget* card);
    ~PaneCardFrame() override;

    // Reads the model and moves each layer toward its new opacity.
    void refresh();
    void finishAnimations();
    double inactiveDimming() const { return m_inactive.value(); }
    double dragDimming() const { return m_dragged.value(); }
    double ringOpacity() const { return m_ring.value(); }
    QWidget* shadow() const { return m_shadow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeShadow();

    const PaneCardModel& m_model;
    QWidget* m_card;
    QPointer<QWidget> m_shadow;
    SpringValue m_inactive;
    SpringValue m_dragged;
    SpringValue m_ring;
    // The colours the layers are drawn in, as the last refresh read them: only a change of them
    // (or a moving layer) repaints, not every refresh of the card.
    Color m_background;
    LinearGradientSpec m_rim;
    Color m_ringColor;
    PaneCardChrome m_chrome;
};

} // namespace kelvra
