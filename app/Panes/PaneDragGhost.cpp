#include "Panes/PaneDragGhost.h"

namespace kelvra {

void PaneDragGhost::setLocation(PanePoint location) {
    if (location == m_location)
        return;
    m_location = location;
    emit locationChanged();
}

} // namespace kelvra

#include "moc_PaneDragGhost.cpp"
