#pragma once

#include <QAbstractButton>
#include <QPointer>

#include "Crew/CrewMember.h"
#include "CrewViews/CrewPopover.h"

namespace kelvra {

class AppModel;
class CrewRosterView;

// The crew badge of a pane header: the member's role glyph on a small tile (a crown for the
// orchestrator, a branch for a worker with its own worktree, two people for one sharing the
// checkout), at half opacity while no agent runs in the pane. A click toggles the roster of the
// pane's workspace in a popover below it. The header creates it for a pane that holds a crew
// seat and hands it the member again whenever the seat changes.
class CrewBadgeButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double tileWidth = 20;
    static constexpr double tileHeight = 18;

    CrewBadgeButton(AppModel& app, CrewMember member, bool isDormant, QWidget* parent = nullptr);
    ~CrewBadgeButton() override;

    void setMember(CrewMember member, bool isDormant);
    const CrewMember& member() const { return m_member; }
    bool isDormant() const { return m_isDormant; }

    // "<name> is this workspace's orchestrator — click for the crew" and its variants.
    static QString helpText(const CrewMember& member, bool isDormant);

    bool isRosterOpen() const { return m_popover != nullptr; }
    void setRosterOpen(bool open);
    CrewPopover* popover() const { return m_popover; }
    // The roster in the open popover; null when closed or when the pane has no workspace.
    CrewRosterView* roster() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& m_app;
    CrewMember m_member;
    bool m_isDormant;
    QPointer<CrewPopover> m_popover;
};

} // namespace kelvra
