#pragma once

#include <QPointer>
#include <QRect>

#include <functional>

#include "DesignSystem/DropSignalOverlay.h"

namespace kelvra {

// A drop target's signal over the widget that holds it: made afresh each time a drag enters, so
// it names what holds then (the theme, the agent, the directory), and faded out when it leaves.
class DropSignal final {
public:
    // Returns true when a drag entered and the signal was made: the host may then raise what
    // stays above it.
    bool setTargeted(bool targeted, QWidget* host, QRect area, const std::function<DropSignalOverlay::Content()>& content);
    // Follows the host's area while shown.
    void setGeometry(QRect area);

    bool isTargeted() const { return m_targeted; }
    DropSignalOverlay* overlay() const { return m_overlay; }

private:
    QPointer<DropSignalOverlay> m_overlay;
    bool m_targeted = false;
};

} // namespace kelvra
