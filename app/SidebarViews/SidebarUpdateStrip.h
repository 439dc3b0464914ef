#pragma once

#include <QWidget>

#include "Theme/Theme.h"

namespace kelvra {

class RestartToUpdatePill;
class UpdateMonitor;

// The sidebar's standing display of update state. The on-disk monitor drives it: while it holds
// a newer installed build, the restart pill shows, inset 10 points from the sides and the bottom;
// otherwise the strip shows nothing and takes no room. (The release updater's progress and
// download slots join when that updater can verify what it installs.)
class SidebarUpdateStrip final : public QWidget {
    Q_OBJECT

public:
    SidebarUpdateStrip(UpdateMonitor& monitor, Theme theme, QWidget* parent = nullptr);

    void setTheme(Theme theme);
    RestartToUpdatePill* pill() const { return m_pill; }

private:
    void follow();

    UpdateMonitor& m_monitor;
    Theme m_theme;
    RestartToUpdatePill* m_pill = nullptr;
};

} // namespace kelvra
