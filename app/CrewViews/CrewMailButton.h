#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <optional>

#include "Crew/CrewMailWait.h"
#include "Crew/CrewMember.h"
#include "CrewViews/CrewPopover.h"

namespace kelvra {

class AppModel;
class CrewMailView;

// The mail button of a crew member's pane header: an envelope and the number of messages that
// wait for the pane, yellow while one is held for the person and in the accent colour otherwise.
// A click toggles the held-mail popover below it, and so does a reveal request for its pane. The
// header creates it while mail waits for the pane's member and removes it when none is left.
class CrewMailButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double buttonHeight = 18;

    CrewMailButton(AppModel& app, CrewMember member, QWidget* parent = nullptr);
    ~CrewMailButton() override;

    const CrewMember& member() const { return m_member; }
    void setMember(CrewMember member);

    // "1 message for <name>, on the way" and its variants.
    static QString helpText(const QString& name, int count, std::optional<CrewMailWait> wait);
    // Yellow (the theme's ANSI colour 3) while held, else the accent colour.
    QColor tint() const;
    int count() const;

    bool isOpen() const { return m_popover != nullptr; }
    void setOpen(bool open);
    CrewMailView* mailView() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void takeReveal();

    AppModel& m_app;
    CrewMember m_member;
    QPointer<CrewPopover> m_popover;
};

} // namespace kelvra
