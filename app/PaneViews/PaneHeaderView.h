#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "AgentAccounts/PaneAgentAccount.h"
#include "DesignSystem/SpringValue.h"
#include "PaneViews/PaneCardModel.h"
#include "PaneViews/PaneViewContext.h"
#include "Panes/PaneHeaderPlan.h"

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QLabel;

namespace kelvra {

class ButtonBody;
class PaneAccountChip;
class PaneCardModel;
class PaneDragGrip;
class PaneHeaderDrag;
class PaneHeaderIconButton;
class PaneHeaderTitle;
class PaneNewAgentButton;
class PaneStatusDot;

// Fades a widget of the header in and out with the hover animation; a widget that has faded out
// is hidden, so it takes no room and no clicks. Owned by the widget.
class PaneHeaderFade final : public QObject {
    Q_OBJECT
public:
    explicit PaneHeaderFade(QWidget* widget);
    // `animated` false: jumps there.
    void setShown(bool shown, bool animated = true);
    // Where it is heading.
    bool isShown() const { return m_shown; }
    bool isMoving() const { return m_opacity.isMoving(); }
    // How much of the widget shows now, 0 to 1.
    double opacity() const;

private:
    void settle();

    QWidget* m_widget;
    bool m_shown;
    SpringValue m_opacity;
    QPointer<QGraphicsOpacityEffect> m_effect;
};

// The field that renames a pane in its header: Return commits, Escape cancels, and nothing else
// (losing the focus included) ends the edit.
class PaneRenameField final : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void committed();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The strip across the top of a pane card: the agent's status group, the title (or its rename
// field), the chips other features mount, and the pane's controls. Which controls it places, and
// which compactly, follows the header plan for the card's width, recomputed on every refresh.
// Pointer presses on the strip and on everything in it are watched, never taken, so the pane can
// be dragged from anywhere on it while its buttons and the title's double-click keep working.
// Owned by the card, which calls refresh() whenever something it observes changes.
class PaneHeaderView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 34;

    PaneHeaderView(PaneCardModel& model, PaneDragController& dragController, StructuralAnimation animated,
                   QWidget* parent = nullptr);
    ~PaneHeaderView() override;

    void refresh();
    void startRename();

    bool isHovered() const { return m_hovered; }
    bool isRenaming() const { return m_renaming; }
    const PaneHeaderPlan& plan() const { return m_plan; }
    QString titleText() const;
    PaneRenameField* renameField() const { return m_renameField; }
    QWidget* titleView() const;
    QLabel* callsignLabel() const { return m_callsign; }
    // The status dot's colour; none while no dot is shown.
    std::optional<QColor> dotColor() const;
    PaneDragGrip* grip() const { return m_grip; }
    PaneHeaderIconButton* maximizeButton() const { return m_maximize; }
    PaneHeaderIconButton* closeButton() const { return m_close; }
    PaneHeaderIconButton* chatButton() const { return m_chat; }
    PaneNewAgentButton* newAgentButton() const { return m_newAgent; }
    PaneAccountChip* accountChip() const { return m_accountChip; }
    // The containers of the mounted views, by control; null for a control that has none.
    QWidget* mountSlot(PaneHeaderControl control) const;
    // Whether the control group and the chat button are shown, or on their way in.
    bool showsControlGroup() const;
    bool showsChat() const;
    // How much of a control shows now, 0 to 1: controls the plan lets in or drops, and the chat
    // button and control group, fade. The control group stands for close.
    double controlOpacity(PaneHeaderControl control) const;
    // Whether any of its fades is still under way.
    bool isFading() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void observePointer(QObject* watched, QEvent* event);
    void commitRename();
    void cancelRename();
    void placeGrip();
    // A container for a mounted view, in the row or in `parent`'s row.
    QWidget* makeSlot(QWidget* parent = nullptr);
    void fillSlot(QWidget* slot, QWidget* view);
    void refreshStatusGroup(const PaneStatusGroup& group);
    void refreshMounts(bool terminal);
    // The widget that shows a control; null for one the header does not draw itself.
    QWidget* controlWidget(PaneHeaderControl control) const;
    // Shows or hides a widget the plan governs, fading when the plan or the hover changed.
    void setPresent(QWidget* widget, bool present);

    PaneCardModel& m_model;
    std::unique_ptr<PaneHeaderDrag> m_drag;
    QHBoxLayout* m_row = nullptr;
    PaneStatusDot* m_dot = nullptr;
    QLabel* m_callsign = nullptr;
    QWidget* m_crewBadgeSlot = nullptr;
    std::optional<bool> m_crewBadgeDormant;
    QWidget* m_crewMailSlot = nullptr;
    QWidget* m_accountSlot = nullptr;
    PaneAccountChip* m_accountChip = nullptr;
    std::optional<PaneAgentAccount> m_chipAccount;
    PaneHeaderTitle* m_title = nullptr;
    PaneRenameField* m_renameField = nullptr;
    QWidget* m_cloudSlot = nullptr;
    QWidget* m_checkpointSlot = nullptr;
    QWidget* m_recycleSlot = nullptr;
    PaneHeaderIconButton* m_chat = nullptr;
    PaneHeaderFade* m_chatFade = nullptr;
    QWidget* m_controlGroup = nullptr;
    PaneHeaderFade* m_groupFade = nullptr;
    PaneHeaderIconButton* m_maximize = nullptr;
    PaneNewAgentButton* m_newAgent = nullptr;
    QWidget* m_optionsSlot = nullptr;
    PaneHeaderIconButton* m_close = nullptr;
    PaneDragGrip* m_grip = nullptr;
    PaneHeaderPlan m_plan;
    bool m_hovered = false;
    // The hover the last refresh drew; a change of it or of the plan animates.
    bool m_drawnHover = false;
    bool m_animateChanges = false;
    bool m_renaming = false;
    bool m_focused = false;
    bool m_isDark = true;
};

} // namespace kelvra
