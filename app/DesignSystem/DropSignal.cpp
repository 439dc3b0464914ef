#include "DesignSystem/DropSignal.h"

namespace kelvra {

bool DropSignal::setTargeted(bool targeted, QWidget* host, QRect area,
                             const std::function<DropSignalOverlay::Content()>& content) {
    if (targeted == m_targeted)
        return false;
    m_targeted = targeted;
    if (!targeted) {
        if (m_overlay)
            m_overlay->fadeOut();
        return false;
    }
    delete m_overlay;
    m_overlay = new DropSignalOverlay(content(), host);
    m_overlay->setGeometry(area);
    m_overlay->fadeIn();
    m_overlay->raise();
    return true;
}

void DropSignal::setGeometry(QRect area) {
    if (m_overlay)
        m_overlay->setGeometry(area);
}

} // namespace kelvra
