// Links clicked in terminal output: where they open, the open-link dialog's choices, and the lock
// and the gate that keep clicks from doing anything.
#include "AppModelFixture.h"
#include "LockAndAccountFixture.h"
#include "OpenedUrls.h"

#include "Settings/SettingsStore.h"
#include "Workspaces/RowName.h"
#include "core/StoreFile.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtWait.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace kelvra {
namespace {

using Kind = AccountPhase::Kind;
using Target = TerminalLinkTarget;

class TerminalLinkTest : public test::LockAndAccountTest {
public:
    TerminalLinkTest() {
        install(AccountPhase::of(Kind::disabled), test::LockState::unlocked);
        for (const char* scheme : schemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    }
    ~TerminalLinkTest() override {
        for (const char* scheme : schemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Two workspaces of one terminal pane each; the second is shown.
    void openWorkspaces() {
        for (int i = 0; i < 2; ++i) {
            auto workspace = test::workspaceWithPanes({1});
            panes.push_back(workspace->focusedPaneID());
            model->addWorkspace(workspace);
        }
        model->setActiveTabIndex(1);
    }
    void setPolicy(TerminalLinkPolicy policy) {
        AppSettings settings = model->settings();
        settings.terminalLinkPolicy = policy;
        model->setSettings(settings);
    }
    // Browser panes of the workspace, each alone in its pane tab, with their models.
    std::vector<Uuid> browserPaneTabs(int workspace) const {
        std::vector<Uuid> found;
        for (const auto& paneTab : model->tabs()[std::size_t(workspace)]->paneTabs()) {
            const PaneLeaf* leaf = paneTab.paneTree.asLeaf();
            if (leaf && leaf->kind == PaneKind::browser) {
                EXPECT_TRUE(model->browserModels().contains(leaf->id));
                found.push_back(leaf->id);
            }
        }
        return found;
    }
    const BrowserPaneModel* browserOf(const Uuid& pane) const { return model->browserModels().find(pane); }

    static constexpr const char* schemes[] = {"https", "http", "mailto", "file", "ssh"};
    // A web page nobody serves: the browser pane may try it without reaching the network.
    const QUrl webLink{QString::fromStdString("http://127.0.0.1:" +
                                              std::to_string(test::LoopbackHttpServer::closedPort()) + "/page")};
    test::OpenedUrls opened;
    std::vector<Uuid> panes;
};

struct PolicyRow {
    std::string name;
    TerminalLinkPolicy policy;
    bool shift;
    std::optional<Target> opensIn; // none: the dialog asks
};

class LinkPolicyTable : public TerminalLinkTest, public testing::WithParamInterface<PolicyRow> {};

TEST_P(LinkPolicyTable, OpensWhereThePolicyAndShiftSay) {
    openWorkspaces();
    setPolicy(GetParam().policy);
    const Qt::KeyboardModifiers modifiers =
        (GetParam().shift ? Qt::ShiftModifier : Qt::NoModifier) | Qt::ControlModifier | Qt::AltModifier;
    model->openTerminalLink(webLink, panes[1], modifiers);
    const auto& opensIn = GetParam().opensIn;
    EXPECT_EQ(model->pendingLinkOpen().has_value(), !opensIn);
    EXPECT_EQ(opened.urls, opensIn == Target::systemBrowser ? std::vector<QUrl>{webLink} : std::vector<QUrl>{});
    EXPECT_EQ(browserPaneTabs(1).size(), opensIn == Target::kelvraBrowser ? 1u : 0u);
    if (!opensIn) {
        EXPECT_EQ(model->pendingLinkOpen()->url, webLink);
        EXPECT_EQ(model->pendingLinkOpen()->paneID, panes[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Policies, LinkPolicyTable,
    testing::Values(PolicyRow{"AskAsks", TerminalLinkPolicy::ask, false, std::nullopt},
                    PolicyRow{"AskAsksWithShift", TerminalLinkPolicy::ask, true, std::nullopt},
                    PolicyRow{"KelvraOpensTheAppBrowser", TerminalLinkPolicy::kelvraBrowser, false, Target::kelvraBrowser},
                    PolicyRow{"KelvraWithShiftOpensTheSystem", TerminalLinkPolicy::kelvraBrowser, true,
                              Target::systemBrowser},
                    PolicyRow{"SystemOpensTheSystem", TerminalLinkPolicy::systemBrowser, false, Target::systemBrowser},
                    PolicyRow{"SystemWithShiftOpensTheAppBrowser", TerminalLinkPolicy::systemBrowser, true,
                              Target::kelvraBrowser}),
    [](const auto& row) { return test::rowName(row); });

// Output of any program can hold a link; only web links may open without the user's say.
TEST_F(TerminalLinkTest, LinksOtherThanWebLinksAlwaysAsk) {
    openWorkspaces();
    setPolicy(TerminalLinkPolicy::systemBrowser);
    for (const char* link : {"mailto:someone@example.com", "file:///etc/passwd", "ssh://host"}) {
        model->openTerminalLink(QUrl(QString::fromLatin1(link)), panes[0], Qt::NoModifier);
        ASSERT_TRUE(model->pendingLinkOpen()) << link;
        EXPECT_EQ(model->pendingLinkOpen()->url, QUrl(QString::fromLatin1(link)));
    }
    EXPECT_TRUE(opened.urls.empty());
    const QUrl capitals(QString::fromStdString("HTTPS://example.com/x"));
    model->openTerminalLink(capitals, panes[0], Qt::NoModifier);
    EXPECT_EQ(opened.urls, std::vector<QUrl>{capitals});

    model->confirmPendingLinkOpen(Target::systemBrowser, false);
    EXPECT_EQ(opened.urls.back(), QUrl(QString::fromLatin1("ssh://host")));
}

struct BlockRow {
    std::string name;
    Kind account;
    test::LockState lock;
};

class LinkWhileBlocked : public TerminalLinkTest, public testing::WithParamInterface<BlockRow> {};

TEST_P(LinkWhileBlocked, ClickDoesNothing) {
    install(AccountPhase::of(GetParam().account), GetParam().lock);
    openWorkspaces();
    setPolicy(TerminalLinkPolicy::systemBrowser);
    for (const QUrl& link : {webLink, QUrl(QString::fromLatin1("mailto:someone@example.com"))})
        model->openTerminalLink(link, panes[0], Qt::NoModifier);
    EXPECT_TRUE(opened.urls.empty());
    EXPECT_FALSE(model->pendingLinkOpen());
}

INSTANTIATE_TEST_SUITE_P(Covers, LinkWhileBlocked,
                         testing::Values(BlockRow{"AppLock", Kind::disabled, test::LockState::locked},
                                         BlockRow{"AccountGate", Kind::signedOut, test::LockState::unlocked}),
                         [](const auto& row) { return test::rowName(row); });

TEST_F(TerminalLinkTest, AppBrowserOpensANewPaneTabInTheClickedPanesWorkspaceAndShowsIt) {
    openWorkspaces();
    setPolicy(TerminalLinkPolicy::kelvraBrowser);
    model->setActiveAppPage(AppPage::dashboard);
    model->openTerminalLink(webLink, panes[0], Qt::NoModifier);
    model->openTerminalLink(webLink, panes[0], Qt::NoModifier);

    EXPECT_EQ(model->activeTabIndex(), 0);
    EXPECT_EQ(model->activeAppPage(), std::nullopt);
    const auto& workspace = *model->tabs()[0];
    ASSERT_EQ(workspace.paneTabs().size(), 3u);
    EXPECT_EQ(workspace.activePaneTabIndex(), 2);
    const auto browsers = browserPaneTabs(0);
    ASSERT_EQ(browsers.size(), 2u) << "every link gets a pane tab of its own";
    EXPECT_EQ(workspace.paneTabs()[2].focusedPaneID, browsers[1]);
    EXPECT_EQ(browserOf(browsers[1])->addressToRestore(), webLink.toString().toStdString());
    EXPECT_TRUE(browserPaneTabs(1).empty());
}

TEST_F(TerminalLinkTest, ClosedSourcePaneUsesTheActiveWorkspaceAndNoWorkspaceUsesTheSystem) {
    setPolicy(TerminalLinkPolicy::kelvraBrowser);
    model->openTerminalLink(webLink, Uuid::random(), Qt::NoModifier);
    EXPECT_EQ(opened.urls, std::vector<QUrl>{webLink});
    EXPECT_EQ(model->browserModels().size(), 0u);

    openWorkspaces();
    model->closePane(panes[0]);
    model->openTerminalLink(webLink, panes[0], Qt::NoModifier);
    EXPECT_EQ(opened.urls.size(), 1u);
    EXPECT_EQ(browserPaneTabs(model->activeTabIndex()).size(), 1u);
}

struct ConfirmRow {
    std::string name;
    Target target;
    bool remember;
    TerminalLinkPolicy policyAfter;
    std::optional<std::string> toast;
};

class ConfirmPendingLink : public TerminalLinkTest, public testing::WithParamInterface<ConfirmRow> {};

TEST_P(ConfirmPendingLink, OpensTheLinkAndRemembersWhenAsked) {
    openWorkspaces();
    model->openTerminalLink(webLink, panes[0], Qt::NoModifier);
    model->confirmPendingLinkOpen(GetParam().target, GetParam().remember);

    EXPECT_FALSE(model->pendingLinkOpen());
    EXPECT_EQ(model->lastLinkOpenTarget(), GetParam().target);
    EXPECT_EQ(model->settings().terminalLinkPolicy, GetParam().policyAfter);
    const bool system = GetParam().target == Target::systemBrowser;
    EXPECT_EQ(opened.urls, system ? std::vector<QUrl>{webLink} : std::vector<QUrl>{});
    EXPECT_EQ(browserPaneTabs(0).size(), system ? 0u : 1u);
    if (GetParam().toast) {
        ASSERT_EQ(model->toasts().size(), 1u);
        EXPECT_EQ(model->toasts().front().text, *GetParam().toast);
        EXPECT_EQ(model->toasts().front().detail, "Switch back to Ask in Settings \u25B8 Terminal");
        const auto policy = std::string(rawValue(GetParam().policyAfter));
        EXPECT_TRUE(test::waitUntil([&] {
            const auto bytes = DataPaths::readBounded(SettingsStore::filePath(), 1 << 20);
            return bytes && StoreFile::parse(*bytes).value("terminalLinkPolicy", "") == policy;
        })) << "settings.json holds " << policy;
        // The next web link opens without asking.
        model->openTerminalLink(webLink, panes[0], Qt::NoModifier);
        EXPECT_FALSE(model->pendingLinkOpen());
    } else {
        EXPECT_TRUE(model->toasts().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ConfirmPendingLink,
    testing::Values(ConfirmRow{"AppBrowserRemembered", Target::kelvraBrowser, true, TerminalLinkPolicy::kelvraBrowser,
                               "Links now open in the Kelvra browser"},
                    ConfirmRow{"SystemRemembered", Target::systemBrowser, true, TerminalLinkPolicy::systemBrowser,
                               "Links now open in the Default browser"},
                    ConfirmRow{"SystemOnce", Target::systemBrowser, false, TerminalLinkPolicy::ask, std::nullopt},
                    ConfirmRow{"AppBrowserOnce", Target::kelvraBrowser, false, TerminalLinkPolicy::ask, std::nullopt}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(TerminalLinkTest, CopyPutsTheLinkOnTheClipboardAndOpensNothing) {
    openWorkspaces();
    const QUrl link(QString::fromLatin1("https://example.com/a%20b?q=1"));
    model->openTerminalLink(link, panes[0], Qt::NoModifier);
    model->copyPendingLink();
    EXPECT_FALSE(model->pendingLinkOpen());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1("https://example.com/a%20b?q=1"));
    ASSERT_EQ(model->toasts().size(), 1u);
    EXPECT_EQ(model->toasts().front().text, "Link copied");
    EXPECT_EQ(model->toasts().front().detail, std::nullopt);
    EXPECT_TRUE(opened.urls.empty());
    EXPECT_TRUE(browserPaneTabs(0).empty());
}

TEST_F(TerminalLinkTest, WithoutARequestConfirmAndCopyDoNothingAndCancelKeepsTheLastChoice) {
    openWorkspaces();
    model->confirmPendingLinkOpen(Target::systemBrowser, true);
    model->copyPendingLink();
    EXPECT_TRUE(model->toasts().empty());
    EXPECT_EQ(model->lastLinkOpenTarget(), Target::kelvraBrowser);
    EXPECT_EQ(model->settings().terminalLinkPolicy, TerminalLinkPolicy::ask);

    model->openTerminalLink(webLink, panes[0], Qt::NoModifier);
    model->setPendingLinkOpen(std::nullopt); // the dialog's cancel
    EXPECT_TRUE(opened.urls.empty());
    EXPECT_EQ(model->lastLinkOpenTarget(), Target::kelvraBrowser);
}

} // namespace
} // namespace kelvra
