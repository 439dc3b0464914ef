#include "SidebarViews/SidebarColorMenu.h"

#include <QCoreApplication>
#include <QMenu>

#include "DesignSystem/DS.h"
#include "SidebarViews/WorkspaceCardLogic.h"

namespace kelvra {

QMenu* addSidebarColorMenu(QMenu& parent, const QString& title, const QString& clearText,
                           const std::optional<Color>& clearSwatch, const Theme& theme,
                           std::function<void(std::optional<int>)> choose) {
    QMenu* menu = parent.addMenu(title);
    const double dpr = parent.devicePixelRatioF();
    QAction* clear = menu->addAction(clearText);
    if (clearSwatch)
        clear->setIcon(QIcon(DS::menuSwatch(*clearSwatch, 12, dpr)));
    QObject::connect(clear, &QAction::triggered, &parent, [choose] { choose(std::nullopt); });
    for (int index = 0; index < 8; ++index) {
        QAction* entry = menu->addAction(
            QIcon(DS::menuSwatch(WorkspaceCardLogic::paletteColor(theme, index), 12, dpr)),
            QCoreApplication::translate("SidebarColorMenu", WorkspaceCardLogic::colorNames()[std::size_t(index)]));
        QObject::connect(entry, &QAction::triggered, &parent, [choose, index] { choose(index); });
    }
    return menu;
}

} // namespace kelvra
