// Browser panes in the application model: their models, titles, layout and release, against real
// web pages served on the loopback interface.
#include "AppModelFixture.h"

#include "Settings/SettingsStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtWait.h"

#include <QPointer>

namespace kelvra {
namespace {

using Server = test::LoopbackHttpServer;

Server::Response page(const std::string& title) {
    return Server::Response::text("<html><head><title>" + title + "</title></head><body>x</body></html>", 200,
                                  "text/html");
}

class BrowserPaneTest : public test::AppModelTest {
public:
    BrowserPaneTest() {
        server.setHandler([](const Server::Request& request) {
            if (request.path == "/untitled")
                return Server::Response::text("<html><body>no title</body></html>", 200, "text/html");
            return page("Page " + request.path.substr(1));
        });
    }
    // A workspace of one browser pane tab, registered on `url`.
    Uuid openBrowser(const std::optional<std::string>& url) {
        const PaneLeaf leaf{Uuid::random(), PaneKind::browser, std::nullopt};
        model->registerBrowser(leaf.id, url);
        model->addWorkspace(test::workspaceOf({WorkspaceTab::PaneTab::forLeaf(leaf)}));
        return leaf.id;
    }
    BrowserPaneModel& browser(const Uuid& pane) const { return *model->browserModels().find(pane); }
    std::string url(const std::string& path) const { return server.baseURL() + path; }
    std::optional<std::string> title(const Uuid& pane) const {
        return model->paneDisplayTitle(pane, *model->tabs().front());
    }

    Server server;
};

TEST_F(BrowserPaneTest, ThePaneIsTitledAfterItsPageAndFollowsTitleChanges) {
    const Uuid pane = openBrowser(url("/one"));
    EXPECT_EQ(title(pane), "Browser");
    int republished = 0;
    QObject::connect(model.get(), &AppModel::paneTitleGenerationChanged, [&] { ++republished; });
    ASSERT_TRUE(test::waitUntil([&] { return title(pane) == "Page one"; }));
    EXPECT_GE(republished, 1);
    EXPECT_EQ(browser(pane).currentURLString(), url("/one"));

    const int before = republished;
    browser(pane).navigate(url("/two"));
    ASSERT_TRUE(test::waitUntil([&] { return title(pane) == "Page two"; }));
    EXPECT_GT(republished, before);

    browser(pane).navigate(url("/untitled"));
    ASSERT_TRUE(test::waitUntil([&] { return browser(pane).currentURLString() == url("/untitled"); }));
    ASSERT_TRUE(test::waitUntil([&] { return !browser(pane).pageTitle(); }));
    EXPECT_EQ(title(pane), "Browser");
}

TEST_F(BrowserPaneTest, NoAddressOpensABlankPage) {
    for (const std::optional<std::string>& address : {std::optional<std::string>(), std::optional<std::string>("")}) {
        BrowserPaneModel model(address);
        ASSERT_NE(model.page(), nullptr);
        ASSERT_TRUE(model.page()->isLoading());
        ASSERT_TRUE(test::waitUntil([&] { return !model.page()->isLoading(); }));
        EXPECT_EQ(model.page()->url(), QUrl("about:blank"));
        EXPECT_EQ(model.currentURLString(), std::nullopt);
        EXPECT_EQ(model.pageTitle(), std::nullopt);
        EXPECT_EQ(model.addressToRestore(), std::nullopt);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(BrowserPaneTest, RegisteringAgainReplacesThePanesModel) {
    const Uuid pane = openBrowser(url("/one"));
    QPointer<BrowserPaneModel> first = &browser(pane);
    model->registerBrowser(pane, url("/two"));
    EXPECT_NE(&browser(pane), first.data());
    EXPECT_EQ(model->browserModels().size(), 1u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(test::waitUntil([&] { return title(pane) == "Page two"; }));
}

TEST_F(BrowserPaneTest, ClosingThePaneReleasesItsModel) {
    const Uuid pane = openBrowser(url("/one"));
    openBrowser(std::nullopt);
    QPointer<BrowserPaneModel> released = &browser(pane);
    model->closePane(pane);
    EXPECT_FALSE(model->browserModels().contains(pane));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(released.isNull());
}

// The layout keeps the page's address, also while the page has not come up yet, and a restored
// pane opens it again under its own id.
TEST_F(BrowserPaneTest, TheLayoutKeepsTheAddressAndRestoreOpensIt) {
    const Uuid loaded = openBrowser(url("/one"));
    ASSERT_TRUE(test::waitUntil([&] { return browser(loaded).currentURLString().has_value(); }));
    const Uuid pending = openBrowser(url("/two"));
    const Uuid blank = openBrowser(std::nullopt);
    model->persistSession();
    model->waitForLayoutWrites();

    AppModel restored(AppSettings{}, std::make_unique<SettingsStore>(), scheduler);
    ASSERT_TRUE(restored.restoreSession());
    ASSERT_TRUE(restored.browserModels().contains(blank));
    EXPECT_EQ(restored.browserModels().find(blank)->addressToRestore(), std::nullopt);
    for (const auto& [pane, path] : {std::pair{loaded, "/one"}, std::pair{pending, "/two"}}) {
        const BrowserPaneModel* model = restored.browserModels().find(pane);
        ASSERT_TRUE(model) << path;
        ASSERT_TRUE(test::waitUntil([&, path = path] { return model->currentURLString() == url(path); })) << path;
    }
}

} // namespace
} // namespace kelvra
