#include "LaunchMenuViews/PaneAgentMenuView.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/GlassPanel.h"
#include "DesignSystem/PlainText.h"
#include "LaunchMenuViews/LaunchMenuParts.h"
#include "PaneOverlays/MenuRow.h"
#include "PaneOverlays/ModalCardParts.h"

namespace kelvra {

namespace {

using Kind = LaunchMenuEntry::Kind;
using namespace LaunchMenuParts;

QString title(const LaunchMenuEntry& entry) {
    if (entry.kind == Kind::newTerminal)
        return QStringLiteral("New Terminal");
    if (entry.kind == Kind::agentSettings)
        return QStringLiteral("Agent settings\u2026");
    const std::string_view name = entry.choice->agent.displayName();
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QString symbol(const LaunchMenuEntry& entry) {
    return entry.kind == Kind::agentSettings ? QStringLiteral("gearshape") : QStringLiteral("terminal");
}

} // namespace

PaneAgentMenuView::PaneAgentMenuView(AppModel& app, const Uuid& pane, QSizeF gridSize,
                                     std::optional<std::vector<CLIAgent>> initialAgents, PaneAgentMenu::Scan scan,
                                     QWidget* parent)
    : QWidget(parent), m_app(app), m_menu(app, pane, gridSize, std::move(initialAgents), std::move(scan)),
      m_body(new QWidget) {
    const Theme& theme = app.theme();
    m_body->setFixedWidth(int(PaneAgentMenu::cardWidth));
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    auto* headerStack = new QVBoxLayout(header);
    headerStack->setContentsMargins(12, 9, 12, 9);
    headerStack->setSpacing(2);
    headerStack->addWidget(new MenuText(QStringLiteral("New pane"), 12, QFont::DemiBold, theme.foreground.toQColor()));
    headerStack->addWidget(new MenuText(QStringLiteral("Opens beside this pane"), 11, QFont::Normal,
                                        DesignPaint::withOpacity(theme.foreground, 0.55)));
    column->addWidget(header);
    column->addWidget(hairline(theme));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = glassPanel(m_body, theme, 12, 1);
    outer->addWidget(m_panel);

    connect(&m_menu, &PaneAgentMenu::changed, this, &PaneAgentMenuView::refreshSelection);
    m_menu.show();
    rebuild();
    m_keys = new ModalCardParts::ShownKeyMonitor(
        this, [this](QKeyEvent* key) { return m_menu.handleKey(key->key(), key->modifiers()); });
}

PaneAgentMenuView::~PaneAgentMenuView() = default;

QRect PaneAgentMenuView::panelGeometry() const { return LaunchMenuParts::panelGeometry(this, m_panel); }

bool PaneAgentMenuView::capturesKeys() const { return m_keys->isInstalled(); }

void PaneAgentMenuView::rebuild() {
    const Theme& theme = m_app.theme();
    delete m_sections;
    m_rows.clear();
    m_sections = new QWidget;
    auto* stack = new QVBoxLayout(m_sections);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    const std::vector<PaneAgentMenu::Entry> entries = m_menu.entries();
    QWidget* first = section();
    first->layout()->addWidget(row(entries.front(), 0));
    stack->addWidget(first);
    stack->addWidget(hairline(theme));
    QWidget* second = section();
    if (m_menu.installedAgents().empty())
        second->layout()->addWidget(notice(QStringLiteral("No agents detected"), 12, theme, 8, 6));
    for (std::size_t index = 1; index < entries.size(); ++index)
        second->layout()->addWidget(row(entries[index], int(index)));
    stack->addWidget(second);
    fitToRows(this, m_panel, m_body, m_sections);
    refreshSelection();
}

void PaneAgentMenuView::refreshSelection() {
    const auto selection = m_menu.selection();
    for (std::size_t index = 0; index < m_rows.size(); ++index)
        m_rows[index]->setSelected(selection && *selection == int(index));
}

MenuRow* PaneAgentMenuView::row(const PaneAgentMenu::Entry& entry, int index) {
    auto* menuRow = new MenuRow(m_app.theme(), false, false, [this, entry] { m_menu.activate(entry); });
    menuRow->setToolTip(plainToolTip(PaneAgentMenu::helpText(entry)));
    addActionContent(*menuRow, entry, title(entry), symbol(entry), m_app.theme());
    m_rows.push_back(menuRow);
    Q_ASSERT(int(m_rows.size()) - 1 == index);
    Q_UNUSED(index);
    return menuRow;
}

} // namespace kelvra
