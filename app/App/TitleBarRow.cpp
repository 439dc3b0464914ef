#include "App/TitleBarRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "App/RootLayout.h"
#include "App/ShellText.h"
#include "AppModel/AppModel.h"
#include "DesignSystem/DesignPaint.h"
#include "DesignSystem/IconButtonStyle.h"
#include "DesignSystem/PanelHeaderChrome.h"
#include "DesignSystem/SymbolIcon.h"
#include "PaneViews/PaneTabStrip.h"

namespace kelvra {

namespace {

using ShellText::fromView;
using ShellText::label;

// The page's symbol in its tint.
class PageSymbol final : public QWidget {
public:
    PageSymbol(QString symbol, QColor color) : m_symbol(std::move(symbol)), m_color(color) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcon::paint(painter, QRectF(rect()), m_symbol, 10.5, m_color);
    }

private:
    QString m_symbol;
    QColor m_color;
};

} // namespace

TitleBarRow::TitleBarRow(AppModel& app, RootLayout& layout, QWidget* parent)
    : QWidget(parent), m_app(app), m_layout(layout), m_row(new QHBoxLayout(this)), m_leading(new QWidget(this)) {
    setFixedHeight(rowHeight);
    m_row->setContentsMargins(10, 0, 10, 0);
    m_row->setSpacing(4);
    m_row->addWidget(m_leading);
    for (auto signal : {&AppModel::activeAppPageChanged, &AppModel::activeTabIndexChanged, &AppModel::tabsChanged,
                        &AppModel::themeChanged, &AppModel::settingsChanged})
        connect(&m_app, signal, this, &TitleBarRow::refresh);
    refresh();
}

int TitleBarRow::leadingSpace() const { return m_leading->isVisible() ? m_leading->width() : 0; }

QString TitleBarRow::pageDescription(AppPage page) {
    return QStringLiteral("// ") + fromView(subtitle(page)).toLower();
}

void TitleBarRow::rebuildButtons() {
    delete m_workspacesToggle;
    delete m_toolsToggle;
    auto* workspaces = new IconButtonBody(IconButtonStyle{m_app.theme(), 26}, QStringLiteral("sidebar.left"), this);
    workspaces->setToolTip(QStringLiteral("Toggle workspaces panel"));
    workspaces->setAccessibleName(QStringLiteral("Toggle workspaces panel"));
    connect(workspaces, &QAbstractButton::clicked, this, [this] { m_layout.toggleWorkspacesPanel(); });
    auto* tools = new IconButtonBody(IconButtonStyle{m_app.theme(), 26}, QStringLiteral("sidebar.right"), this);
    tools->setToolTip(QStringLiteral("Toggle tools sidebar"));
    tools->setAccessibleName(QStringLiteral("Toggle tools sidebar"));
    connect(tools, &QAbstractButton::clicked, this, [this] { m_layout.toggleToolSidebar(); });
    m_workspacesToggle = workspaces;
    m_toolsToggle = tools;
    m_row->insertWidget(1, workspaces);
    m_row->addWidget(tools);
}

QWidget* TitleBarRow::makePageHeader(AppPage page) {
    const Theme& theme = m_app.theme();
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 0, 0, 0);
    row->setSpacing(7);
    row->addWidget(new PageSymbol(fromView(systemImage(page)), tint(page, theme).toQColor()));
    row->addWidget(label(fromView(title(page)), 12, QFont::DemiBold, theme.foreground.toQColor()));
    QLabel* description = label(pageDescription(page), 10, QFont::Normal,
                                DesignPaint::withOpacity(theme.foreground, 0.35), true);
    description->setMinimumWidth(0);
    description->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(description, 1);
    return header;
}

void TitleBarRow::refresh() {
    m_leading->setFixedWidth(leadingSpaceWithoutSidebar);
    m_leading->setVisible(!m_app.settings().showVerticalTabsPanel);

    const std::optional<AppPage> page = m_app.activeAppPage();
    const std::shared_ptr<WorkspaceTab> workspace = page ? nullptr : m_app.activeTab();
    const std::optional<Uuid> workspaceId = workspace ? std::optional<Uuid>(workspace->id()) : std::nullopt;
    const bool themeChanged = m_builtTheme != m_app.theme().name;
    if (m_built && !themeChanged && m_builtPage == page && m_builtWorkspace == workspaceId)
        return;
    if (!m_built || themeChanged)
        rebuildButtons();
    m_built = true;
    m_builtPage = page;
    m_builtWorkspace = workspaceId;
    m_builtTheme = m_app.theme().name;

    delete m_middleWidget;
    if (page) {
        m_middle = Middle::page;
        m_middleWidget = makePageHeader(*page);
    } else if (workspace) {
        m_middle = Middle::paneTabs;
        auto* holder = new QWidget;
        auto* inset = new QHBoxLayout(holder);
        inset->setContentsMargins(4, 0, 0, 0);
        inset->addWidget(new PaneTabStrip(m_app, workspace));
        m_middleWidget = holder;
    } else {
        m_middle = Middle::appName;
        auto* holder = new QWidget;
        auto* inset = new QHBoxLayout(holder);
        inset->setContentsMargins(6, 0, 0, 0);
        inset->addWidget(label(QStringLiteral("Kelvra"), 12, QFont::Medium,
                               DesignPaint::withOpacity(m_app.theme().foreground, 0.55)));
        inset->addStretch(1);
        m_middleWidget = holder;
    }
    m_middleWidget->setObjectName(QStringLiteral("titleBarMiddle"));
    m_row->insertWidget(2, m_middleWidget, 1);
    update();
}

void TitleBarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PanelHeaderChrome::paint(painter, QRectF(rect()), m_app.theme());
}

} // namespace kelvra
