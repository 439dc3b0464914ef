#pragma once

#include <QWidget>

#include "Crew/CrewMail.h"
#include "Theme/Theme.h"

class QAbstractButton;
class QLabel;

namespace kelvra {

// One waiting message in the held-mail popover: sender, arrival time, "on the way" when the
// message is not held, a discard button, and the body as sent, selectable for copying. Created
// by the mail popover on every render.
class CrewMailRow final : public QWidget {
    Q_OBJECT

public:
    CrewMailRow(const Theme& theme, const CrewMail& mail, QWidget* parent = nullptr);

    // The arrival time in the locale's short time format, without the date.
    static QString timeText(const Date& receivedAt);

    QLabel* sender() const { return m_sender; }
    QLabel* time() const { return m_time; }
    // Null for a held message.
    QLabel* onTheWayTag() const { return m_tag; }
    QLabel* body() const { return m_body; }
    QAbstractButton* discardButton() const { return m_discard; }

signals:
    void discardClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme m_theme;
    QLabel* m_sender = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_tag = nullptr;
    QLabel* m_body = nullptr;
    QAbstractButton* m_discard = nullptr;
};

} // namespace kelvra
