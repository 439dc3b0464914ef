#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include "DesignSystem/SpringValue.h"

class QWidget;

namespace kelvra {

class SidebarMotionEffect;

// How a sidebar row moves when the list changes, with the structural spring: a row that changed
// place is drawn from where it was and slides to its new place; a new row fades in; a row that
// went fades out where it stood, ignoring the pointer, and is deleted once gone. A row laid out
// by the panel's layout keeps its real geometry throughout; only its picture moves. At rest the
// row carries no effect. Owned by (a child of) the row.
class SidebarRowMotion final : public QObject {
    Q_OBJECT

public:
    // The motion of `row`, made on first use.
    static SidebarRowMotion& of(QWidget* row);
    // The motion of `row` if it has one.
    static SidebarRowMotion* find(const QWidget* row);

    // The row now stands `from` away from where it was drawn a moment ago.
    void slide(QPointF from);
    void fadeIn();
    void fadeOutAndDelete();

    bool isMoving() const { return m_amount.isMoving(); }
    bool isLeaving() const { return m_leaving; }
    // Where the picture is drawn from the row's place, and how opaque, now.
    QPointF offset() const;
    double opacity() const;
    void finish() { m_amount.snapTo(1); }

private:
    explicit SidebarRowMotion(QWidget* row);
    void start();
    void apply();
    void settle();

    QPointer<QWidget> m_row;
    SpringValue m_amount;
    QPointF m_from;
    double m_opacityFrom = 1;
    double m_opacityTo = 1;
    bool m_leaving = false;
    bool m_restarting = false;
    QPointer<SidebarMotionEffect> m_effect;
};

} // namespace kelvra
