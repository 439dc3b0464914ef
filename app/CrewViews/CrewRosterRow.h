#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "Crew/CrewMember.h"
#include "DesignSystem/SpringValue.h"

namespace kelvra {

class CrewRosterView;

// One member's row of the roster: role tile, name line, place line, task, presence pill, and the
// "Make orchestrator" button that fades in on a hovered worker's row. Drawn from the roster's
// look of the member; created by the roster on every render.
class CrewRosterRow final : public QWidget {
    Q_OBJECT

public:
    CrewRosterRow(CrewRosterView& roster, CrewMember member, QWidget* parent = nullptr);
    ~CrewRosterRow() override;

    const CrewMember& member() const { return m_member; }
    bool isHighlighted() const;
    // Null on the orchestrator's row; shown only while a worker's row is hovered.
    QAbstractButton* makeOrchestratorButton() const { return m_makeOrchestrator; }
    void finishAnimations();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followHover();
    void placeButton();
    double pillWidth() const;

    CrewRosterView& m_roster;
    CrewMember m_member;
    QAbstractButton* m_makeOrchestrator = nullptr;
    SpringValue m_highlight;
    SpringValue m_buttonOpacity;
    bool m_pressed = false;
};

} // namespace kelvra
