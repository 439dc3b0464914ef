// The pane-tab strip driven through its window: widths, what each cell shows, renaming, the
// context menu and "New Tab".

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "MenuTexts.h"
#include "DesignSystem/SymbolIcon.h"
#include "PaneTabStripFixture.h"
#include "PaneViews/NewTabButtonAnchor.h"
#include "PaneViews/PaneTabCell.h"
#include "PaneViews/PaneTabCloseButton.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

namespace kelvra::test {
namespace {

struct StripWidthCase {
    std::string name;
    int stripWidth;
    int count;
    int tabWidth;
    int rowWidth;
    bool scrolls;
};

class StripWidth : public PaneTabStripTest, public testing::WithParamInterface<StripWidthCase> {};

TEST_P(StripWidth, LaysTheCellsOutAtTheSharedWidth) {
    const StripWidthCase& row = GetParam();
    show(row.count, row.stripWidth);
    EXPECT_EQ(strip().scrollRow()->width(), row.rowWidth);
    for (int i = 0; i < row.count; ++i) {
        EXPECT_EQ(cellAt(i)->width(), row.tabWidth) << i;
        EXPECT_EQ(cellX(i), i * row.tabWidth) << i;
    }
    EXPECT_EQ(strip().scrollRow()->horizontalScrollBar()->maximum() > 0, row.scrolls);
    // The new-tab button follows the row after the spacing.
    EXPECT_EQ(strip().newTabButton()->x(), row.rowWidth + 8);
}

INSTANTIATE_TEST_SUITE_P(Rows, StripWidth,
                         testing::Values(StripWidthCase{"ThreeTabsIn600", 600, 3, 188, 564, false},
                                         StripWidthCase{"TenTabsScroll", 600, 10, 88, 564, true},
                                         StripWidthCase{"OneTabAtTheCap", 2000, 1, 220, 220, false}),
                         [](const auto& row) { return row.param.name; });

struct AuraCase {
    std::string name;
    std::optional<int> index;
    std::function<Color(const Theme&)> expected;
};

class AuraColor : public testing::TestWithParam<AuraCase> {};

TEST_P(AuraColor, ComesFromThePaletteRangeOfTheIndex) {
    for (const Theme& theme : {Theme::named("Dark"), Theme::named("Light")})
        EXPECT_EQ(PaneTabStripModel::auraColor(theme, GetParam().index), GetParam().expected(theme)) << theme.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AuraColor,
    testing::Values(AuraCase{"NoIndexIsTheAccent", std::nullopt, [](const Theme& theme) { return theme.accent; }},
                    AuraCase{"FirstNormal", 0, [](const Theme& theme) { return theme.ansiNormal[0]; }},
                    AuraCase{"Normal3", 3, [](const Theme& theme) { return theme.ansiNormal[3]; }},
                    AuraCase{"LastNormal", 7, [](const Theme& theme) { return theme.ansiNormal[7]; }},
                    AuraCase{"FirstBright", 8, [](const Theme& theme) { return theme.ansiBright[0]; }},
                    AuraCase{"Bright12", 12, [](const Theme& theme) { return theme.ansiBright[4]; }},
                    AuraCase{"LastBright", 15, [](const Theme& theme) { return theme.ansiBright[7]; }},
                    AuraCase{"FirstXterm", 16, [](const Theme&) { return Theme::xterm256Color(16); }},
                    AuraCase{"Xterm200", 200, [](const Theme&) { return Theme::xterm256Color(200); }},
                    AuraCase{"NegativeIsTheAccent", -1, [](const Theme& theme) { return theme.accent; }}),
    [](const auto& row) { return row.param.name; });

TEST_F(PaneTabStripTest, CellsTakeTheWorkspaceAuraAndFollowItsChanges) {
    show(2);
    EXPECT_EQ(cellAt(0)->content().auraColor, app->theme().accent);
    workspace->setColorIndex(12);
    EXPECT_EQ(cellAt(1)->content().auraColor, app->theme().ansiBright[4]);
}

TEST_F(PaneTabStripTest, TitlesFallBackToThePaneThenToTab) {
    show({PaneKind::terminal, PaneKind::terminal, PaneKind::browser}, 600, {"", std::nullopt, "<b>Mine</b>"});
    const auto paneTitle = app->paneDisplayTitle(leafIds[0], *workspace);
    ASSERT_TRUE(paneTitle && !paneTitle->empty());
    EXPECT_EQ(cellAt(0)->content().title.toStdString(), *paneTitle) << "an empty custom title is no title";
    EXPECT_EQ(cellAt(2)->content().title, "<b>Mine</b>");
    EXPECT_EQ(cellAt(2)->toolTip().contains("&lt;b&gt;"), true) << "the title tooltip stays plain text";

    // A pane tab whose focused pane has gone has no display title.
    auto paneTabs = workspace->paneTabs();
    paneTabs[1].focusedPaneID = Uuid::random();
    workspace->setPaneTabs(paneTabs);
    EXPECT_EQ(cellAt(1)->content().title, "Tab");
    EXPECT_EQ(cellAt(1)->toolTip(), "Tab");
    EXPECT_EQ(cellAt(1)->content().kindIcon, "terminal");
}

TEST_F(PaneTabStripTest, KindIconsFollowTheFocusedPane) {
    const std::vector<std::pair<PaneKind, QString>> table{
        {PaneKind::terminal, "terminal"},
        {PaneKind::browser, "globe"},
        {PaneKind::gitReview, "arrow.triangle.branch"},
        {PaneKind::pullRequest, "arrow.triangle.pull"},
        {PaneKind::fileViewer, "doc.text"},
        {PaneKind::automations, "calendar.badge.clock"},
        {PaneKind::swarm, "point.3.connected.trianglepath.dotted"},
        {PaneKind::race, "flag.checkered"},
        {PaneKind::claudeChat, "bubble.left.and.text.bubble.right"},
    };
    std::vector<PaneKind> kinds;
    for (const auto& [kind, symbol] : table)
        kinds.push_back(kind);
    show(kinds, 2000);
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(cellAt(int(i))->content().kindIcon, table[i].second) << i;
        EXPECT_TRUE(SymbolIcon::exists(table[i].second)) << table[i].second.toStdString();
    }
}

// Colours the strip's picture should hold, over the window's background.
QColor over(const QColor& below, const Color& paint, double opacity) {
    const QColor top = paint.toQColor();
    auto mix = [&](double a, double b) { return int(std::lround(a * (1 - opacity) + b * opacity)); };
    return QColor(mix(below.redF() * 255, top.redF() * 255), mix(below.greenF() * 255, top.greenF() * 255),
                  mix(below.blueF() * 255, top.blueF() * 255));
}

void expectNear(const QColor& actual, const QColor& expected, const std::string& what) {
    EXPECT_LE(std::abs(actual.red() - expected.red()), 2) << what << " " << actual.name().toStdString() << " vs "
                                                          << expected.name().toStdString();
    EXPECT_LE(std::abs(actual.green() - expected.green()), 2) << what;
    EXPECT_LE(std::abs(actual.blue() - expected.blue()), 2) << what;
}

class Attention : public PaneTabStripTest {
public:
    void block(int paneTab) {
        auto& tracker = app->agentTrackers().insert(leafIds[std::size_t(paneTab)],
                                                    std::make_unique<CLIAgentSessionTracker>());
        CLIAgentEvent event;
        event.type = CLIAgentEventType::permissionRequest;
        event.agent = "claude";
        tracker.apply(event);
        ASSERT_TRUE(tracker.status().isBlocked());
        app->setAgentStateGeneration(app->agentStateGeneration() + 1);
    }
};

TEST_F(Attention, TheCloseButtonReplacesTheDotOnActiveAndHoveredCells) {
    show(4);
    for (int i : {0, 1, 2})
        block(i);
    moveTo(cellCentre(1));
    settle();

    EXPECT_TRUE(cellAt(0)->closeButton()->isVisible()) << "active";
    EXPECT_FALSE(cellAt(0)->showsAttentionDot());
    EXPECT_TRUE(cellAt(1)->closeButton()->isVisible()) << "hovered";
    EXPECT_FALSE(cellAt(1)->showsAttentionDot());
    EXPECT_FALSE(cellAt(2)->closeButton()->isVisible());
    EXPECT_TRUE(cellAt(2)->showsAttentionDot());
    EXPECT_FALSE(cellAt(3)->closeButton()->isVisible());
    EXPECT_FALSE(cellAt(3)->showsAttentionDot()) << "no agent";

    const Theme& theme = app->theme();
    const QColor background = theme.background.toQColor();
    const int w = 600 - 36;
    const int cell = w / 4;
    // The dot sits in the middle of the trailing slot, in the theme's yellow.
    expectNear(pixel({2 * cell + cell - 6 - 8, 19}), theme.ansiNormal[3].toQColor(), "dot");
    // The 8% tint lies over the inactive cell that waits, not over the one with no agent.
    expectNear(pixel({2 * cell + 60, 4}), over(background, theme.ansiNormal[3], 0.08), "tint");
    expectNear(pixel({3 * cell + 60, 4}), background, "plain cell");
    // The active cell never shows the tint: only its 7% fill.
    expectNear(pixel({60, 4}), over(background, theme.foreground, 0.07), "active cell");
}

TEST_F(Attention, AFinishedTurnNotYetSeenCountsToo) {
    show(2);
    auto& tracker = app->agentTrackers().insert(leafIds[1], std::make_unique<CLIAgentSessionTracker>());
    tracker.isPaneVisible = [] { return false; };
    tracker.userInput(true);
    for (auto type : {CLIAgentEventType::promptSubmit, CLIAgentEventType::stop}) {
        CLIAgentEvent event;
        event.type = type;
        event.agent = "claude";
        tracker.apply(event);
    }
    ASSERT_TRUE(tracker.hasUnseenCompletion());
    app->setAgentStateGeneration(app->agentStateGeneration() + 1);
    EXPECT_TRUE(cellAt(1)->showsAttentionDot());
}

TEST_F(PaneTabStripTest, CloseTooltipNamesTheChordWhileThereIsOne) {
    show(1);
    EXPECT_EQ(cellAt(0)->closeButton()->toolTip(), "Close tab (Ctrl+Alt+W)");
    AppSettings settings = app->settings();
    settings.shortcutOverrides["closeTab"] = KeyChord{"", 0};
    app->setSettings(settings);
    EXPECT_EQ(cellAt(0)->closeButton()->toolTip(), "Close tab");
}

TEST_F(PaneTabStripTest, TheCloseButtonAsksToCloseItsTab) {
    show(2);
    moveTo(cellCentre(1));
    settle();
    ASSERT_TRUE(cellAt(1)->closeButton()->isVisible());
    click(cellAt(1)->closeButton()->mapTo(windowWidget(), QPoint(8, 8)));
    ASSERT_TRUE(app->pendingPaneClose());
    EXPECT_EQ(workspace->paneTabs().size(), 2u) << "confirmation first";
}

TEST_F(PaneTabStripTest, EdgesFadeWhereTabsAreScrolledAway) {
    show(10);
    QScrollBar* bar = strip().scrollRow()->horizontalScrollBar();
    EXPECT_EQ(strip().fades(), (PaneTabEdgeFades{false, true}));
    bar->setValue(bar->maximum() / 2);
    EXPECT_EQ(strip().fades(), (PaneTabEdgeFades{true, true}));
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(strip().fades(), (PaneTabEdgeFades{true, false}));
    EXPECT_TRUE(strip().showsEdgeFades());
    // The leading edge fades into the background; further in the row is drawn whole.
    const QColor background = app->theme().background.toQColor();
    const QImage image = picture();
    expectNear(image.pixelColor(0, 37), background, "faded edge");
    EXPECT_NE(image.pixelColor(40, 37), background) << "the underline or fill further in";

    show(3);
    EXPECT_EQ(strip().fades(), (PaneTabEdgeFades{false, false}));
    EXPECT_FALSE(strip().showsEdgeFades());
}

TEST_F(PaneTabStripTest, ANewActiveTabIsScrolledToTheMiddle) {
    show(10);
    app->activatePaneTab(6, workspace.get());
    settle();
    const QScrollArea* row = strip().scrollRow();
    const int centre = 6 * 88 + 44 - row->horizontalScrollBar()->value();
    EXPECT_NEAR(centre, row->viewport()->width() / 2, 1);
}

// --- Renaming ---

void typeInto(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClicks(field, text);
}

TEST_F(PaneTabStripTest, ReturnCommitsTheDraftAndEscapeKeepsTheTitle) {
    show({PaneKind::terminal, PaneKind::terminal}, 600, {std::nullopt, "Old"});
    QTest::mouseDClick(window(), Qt::LeftButton, {}, cellCentre(0));
    ASSERT_TRUE(cellAt(0)->isRenaming());
    EXPECT_EQ(cellAt(0)->renameField()->text(), "") << "the fallback title is not copied";
    EXPECT_EQ(cellAt(0)->renameField()->placeholderText(), "Tab name");
    typeInto(cellAt(0)->renameField(), "Build");
    QTest::keyClick(cellAt(0)->renameField(), Qt::Key_Return);
    EXPECT_EQ(workspace->paneTabs()[0].customTitle, "Build");
    EXPECT_FALSE(cellAt(0)->isRenaming());
    EXPECT_FALSE(cellAt(0)->renameField()->isVisible());

    QTest::mouseDClick(window(), Qt::LeftButton, {}, cellCentre(1));
    ASSERT_TRUE(cellAt(1)->isRenaming());
    EXPECT_EQ(cellAt(1)->renameField()->text(), "Old");
    typeInto(cellAt(1)->renameField(), "Typed");
    QTest::keyClick(cellAt(1)->renameField(), Qt::Key_Escape);
    EXPECT_FALSE(cellAt(1)->isRenaming());
    auto* elsewhere = new QLineEdit(windowWidget());
    elsewhere->show();
    elsewhere->setFocus(Qt::MouseFocusReason); // the focus loss after the cancel commits nothing
    EXPECT_EQ(workspace->paneTabs()[1].customTitle, "Old");
    EXPECT_EQ(cellAt(1)->content().title, "Old");
}

TEST_F(PaneTabStripTest, LosingFocusCommitsAndBlanksClearTheCustomTitle) {
    show({PaneKind::terminal, PaneKind::terminal}, 600, {"Old", "Other"});
    auto* elsewhere = new QLineEdit(windowWidget());
    elsewhere->setGeometry(0, 50, 100, 24);
    elsewhere->show();

    QTest::mouseDClick(window(), Qt::LeftButton, {}, cellCentre(0));
    typeInto(cellAt(0)->renameField(), "Kept");
    elsewhere->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(workspace->paneTabs()[0].customTitle, "Kept");
    EXPECT_FALSE(cellAt(0)->isRenaming());

    QTest::mouseDClick(window(), Qt::LeftButton, {}, cellCentre(0));
    typeInto(cellAt(0)->renameField(), "   ");
    QTest::keyClick(cellAt(0)->renameField(), Qt::Key_Return);
    EXPECT_EQ(workspace->paneTabs()[0].customTitle, std::nullopt);
    EXPECT_EQ(cellAt(0)->content().title.toStdString(), *app->paneDisplayTitle(leafIds[0], *workspace));
}

TEST_F(PaneTabStripTest, AClickOnARenamingCellDoesNotSelectIt) {
    show(3);
    QTest::mouseClick(window(), Qt::RightButton, {}, cellCentre(2));
    ASSERT_TRUE(strip().contextMenu());
    strip().contextMenu()->actions()[2]->trigger(); // Rename Tab
    strip().contextMenu()->close();
    ASSERT_TRUE(cellAt(2)->isRenaming());
    click(cellPoint(2, {15, 19}));
    EXPECT_EQ(workspace->activePaneTabIndex(), 0);
    EXPECT_TRUE(cellAt(2)->isRenaming());
}

TEST_F(PaneTabStripTest, StartingASecondRenameCommitsTheFirst) {
    show(2);
    QTest::mouseDClick(window(), Qt::LeftButton, {}, cellCentre(0));
    typeInto(cellAt(0)->renameField(), "One");
    QTest::mouseDClick(window(), Qt::LeftButton, {}, cellCentre(1));
    EXPECT_EQ(workspace->paneTabs()[0].customTitle, "One");
    EXPECT_FALSE(cellAt(0)->isRenaming());
    EXPECT_TRUE(cellAt(1)->isRenaming());
}

TEST_F(PaneTabStripTest, ARenameSurvivesRefreshesOfTheStrip) {
    show(2);
    QTest::mouseDClick(window(), Qt::LeftButton, {}, cellCentre(1));
    typeInto(cellAt(1)->renameField(), "Draft");
    app->setAgentStateGeneration(app->agentStateGeneration() + 1);
    workspace->setColorIndex(2);
    EXPECT_TRUE(cellAt(1)->isRenaming());
    EXPECT_EQ(cellAt(1)->renameField()->text(), "Draft");
}

// --- Context menu ---

TEST_F(PaneTabStripTest, ContextMenuOffersTheTabActions) {
    show(1);
    QTest::mouseClick(window(), Qt::RightButton, {}, cellCentre(0));
    QMenu* menu = strip().contextMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menuTexts(menu), (std::vector<std::string>{"New Tab", "---", "Rename Tab", "---", "Close Tab",
                                                         "Close Other Tabs"}));
    EXPECT_FALSE(menu->actions()[5]->isEnabled()) << "one pane tab";
    menu->close();

    show(3);
    QTest::mouseClick(window(), Qt::RightButton, {}, cellCentre(1));
    menu = strip().contextMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->actions()[5]->isEnabled());
    const Uuid kept = paneTabIds[1];
    menu->actions()[5]->trigger();
    menu->close();
    ASSERT_EQ(workspace->paneTabs().size(), 1u);
    EXPECT_EQ(workspace->paneTabs()[0].id, kept);
    settle();
    EXPECT_EQ(strip().cells().size(), 1u);
}

// "New Tab" from a cell's menu: where the new terminal starts.
class NewTabFromMenu : public PaneTabStripTest {
public:
    void register_(int paneTab, const std::string& directory, std::optional<IsolationSpec> isolation = {}) {
        app->registerTerminal(leafIds[std::size_t(paneTab)], directory, std::nullopt, false, isolation, {});
    }
    // Chooses "New Tab" on the first cell and returns the new pane's session.
    const TerminalSession* openNewTab() {
        QTest::mouseClick(window(), Qt::RightButton, {}, cellCentre(0));
        QMenu* menu = strip().contextMenu();
        EXPECT_TRUE(menu);
        if (!menu)
            return nullptr;
        const std::size_t before = workspace->paneTabs().size();
        menu->actions()[0]->trigger();
        menu->close();
        EXPECT_EQ(workspace->paneTabs().size(), before + 1);
        EXPECT_EQ(workspace->activePaneTabIndex(), int(before)) << "the new tab is shown";
        const Uuid pane = workspace->paneTabs().back().focusedPaneID;
        EXPECT_EQ(workspace->leaf(pane)->kind, PaneKind::terminal);
        return app->terminalSessions().find(pane);
    }

    TempDir folders;
};

TEST_F(NewTabFromMenu, StartsInTheFocusedTerminalsDirectory) {
    show(2);
    const auto first = (folders.path() / "first").string();
    const auto second = (folders.path() / "second").string();
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    register_(0, second);
    register_(1, first);
    app->activatePaneTab(1, workspace.get());
    app->openAppPage(AppPage::dashboard);
    const TerminalSession* session = openNewTab();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->workingDirectory(), first);
    EXPECT_FALSE(session->isolation());
    EXPECT_EQ(app->activeAppPage(), std::nullopt) << "New Tab leaves the page";
}

TEST_F(NewTabFromMenu, ABrowserFocusedUsesTheFirstTerminal) {
    show({PaneKind::browser, PaneKind::terminal, PaneKind::terminal});
    const auto folder = (folders.path() / "one").string();
    std::filesystem::create_directories(folder);
    register_(1, folder);
    register_(2, folders.path().string());
    const TerminalSession* session = openNewTab();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->workingDirectory(), folder);
}

TEST_F(NewTabFromMenu, AnIsolatedSourceGivesItsHostFolder) {
    show(1);
    const auto host = folders.path() / "project";
    std::filesystem::create_directories(host / "sub");
    const IsolationSpec isolation{"kelvra-iso-0123456789ab", "default", host.string()};
    // A container path names no host folder: the session keeps the home folder as its working
    // directory until the shell reports one, while its host directory is the mounted folder.
    register_(0, "/workspace/sub", isolation);
    ASSERT_NE(app->terminalSessions().find(leafIds[0])->workingDirectory(), host.string());
    const TerminalSession* session = openNewTab();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->workingDirectory(), host.string());
    EXPECT_EQ(session->isolation(), isolation);
}

TEST_F(NewTabFromMenu, WithoutTerminalsItStartsInTheOriginFolder) {
    show({PaneKind::browser});
    workspace->setOriginDirectory(folders.path().string());
    const TerminalSession* session = openNewTab();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->workingDirectory(), folders.path().string());
    EXPECT_FALSE(session->isNativeTerminal());
}

TEST_F(PaneTabStripTest, TheNewTabButtonTogglesTheMenuAndPublishesItsPlace) {
    show(2);
    EXPECT_EQ(strip().newTabButton()->toolTip(), "New tab");
    click(strip().newTabButton()->mapTo(windowWidget(), strip().newTabButton()->rect().center()));
    EXPECT_TRUE(app->isNewTabMenuOpen());
    click(strip().newTabButton()->mapTo(windowWidget(), strip().newTabButton()->rect().center()));
    EXPECT_FALSE(app->isNewTabMenuOpen());
    const auto anchor = collectNewTabButtonAnchor(windowWidget());
    ASSERT_TRUE(anchor);
    EXPECT_EQ(*anchor, QRect(strip().newTabButton()->mapTo(windowWidget(), QPoint(0, 0)),
                             strip().newTabButton()->size()));
}

} // namespace
} // namespace kelvra::test

namespace kelvra::test {
namespace {

// Pictures for looking at: an active tab, a hovered one, one waiting for the user, and a row that
// scrolls with its trailing edge faded, in a dark and a light theme.
TEST_F(Attention, PicturesOfTheStripInBothThemes) {
    const QString folder = QStringLiteral(KELVRA_TEST_ARTIFACTS);
    QDir().mkpath(folder);
    for (const char* name : {"Dark", "Light"}) {
        app->setTheme(Theme::named(name));
        show({PaneKind::terminal, PaneKind::browser, PaneKind::gitReview, PaneKind::fileViewer}, 760,
             {"server", "docs — localhost:3000", "<b>review</b>", std::nullopt});
        workspace->setColorIndex(4);
        block(2);
        moveTo(outsideStrip() + QPoint(std::string(name) == "Dark" ? 1 : 2, 0));
        moveTo(cellCentre(1));
        settle();
        picture().scaled(picture().size() * 2).save(folder + QStringLiteral("/pane-tab-strip-%1.png").arg(name));

        show(12, 760);
        settle();
        picture().scaled(picture().size() * 2).save(folder + QStringLiteral("/pane-tab-strip-scrolling-%1.png").arg(name));
    }
}

} // namespace
} // namespace kelvra::test
