#include "Blocks/ClickCounter.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <algorithm>

namespace kelvra {

int ClickCounter::next(const QMouseEvent& event, bool samePlace) {
    if (event.type() == QEvent::MouseButtonDblClick) {
        m_count = std::max(2, m_count + 1);
    } else {
        const bool continues = m_count > 0 && samePlace
            && event.timestamp() - m_lastTime <= quint64(QApplication::doubleClickInterval());
        m_count = continues ? m_count + 1 : 1;
    }
    m_lastTime = event.timestamp();
    return m_count;
}

} // namespace kelvra
