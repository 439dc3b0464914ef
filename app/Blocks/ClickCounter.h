#pragma once

#include <QtCore/QtGlobal>

class QMouseEvent;

namespace kelvra {

// Counts the clicks of a multi-click gesture from press events: Qt reports the second click as
// a double click but has no triple click. Owned by the view that takes the presses.
class ClickCounter final {
public:
    // The click count of this press or double-click event; `samePlace` says whether it landed
    // where the previous press did.
    int next(const QMouseEvent& event, bool samePlace);

private:
    int m_count = 0;
    quint64 m_lastTime = 0;
};

} // namespace kelvra
