#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "Crew/CrewMember.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kelvra {

class AppModel;
class CrewMailRow;
class CrewPopoverHeader;

// The held-mail popover of a crew member's pane: the waiting messages with sender and time, why
// they wait, and the actions on them (discard one or all, hand held mail over, type it in now
// although the person is writing). Reads the crew model on every render and renders again when
// the mail changes; keeps nothing of its own. Created by CrewMailButton when its popover opens.
class CrewMailView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 400;
    static constexpr int listMaximumHeight = 300;

    CrewMailView(AppModel& app, CrewMember member, std::function<void()> onDismiss, QWidget* parent = nullptr);
    ~CrewMailView() override;

    CrewPopoverHeader* header() const { return m_header; }
    const std::vector<CrewMailRow*>& rows() const { return m_rows; }
    // Null when absent from the current render.
    QLabel* emptyLabel() const { return m_empty; }
    QLabel* explanationLabel() const { return m_explanation; }
    QAbstractButton* discardButton() const { return m_discardAll; }
    QAbstractButton* handOverButton() const { return m_handOver; }
    QAbstractButton* typeInNowButton() const { return m_typeInNow; }
    QScrollArea* list() const { return m_scroll; }

    void renderNow();

    QSize sizeHint() const override;

private:
    void scheduleRender();
    void clearBody();
    void discardAll();
    void handOver();
    void typeInNow();

    AppModel& m_app;
    CrewMember m_member;
    std::function<void()> m_onDismiss;
    CrewPopoverHeader* m_header = nullptr;
    QVBoxLayout* m_body = nullptr;
    std::vector<QWidget*> m_bodyWidgets;
    std::vector<CrewMailRow*> m_rows;
    QLabel* m_empty = nullptr;
    QLabel* m_explanation = nullptr;
    QAbstractButton* m_discardAll = nullptr;
    QAbstractButton* m_handOver = nullptr;
    QAbstractButton* m_typeInNow = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_firstRule = nullptr;
    bool m_renderPending = false;
};

} // namespace kelvra
