#include "PaneActionsViews/PaneOptionsButton.h"

#include <QMenu>
#include <QPainter>

#include "AppModel/AppModel.h"
#include "DesignSystem/SymbolIcon.h"
#include "PaneActions/PaneOptionsMenu.h"

namespace kelvra {

namespace {

// Icons take the menu's own text colour: the platform draws the menu, not the theme.
QIcon iconFor(const std::string& symbol, const QColor& color) {
    if (symbol.empty())
        return {};
    const QImage image = SymbolIcon::render(QString::fromStdString(symbol), 14, color, 2.0);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

void fill(QMenu& menu, const std::vector<PaneOptionsEntry>& entries) {
    const QColor color = menu.palette().color(QPalette::WindowText);
    for (const PaneOptionsEntry& entry : entries) {
        const QString title = QString::fromStdString(entry.title);
        switch (entry.kind) {
        case PaneOptionsEntry::Kind::header: {
            QAction* header = menu.addAction(title);
            header->setEnabled(false);
            break;
        }
        case PaneOptionsEntry::Kind::divider: menu.addSeparator(); break;
        case PaneOptionsEntry::Kind::submenu: {
            QMenu* sub = menu.addMenu(iconFor(entry.icon, color), title);
            fill(*sub, entry.children);
            break;
        }
        case PaneOptionsEntry::Kind::action: {
            QAction* action = menu.addAction(iconFor(entry.icon, color), title);
            QObject::connect(action, &QAction::triggered, &menu, [trigger = entry.trigger] {
                if (trigger)
                    trigger();
            });
            break;
        }
        }
    }
}

} // namespace

PaneOptionsButton::PaneOptionsButton(AppModel& app, Uuid pane, QWidget* parent)
    : QToolButton(parent), m_app(app), m_pane(pane), m_menu(new QMenu(this)) {
    setObjectName(QStringLiteral("paneOptionsButton"));
    setToolTip(QStringLiteral("Pane options"));
    setAutoRaise(true);
    setFixedSize(18, 18);
    setPopupMode(QToolButton::InstantPopup);
    setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &PaneOptionsButton::rebuildMenu);
}

void PaneOptionsButton::rebuildMenu() {
    m_menu->clear();
    fill(*m_menu, PaneOptionsMenu(m_app, m_pane).entries(m_startRename));
}

// Drawn by hand: a tool button with a menu would draw the style's menu indicator.
void PaneOptionsButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor glyph = m_app.theme().foreground.toQColor();
    glyph.setAlphaF(0.55);
    SymbolIcon::paint(painter, QRectF(rect()), QStringLiteral("ellipsis"), 11, glyph);
}

} // namespace kelvra

#include "moc_PaneOptionsButton.cpp"
