#include "LaunchMenuViews/NewTabMenuView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "AppModel/AppModel.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/GlassPanel.h"
#include "DesignSystem/KeyCap.h"
#include "DesignSystem/PlainText.h"
#include "LaunchMenuViews/LaunchMenuParts.h"
#include "PaneOverlays/MenuRow.h"

namespace kelvra {

namespace {

using Kind = LaunchMenuEntry::Kind;
using namespace LaunchMenuParts;

} // namespace

NewTabMenuView::NewTabMenuView(AppModel& app, std::shared_ptr<WorkspaceTab> tab,
                               std::optional<std::vector<CLIAgent>> initialAgents, NewTabMenu::Scan scan, QWidget* parent)
    : QWidget(parent), m_app(app), m_menu(app, std::move(tab), std::move(initialAgents), std::move(scan)),
      m_body(new QWidget), m_search(new QLineEdit) {
    const Theme& theme = app.theme();
    m_body->setFixedWidth(int(NewTabMenu::panelWidth));
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_search->setObjectName(QStringLiteral("newTabMenuSearch"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Open any file, URL, agent, \u2026"));
    m_search->setFont(DesignPaint::font(12, QFont::Normal));
    m_search->setFixedHeight(36);
    m_search->setTextMargins(12, 0, 12, 0);
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.foreground.toQColor());
    palette.setColor(QPalette::PlaceholderText, DesignPaint::withOpacity(theme.foreground, 0.35));
    m_search->setPalette(palette);
    m_search->installEventFilter(this);
    column->addWidget(m_search);
    column->addWidget(hairline(theme));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = glassPanel(m_body, theme, 12, 1);
    outer->addWidget(m_panel);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_menu.setQuery(text); });
    connect(&m_menu, &NewTabMenu::changed, this, &NewTabMenuView::refresh);
    m_menu.show();
    refresh();
}

void NewTabMenuView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_focusAsked)
        return;
    m_focusAsked = true;
    // The field is on screen only once this turn is over.
    QTimer::singleShot(0, m_search, [field = m_search] { field->setFocus(Qt::PopupFocusReason); });
}

QRect NewTabMenuView::panelGeometry() const { return LaunchMenuParts::panelGeometry(this, m_panel); }

void NewTabMenuView::refresh() {
    const std::vector<NewTabMenu::Entry> entries = m_menu.entries();
    if (!m_built || entries != m_shown) {
        m_shown = entries;
        rebuild();
        m_built = true;
    }
    const auto selection = m_menu.selection();
    for (std::size_t index = 0; index < m_rows.size(); ++index)
        m_rows[index]->setSelected(selection && *selection == int(index));
}

void NewTabMenuView::rebuild() {
    const Theme& theme = m_app.theme();
    delete m_sections;
    m_rows.clear();
    m_sections = new QWidget;
    auto* stack = new QVBoxLayout(m_sections);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    if (m_menu.isFiltering()) {
        QWidget* results = section();
        if (m_shown.empty())
            results->layout()->addWidget(
                notice(QStringLiteral("No matches \u2014 try a file path, URL, or agent"), 11, theme, 6, 5));
        for (std::size_t index = 0; index < m_shown.size(); ++index)
            results->layout()->addWidget(resultRow(m_shown[index], int(index)));
        stack->addWidget(results);
    } else {
        QWidget* actions = section();
        const std::size_t actionCount = NewTabMenu::staticActions().size();
        for (std::size_t index = 0; index < actionCount; ++index)
            actions->layout()->addWidget(actionRow(m_shown[index], int(index)));
        stack->addWidget(actions);
        stack->addWidget(hairline(theme));
        QWidget* agents = section();
        if (m_menu.installedAgents().empty())
            agents->layout()->addWidget(notice(QStringLiteral("No agents detected"), 12, theme, 8, 6));
        for (std::size_t index = actionCount; index < m_shown.size(); ++index)
            agents->layout()->addWidget(actionRow(m_shown[index], int(index)));
        stack->addWidget(agents);
    }
    fitToRows(this, m_panel, m_body, m_sections);
}

MenuRow* NewTabMenuView::actionRow(const NewTabMenu::Entry& entry, int index) {
    const Theme& theme = m_app.theme();
    auto* row = new MenuRow(theme, false, false, [this, entry] { m_menu.activate(entry); });
    row->setToolTip(plainToolTip(NewTabMenu::helpText(entry)));
    addActionContent(*row, entry, NewTabMenu::title(entry), NewTabMenu::symbol(entry), theme);
    std::optional<QString> hint;
    if (entry.kind == Kind::newTerminal)
        hint = m_app.shortcutHint(ShortcutAction::newTab);
    else if (entry.kind == Kind::newBrowser)
        hint = m_app.shortcutHint(ShortcutAction::newBrowserTab);
    if (hint)
        row->addContent(new KeyCap(*hint, theme));
    m_rows.push_back(row);
    Q_ASSERT(int(m_rows.size()) - 1 == index);
    Q_UNUSED(index);
    return row;
}

MenuRow* NewTabMenuView::resultRow(const NewTabMenu::Entry& entry, int index) {
    const Theme& theme = m_app.theme();
    auto* row = new MenuRow(theme, false, true, [this, entry] { m_menu.activate(entry); });
    row->addContent(icon(entry, NewTabMenu::symbol(entry), theme, 13, 16));
    auto* title = new MenuText(entry.kind == Kind::agent ? QStringLiteral("Launch agent") : NewTabMenu::title(entry), 11,
                               QFont::Medium, theme.foreground.toQColor());
    // The title keeps its width; the detail gives way.
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addContent(title);
    if (const auto detail = NewTabMenu::resultDetail(entry)) {
        auto* dot = new MenuText(QStringLiteral("\u00b7"), 11, QFont::Normal, DesignPaint::withOpacity(theme.foreground, 0.35));
        dot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addContent(dot);
        row->addContent(new MenuText(*detail, 11, QFont::Normal, DesignPaint::withOpacity(theme.foreground, 0.55),
                                     Qt::ElideMiddle));
    }
    row->contentLayout()->addStretch(1);
    m_rows.push_back(row);
    Q_ASSERT(int(m_rows.size()) - 1 == index);
    Q_UNUSED(index);
    return row;
}

bool NewTabMenuView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Down:
            m_menu.move(1);
            return true;
        case Qt::Key_Up:
            m_menu.move(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_menu.submit();
            return true;
        case Qt::Key_Escape:
            m_app.setNewTabMenuOpen(false);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvra
