#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "AppModel/AppPage.h"
#include "core/Uuid.h"

class QAbstractButton;
class QHBoxLayout;

namespace kelvra {

class AppModel;
class RootLayout;

// The first row of the main window's centre column, 38 points high: the workspaces toggle, then
// the open page's symbol, title and description, else the active workspace's pane-tab strip, else
// "Kelvra", then the tools toggle. The middle is rebuilt when what it shows changes, so another
// workspace gets a fresh tab strip.
class TitleBarRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 38;
    static constexpr int leadingSpaceWithoutSidebar = 64;

    enum class Middle { page, paneTabs, appName };

    TitleBarRow(AppModel& app, RootLayout& layout, QWidget* parent = nullptr);

    Middle middle() const { return m_middle; }
    // The shown middle widget (the page header, the tab strip or the name).
    QWidget* middleWidget() const { return m_middleWidget; }
    QAbstractButton* workspacesToggle() const { return m_workspacesToggle; }
    QAbstractButton* toolsToggle() const { return m_toolsToggle; }
    // The width of the empty space leading the row (0 while the workspace sidebar is shown).
    int leadingSpace() const;

    // "// " and the description in lower case.
    static QString pageDescription(AppPage page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuildButtons();
    QWidget* makePageHeader(AppPage page);

    AppModel& m_app;
    RootLayout& m_layout;
    QHBoxLayout* m_row;
    QWidget* m_leading;
    QAbstractButton* m_workspacesToggle = nullptr;
    QAbstractButton* m_toolsToggle = nullptr;
    QWidget* m_middleWidget = nullptr;
    Middle m_middle = Middle::appName;
    // What the middle was built for: the page, else the workspace, and the theme.
    std::optional<AppPage> m_builtPage;
    std::optional<Uuid> m_builtWorkspace;
    std::string m_builtTheme;
    bool m_built = false;
};

} // namespace kelvra
