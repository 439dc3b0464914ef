// The new-tab menu's panel and layer and the pane agent menu's card and overlay as a user meets
// them: rows, texts and key caps, keys typed into the window, clicks inside and outside, the
// placement at the buttons that publish their anchors, and the modal key capture.
#include "PaneOverlayFixture.h"

#include <QMouseEvent>
#include <QPushButton>

#include "AppModel/WorkspaceTab.h"
#include "Blocks/ModalKeyCapture.h"
#include "DesignSystem/KeyCap.h"
#include "DesignSystem/PlainText.h"
#include "LaunchMenuViews/LaunchMenuParts.h"
#include "LaunchMenuViews/NewTabMenuLayer.h"
#include "LaunchMenuViews/NewTabMenuView.h"
#include "LaunchMenuViews/PaneAgentMenuOverlay.h"
#include "LaunchMenuViews/PaneAgentMenuView.h"
#include "PaneOverlays/MenuRow.h"
#include "PaneViews/NewTabButtonAnchor.h"
#include "PaneViews/PaneAgentMenuAnchor.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

namespace kelvra::test {
namespace {

using MenuKind = LaunchMenuEntry::Kind;
using LaunchMenuParts::MenuText;

std::vector<QString> textsOf(const QWidget* widget) {
    std::vector<QString> texts;
    for (const MenuText* text : widget->findChildren<MenuText*>())
        texts.push_back(text->text());
    return texts;
}

bool shows(const QWidget* widget, const QString& text) {
    const auto texts = textsOf(widget);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class LaunchMenuViews : public PaneOverlayTest {
public:
    LaunchMenuViews() {
        // Logins can be stored only for an agent that is installed.
        const auto agent = agents.write("claude", "#!/bin/sh\nexit 1\n");
        std::filesystem::permissions(agent, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (agents.path().string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        work = app->agentAccounts().addAccount(AgentAccountKind::claude, "Work");
        home = app->agentAccounts().addAccount(AgentAccountKind::claude, "Home");
        app->agentAccounts().setDefault(AgentAccountSelection::account(work.id), AgentAccountKind::claude);
        workspace = std::make_shared<WorkspaceTab>(
            WorkspaceTab::Fields{Uuid::random(), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt, std::nullopt, std::nullopt,
                                 {WorkspaceTab::PaneTab::forLeaf({paneA, PaneKind::terminal, std::nullopt}),
                                  WorkspaceTab::PaneTab::forLeaf({paneB, PaneKind::terminal, std::nullopt})}});
        app->addWorkspace(workspace);
    }
    ~LaunchMenuViews() override {
        window.reset();
        flushDeletes();
    }

    // The window's content: a new-tab button and a new-agent button for each pane, at fixed places.
    QWidget* content() {
        auto* area = new QWidget;
        area->setFixedSize(900, 600);
        newTabButton = new QPushButton(area);
        newTabButton->setGeometry(300, 10, 28, 28);
        publishNewTabButtonAnchor(newTabButton);
        agentButtonA = new QPushButton(area);
        agentButtonA->setGeometry(600, 50, 24, 24);
        publishPaneAgentMenuAnchor(agentButtonA, paneA);
        agentButtonB = new QPushButton(area);
        agentButtonB->setGeometry(100, 540, 24, 24);
        publishPaneAgentMenuAnchor(agentButtonB, paneB);
        return area;
    }
    static std::vector<CLIAgent> threeAgents() { return {CLIAgent::claude, CLIAgent::codex, CLIAgent::gemini}; }
    QRect panelIn(const QWidget* layer, const QWidget* menu, const QRect& panel) const {
        return QRect(menu->mapTo(layer, panel.topLeft()), panel.size());
    }

    TempDir agents{"kelvra-agents"};
    AgentAccount work;
    AgentAccount home;
    Uuid paneA = Uuid::random();
    Uuid paneB = Uuid::random();
    std::shared_ptr<WorkspaceTab> workspace;
    QPushButton* newTabButton = nullptr;
    QPushButton* agentButtonA = nullptr;
    QPushButton* agentButtonB = nullptr;
};

TEST_F(LaunchMenuViews, NewTabRowsShareTheEntriesIndexesTextsAndTooltips) {
    auto* view = new NewTabMenuView(*app, workspace, threeAgents());
    show(view);
    const auto entries = view->menu().entries();
    ASSERT_EQ(view->rows().size(), entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const LaunchMenuEntry& entry = entries[index];
        const MenuRow* row = view->rows()[index];
        EXPECT_EQ(row->toolTip(), plainToolTip(NewTabMenu::helpText(entry))) << index;
        const auto texts = textsOf(row);
        ASSERT_FALSE(texts.empty()) << index;
        if (entry.kind == MenuKind::agent && entry.choice->isAlternative())
            EXPECT_EQ(texts, std::vector{QString::fromStdString(*entry.choice->accountLabel)}) << index;
        else
            EXPECT_EQ(texts.front(), NewTabMenu::title(entry)) << index;
    }
    EXPECT_EQ(entries[5].choice->accountLabel, "Work");
    EXPECT_EQ(textsOf(view->rows()[5]), (std::vector<QString>{"Claude Code", "Work"}));
    EXPECT_EQ(view->rows()[2]->toolTip(), plainToolTip("Orchestrated agent missions \u2014 the Swarm canvas"));
    EXPECT_EQ(view->rows()[8]->toolTip(), plainToolTip("Launch Codex in a new terminal"));
    EXPECT_EQ(view->rows()[5]->toolTip(), plainToolTip("Launch Claude Code on the default account (Work) in a new terminal"));
    EXPECT_EQ(view->rows()[7]->toolTip(), plainToolTip("Launch Claude Code signed in as Home in a new terminal"));
    // Key caps on the two rows whose actions have chords, and nowhere else.
    for (std::size_t index = 0; index < view->rows().size(); ++index)
        EXPECT_EQ(view->rows()[index]->findChildren<KeyCap*>().size(), index < 2 ? 1u : 0u) << index;
}

TEST_F(LaunchMenuViews, KeyCapsFollowTheAssignedChordsAndGoWhenUnassigned) {
    AppSettings settings = app->settings();
    settings.shortcutOverrides[std::string(rawValue(ShortcutAction::newTab))] = KeyChord{"", 0};
    app->setSettings(settings);
    ASSERT_EQ(app->shortcutHint(ShortcutAction::newTab), std::nullopt);
    auto* view = new NewTabMenuView(*app, workspace, threeAgents());
    show(view);
    EXPECT_TRUE(view->rows()[0]->findChildren<KeyCap*>().empty());
    const auto caps = view->rows()[1]->findChildren<KeyCap*>();
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(caps.front()->sizeHint(), KeyCap(*app->shortcutHint(ShortcutAction::newBrowserTab), app->theme()).sizeHint());
}

TEST_F(LaunchMenuViews, NewTabKeysMoveTheHighlightFilterAndClose) {
    QWidget* area = content();
    auto* layer = new NewTabMenuLayer(*app, area);
    layer->setAgentScan([] { return std::vector<CLIAgent>{}; });
    show(area);
    app->setNewTabMenuOpen(true);
    NewTabMenuView* view = layer->menu();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return view->searchField()->hasFocus(); })) << "the search field never took focus";
    EXPECT_TRUE(shows(view, "No agents detected"));
    press(Qt::Key_Down);
    EXPECT_TRUE(view->rows()[0]->isSelected());
    press(Qt::Key_Up);
    EXPECT_FALSE(view->rows()[0]->isSelected());
    EXPECT_TRUE(view->rows().back()->isSelected()) << "up from the first row wraps to \u201cAgent settings\u2026\u201d";
    EXPECT_EQ(textsOf(view->rows().back()).front(), QStringLiteral("Agent settings\u2026"));

    QTest::keyClicks(view->searchField(), "zzzz");
    EXPECT_TRUE(view->rows().empty());
    EXPECT_TRUE(shows(view, QStringLiteral("No matches \u2014 try a file path, URL, or agent")));
    press(Qt::Key_Return);
    EXPECT_TRUE(app->isNewTabMenuOpen()) << "Return with no results closed the menu";
    press(Qt::Key_Escape);
    EXPECT_FALSE(app->isNewTabMenuOpen());
}

TEST_F(LaunchMenuViews, NewTabResultRowsNameTheAgentAfterLaunchAgent) {
    auto* view = new NewTabMenuView(*app, workspace, threeAgents());
    show(view);
    view->searchField()->setText("claude home");
    ASSERT_EQ(view->rows().size(), 1u);
    EXPECT_EQ(textsOf(view->rows()[0]),
              (std::vector<QString>{"Launch agent", QStringLiteral("\u00b7"), QStringLiteral("Claude Code \u00b7 Home")}));
    EXPECT_TRUE(view->rows()[0]->isSelected()) << "typing selects the first result";
    // The panel fits its new rows at once.
    EXPECT_TRUE(view->rows()[0]->isVisibleTo(view));
    EXPECT_GE(view->panelGeometry().height(), 36 + 1 + view->rows()[0]->sizeHint().height());
    EXPECT_TRUE(view->rows()[0]->toolTip().isEmpty());
}

TEST_F(LaunchMenuViews, TheLayerPlacesTheMenuAtTheButtonAndAnOutsideClickClosesIt) {
    QWidget* area = content();
    auto* layer = new NewTabMenuLayer(*app, area);
    layer->setAgentScan(&LaunchMenuViews::threeAgents);
    show(area);
    app->setNewTabMenuOpen(true);
    ASSERT_NE(layer->menu(), nullptr);
    EXPECT_TRUE(layer->isVisible());
    const QRect panel = panelIn(layer, layer->menu(), layer->menu()->panelGeometry());
    EXPECT_EQ(panel.topLeft(), QPoint(300, 44));
    EXPECT_EQ(panel.width(), 288);
    ASSERT_TRUE(waitUntil([&] { return layer->menu()->searchField()->hasFocus(); }));

    // A click on the new-tab button lands on the layer: it closes the menu and opens nothing.
    QTest::mouseClick(layer, Qt::LeftButton, {}, newTabButton->geometry().center());
    EXPECT_FALSE(app->isNewTabMenuOpen());
    EXPECT_EQ(layer->menu(), nullptr);
    flushDeletes();
    EXPECT_FALSE(layer->isVisible());
    EXPECT_EQ(workspace->paneTabs().size(), 2u);

    // A click on a row activates it: "Create New Worktree".
    app->setNewTabMenuOpen(true);
    ASSERT_NE(layer->menu(), nullptr);
    MenuRow* worktree = layer->menu()->rows()[4];
    QTest::mouseClick(worktree, Qt::LeftButton, {}, worktree->rect().center());
    EXPECT_FALSE(app->isNewTabMenuOpen());
    ASSERT_TRUE(app->activeModal());
    EXPECT_NE(app->activeModal()->as<AppModal::CreateWorktree>(), nullptr);
}

TEST_F(LaunchMenuViews, WithoutAButtonOnScreenTheMenuIsNotShown) {
    QWidget* area = content();
    auto* layer = new NewTabMenuLayer(*app, area);
    show(area);
    newTabButton->hide();
    app->setNewTabMenuOpen(true);
    EXPECT_EQ(layer->menu(), nullptr);
    EXPECT_FALSE(layer->isVisible());
}

TEST_F(LaunchMenuViews, AgentMenuTakesTheKeyboardWhileItsCardShows) {
    QWidget* area = content();
    auto* overlay = new PaneAgentMenuOverlay(*app, area);
    overlay->setAgentScan(&LaunchMenuViews::threeAgents);
    show(area);
    const int before = ModalKeyCapture::activeCount();
    app->togglePaneAgentMenu(paneA, {800, 400});
    PaneAgentMenuView* card = overlay->card();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->capturesKeys());
    EXPECT_EQ(ModalKeyCapture::activeCount(), before + 1);
    EXPECT_EQ(card->menu().selection(), std::nullopt);

    press(Qt::Key_A);
    press(Qt::Key_Tab);
    EXPECT_TRUE(pane->text().isEmpty()) << "a key without Ctrl reached the pane";
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(applicationShortcuts, 1) << "a Ctrl chord did not reach the application";
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(card->menu().selection(), 1);
    EXPECT_TRUE(card->rows()[1]->isSelected());

    // Another pane's menu is a new card with no highlight; the old card's capture is gone.
    app->togglePaneAgentMenu(paneB, {800, 400});
    flushDeletes();
    ASSERT_NE(overlay->card(), nullptr);
    EXPECT_EQ(overlay->card()->menu().paneID(), paneB);
    EXPECT_EQ(overlay->card()->menu().selection(), std::nullopt);
    EXPECT_EQ(ModalKeyCapture::activeCount(), before + 1);

    press(Qt::Key_Escape);
    EXPECT_EQ(app->paneAgentMenuPaneID(), std::nullopt);
    flushDeletes();
    EXPECT_EQ(overlay->card(), nullptr);
    EXPECT_EQ(ModalKeyCapture::activeCount(), before);
    EXPECT_FALSE(overlay->isVisible());
    press(Qt::Key_A);
    EXPECT_EQ(pane->text(), "a") << "keys stay captured after the menu closed";
}

TEST_F(LaunchMenuViews, AgentCardStandsAtItsButtonAndKeepsItsMeasuredSize) {
    QWidget* area = content();
    auto* overlay = new PaneAgentMenuOverlay(*app, area);
    overlay->setAgentScan(&LaunchMenuViews::threeAgents);
    show(area);
    EXPECT_EQ(overlay->menuSize(), PaneAgentMenu::estimatedSize);
    app->togglePaneAgentMenu(paneA, {800, 400});
    PaneAgentMenuView* card = overlay->card();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitUntil([&] { return overlay->menuSize() == QSizeF(card->panelGeometry().size()); }));
    EXPECT_EQ(card->panelGeometry().width(), 236);
    const QRect panel = panelIn(overlay, card, card->panelGeometry());
    EXPECT_EQ(panel.right() + 1, agentButtonA->geometry().right() + 1) << "right edges differ";
    EXPECT_EQ(panel.top(), agentButtonA->geometry().bottom() + 1 + 6);

    // Near the bottom the card opens above its button.
    app->togglePaneAgentMenu(paneB, {800, 400});
    flushDeletes();
    PaneAgentMenuView* above = overlay->card();
    ASSERT_NE(above, nullptr);
    const QRect abovePanel = panelIn(overlay, above, above->panelGeometry());
    EXPECT_EQ(abovePanel.bottom() + 1, agentButtonB->geometry().top() - 6);
    EXPECT_EQ(abovePanel.left(), 8) << "the card is not kept inside the left edge";

    // The measured size serves the next opening.
    const QSizeF measured = overlay->menuSize();
    app->setPaneAgentMenuPaneID(std::nullopt);
    flushDeletes();
    EXPECT_EQ(overlay->menuSize(), measured);

    // A click outside closes without starting anything.
    app->togglePaneAgentMenu(paneA, {800, 400});
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(app->paneAgentMenuPaneID(), std::nullopt);
    EXPECT_TRUE(app->terminalSessions().size() == 0);
}

TEST_F(LaunchMenuViews, APaneWithoutAnchorGetsNoCardAndNoCapture) {
    QWidget* area = content();
    auto* overlay = new PaneAgentMenuOverlay(*app, area);
    show(area);
    const int before = ModalKeyCapture::activeCount();
    app->togglePaneAgentMenu(Uuid::random(), {800, 400});
    EXPECT_EQ(overlay->card(), nullptr);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(ModalKeyCapture::activeCount(), before);
}

TEST_F(LaunchMenuViews, AgentCardTextsWithAndWithoutAgents) {
    auto* empty = new PaneAgentMenuView(*app, paneA, {800, 400}, std::vector<CLIAgent>{});
    show(empty);
    EXPECT_EQ(textsOf(empty), (std::vector<QString>{"New pane", "Opens beside this pane", "New Terminal",
                                                    "No agents detected", QStringLiteral("Agent settings\u2026")}));
    window.reset();
    auto* full = new PaneAgentMenuView(*app, paneA, {800, 400}, threeAgents());
    show(full);
    const auto texts = textsOf(full);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), QStringLiteral("Agent settings\u2026")), 0);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), QStringLiteral("No agents detected")), 0);
    ASSERT_EQ(full->rows().size(), 6u);
    EXPECT_EQ(full->rows()[0]->toolTip(), plainToolTip("Open a plain terminal in a new pane beside this one"));
    EXPECT_EQ(full->rows()[1]->toolTip(),
              plainToolTip("Open Claude Code on the default account (Work) in a new pane beside this one"));
    EXPECT_EQ(full->rows()[3]->toolTip(), plainToolTip("Open Claude Code signed in as Home in a new pane beside this one"));
    EXPECT_EQ(full->rows()[4]->toolTip(), plainToolTip("Open Codex in a new pane beside this one"));
    // Rows of other logins stand indented under their agent's first row.
    const auto firstText = [](const MenuRow* row) { return row->findChildren<MenuText*>().front()->mapTo(row, QPoint()); };
    EXPECT_GT(firstText(full->rows()[2]).x(), firstText(full->rows()[1]).x() - 8);
}

TEST_F(LaunchMenuViews, PicturesInDarkAndLight) {
    for (const char* name : {"Dark", "Light"}) {
        app->setTheme(Theme::named(name));
        auto* newTab = new NewTabMenuView(*app, workspace, threeAgents());
        show(newTab);
        newTab->menu().move(1);
        save(picture(newTab, app->theme()), QStringLiteral("new-tab-menu-%1").arg(name));
        newTab->searchField()->setText("claude");
        save(picture(newTab, app->theme()), QStringLiteral("new-tab-menu-filtered-%1").arg(name));
        window.reset();
        auto* agents = new PaneAgentMenuView(*app, paneA, {800, 400}, threeAgents());
        show(agents);
        agents->menu().move(1);
        agents->menu().move(1);
        const QImage image = picture(agents, app->theme());
        save(image, QStringLiteral("pane-agent-menu-%1").arg(name));
        const QPoint inside = agents->panelGeometry().center() * 2;
        EXPECT_NE(image.pixelColor(inside), app->theme().background.toQColor()) << name << ": the card drew nothing";
        window.reset();
    }
}

} // namespace
} // namespace kelvra::test
