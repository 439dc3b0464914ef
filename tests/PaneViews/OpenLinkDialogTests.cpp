#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include "Blocks/ModalKeyCapture.h"
#include "PaneOverlayFixture.h"
#include "PaneOverlays/ModalCardParts.h"
#include "PaneOverlays/ClosePaneConfirmationView.h"
#include "PaneOverlays/DefaultBrowserApp.h"
#include "PaneOverlays/ModalCardLayer.h"
#include "PaneOverlays/OpenLinkDialogView.h"
#include "support/TempDir.h"

namespace kelvra::test {
namespace {

using Target = TerminalLinkTarget;

struct InsecureCase {
    const char* link;
    bool insecure;
};

class LinkSecurity : public testing::TestWithParam<InsecureCase> {};

TEST_P(LinkSecurity, WarnsOnlyForPlainLinksToOtherHosts) {
    EXPECT_EQ(OpenLinkDialogView::isInsecureRemote(QUrl(GetParam().link)), GetParam().insecure) << GetParam().link;
}

INSTANTIATE_TEST_SUITE_P(Table, LinkSecurity,
                         testing::Values(InsecureCase{"https://example.com/", false},
                                         InsecureCase{"HTTPS://example.com/", false},
                                         InsecureCase{"http://localhost:3000/app", false},
                                         InsecureCase{"http://LOCALHOST/", false},
                                         InsecureCase{"http://127.0.0.1:8080/", false},
                                         InsecureCase{"http://0.0.0.0/", false},
                                         InsecureCase{"http://[::1]:5173/", false},
                                         InsecureCase{"http://printer.local/", false},
                                         InsecureCase{"http://app.localhost/", false},
                                         InsecureCase{"http://example.com/", true},
                                         InsecureCase{"http://192.168.1.10/", true},
                                         InsecureCase{"http://10.0.0.2:8000/", true},
                                         InsecureCase{"ftp://files.example.com/a", true},
                                         InsecureCase{"file:///tmp/notes.txt", false}));

TEST(LinkSplit, HidesUserInformationAndKeepsPortPathQueryAndFragment) {
    using Runs = OpenLinkDialogView::LinkRuns;
    EXPECT_EQ(OpenLinkDialogView::linkRuns(QUrl("https://user:secret@example.com:8443/a/b?x=1#top")),
              (Runs{"https://", "example.com", ":8443/a/b?x=1#top"}));
    EXPECT_EQ(OpenLinkDialogView::linkRuns(QUrl("http://example.com@example.com/x")),
              (Runs{"http://", "example.com", "/x"}));
    EXPECT_EQ(OpenLinkDialogView::linkRuns(QUrl("file:///tmp/notes.txt")), (Runs{"file://", "", "/tmp/notes.txt"}));
}

TEST(LinkSplit, LongLinksAreCutInTheMiddle) {
    const QString link = "https://example.com/" + QString(300, 'a') + "/end";
    const QString cut = OpenLinkDialogView::middleCut(link, 120);
    EXPECT_EQ(cut.size(), 120);
    EXPECT_TRUE(cut.startsWith("https://example.com/aaa"));
    EXPECT_TRUE(cut.endsWith("aaa/end"));
    EXPECT_EQ(cut.count(QChar(0x2026)), 1);
    EXPECT_EQ(OpenLinkDialogView::middleCut("https://short", 120), "https://short");
}

class OpenLinkDialog : public PaneOverlayTest {
public:
    OpenLinkDialogView* showDialog(const QString& link = "https://example.com/docs",
                                   Target initial = Target::kelvraBrowser) {
        request = TerminalLinkRequest{Uuid::random(), QUrl(link), Uuid::random()};
        app->setPendingLinkOpen(request);
        dialog = new OpenLinkDialogView(*app, request, initial);
        show(dialog);
        return dialog;
    }

    // The target confirmed, told by the model's memory of it (set to the other one beforehand).
    std::optional<Target> confirmed(Target other) const {
        if (app->pendingLinkOpen())
            return std::nullopt;
        return app->lastLinkOpenTarget() == other ? std::optional<Target>() : app->lastLinkOpenTarget();
    }

    TerminalLinkRequest request;
    OpenLinkDialogView* dialog = nullptr;
};

struct LinkKeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    Target initial;
    std::optional<Target> confirms; // none: the dialog stays
};

class OpenLinkDialogKeys : public OpenLinkDialog, public testing::WithParamInterface<LinkKeyCase> {};

TEST_P(OpenLinkDialogKeys, ActAsTheTableSays) {
    const LinkKeyCase& row = GetParam();
    const Target unlikely = row.confirms == Target::kelvraBrowser ? Target::systemBrowser : Target::kelvraBrowser;
    app->setLastLinkOpenTarget(unlikely);
    showDialog("https://example.com/docs", row.initial);
    press(row.key, row.modifiers);
    if (row.confirms) {
        EXPECT_EQ(app->pendingLinkOpen(), std::nullopt);
        EXPECT_EQ(app->lastLinkOpenTarget(), *row.confirms);
    } else {
        EXPECT_EQ(app->pendingLinkOpen(), request);
    }
    EXPECT_TRUE(pane->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenLinkDialogKeys,
    testing::Values(
        LinkKeyCase{"One", Qt::Key_1, Qt::NoModifier, Target::systemBrowser, Target::kelvraBrowser},
        LinkKeyCase{"KeypadOne", Qt::Key_1, Qt::KeypadModifier, Target::systemBrowser, Target::kelvraBrowser},
        LinkKeyCase{"CtrlOne", Qt::Key_1, Qt::ControlModifier, Target::systemBrowser, Target::kelvraBrowser},
        LinkKeyCase{"Two", Qt::Key_2, Qt::NoModifier, Target::kelvraBrowser, Target::systemBrowser},
        LinkKeyCase{"KeypadTwo", Qt::Key_2, Qt::KeypadModifier, Target::kelvraBrowser, Target::systemBrowser},
        LinkKeyCase{"ReturnConfirmsTheSelection", Qt::Key_Return, Qt::NoModifier, Target::systemBrowser,
                    Target::systemBrowser},
        LinkKeyCase{"KeypadEnterConfirmsTheSelection", Qt::Key_Enter, Qt::KeypadModifier, Target::kelvraBrowser,
                    Target::kelvraBrowser},
        LinkKeyCase{"PlainLetter", Qt::Key_A, Qt::NoModifier, Target::kelvraBrowser, std::nullopt},
        LinkKeyCase{"PlainC", Qt::Key_C, Qt::NoModifier, Target::kelvraBrowser, std::nullopt}),
    [](const testing::TestParamInfo<LinkKeyCase>& row) { return std::string(row.param.name); });

TEST_F(OpenLinkDialog, TabAndArrowsFlipTheSelection) {
    showDialog("https://example.com/docs", Target::systemBrowser);
    press(Qt::Key_Tab);
    EXPECT_EQ(dialog->selection(), Target::kelvraBrowser);
    press(Qt::Key_Left);
    EXPECT_EQ(dialog->selection(), Target::systemBrowser);
    press(Qt::Key_Right);
    EXPECT_EQ(dialog->selection(), Target::kelvraBrowser);
    EXPECT_TRUE(dialog->card(Target::kelvraBrowser)->isSelected());
    EXPECT_FALSE(dialog->card(Target::systemBrowser)->isSelected());
    press(Qt::Key_Return);
    EXPECT_EQ(app->lastLinkOpenTarget(), Target::kelvraBrowser);
}

TEST_F(OpenLinkDialog, EscapeCancelsWithoutOpeningToastOrSettings) {
    app->setLastLinkOpenTarget(Target::systemBrowser);
    showDialog();
    dialog->rememberBox()->click();
    press(Qt::Key_Escape);
    EXPECT_EQ(app->pendingLinkOpen(), std::nullopt);
    EXPECT_TRUE(opener.urls.empty());
    EXPECT_TRUE(app->toasts().empty());
    EXPECT_EQ(app->settings().terminalLinkPolicy, AppSettings{}.terminalLinkPolicy);
    EXPECT_EQ(app->lastLinkOpenTarget(), Target::systemBrowser);
}

TEST_F(OpenLinkDialog, CtrlCCopiesTheWholeLinkAndCloses) {
    const QString link = "https://example.com/" + QString(400, 'z') + "?q=1";
    showDialog(link);
    EXPECT_TRUE(dialog->shownLink().contains(QChar(0x2026)));
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(app->pendingLinkOpen(), std::nullopt);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
    EXPECT_TRUE(opener.urls.empty());
}

TEST_F(OpenLinkDialog, OtherCtrlChordsReachTheApplication) {
    showDialog();
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(applicationShortcuts, 1);
    EXPECT_EQ(app->pendingLinkOpen(), request);
}

TEST_F(OpenLinkDialog, HoverSelectsAndLeavingKeepsTheSelection) {
    showDialog("https://example.com/docs", Target::kelvraBrowser);
    QWidget* second = dialog->card(Target::systemBrowser);
    QTest::mouseMove(window->windowHandle(), second->mapTo(window.get(), second->rect().center()));
    EXPECT_EQ(dialog->selection(), Target::systemBrowser);
    QTest::mouseMove(window->windowHandle(), pane->mapTo(window.get(), pane->rect().center()));
    EXPECT_EQ(dialog->selection(), Target::systemBrowser);
    press(Qt::Key_Return);
    EXPECT_EQ(app->lastLinkOpenTarget(), Target::systemBrowser);
    ASSERT_EQ(opener.urls.size(), 1u);
    EXPECT_EQ(opener.urls.front(), QUrl("https://example.com/docs"));
}

TEST_F(OpenLinkDialog, RememberIsPassedOnConfirm) {
    showDialog("https://example.com/docs", Target::kelvraBrowser);
    dialog->rememberBox()->click();
    press(Qt::Key_2);
    EXPECT_EQ(app->settings().terminalLinkPolicy, TerminalLinkPolicy::systemBrowser);
    EXPECT_EQ(app->toasts().size(), 1u);
}

TEST_F(OpenLinkDialog, WithoutRememberThePolicyStays) {
    showDialog("https://example.com/docs", Target::kelvraBrowser);
    press(Qt::Key_2);
    EXPECT_EQ(app->settings().terminalLinkPolicy, AppSettings{}.terminalLinkPolicy);
    EXPECT_TRUE(app->toasts().empty());
}

TEST_F(OpenLinkDialog, ClickingACardConfirmsItWhateverIsSelected) {
    app->setLastLinkOpenTarget(Target::kelvraBrowser);
    showDialog("https://example.com/docs", Target::kelvraBrowser);
    QWidget* second = dialog->card(Target::systemBrowser);
    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
    EXPECT_EQ(app->lastLinkOpenTarget(), Target::systemBrowser);
}

TEST_F(OpenLinkDialog, OnceGoneNoMonitorRemains) {
    const int before = ModalKeyCapture::activeCount();
    showDialog();
    EXPECT_EQ(ModalKeyCapture::activeCount(), before + 1);
    delete dialog;
    EXPECT_EQ(ModalKeyCapture::activeCount(), before);
    pane->setFocus();
    press(Qt::Key_B);
    EXPECT_EQ(pane->text(), "b");
}

TEST_F(OpenLinkDialog, ThePlainHttpWarningShowsOnlyForRemoteHosts) {
    showDialog("http://user:pw@example.com:8080/p?q#f");
    EXPECT_TRUE(dialog->showsWarning());
    EXPECT_EQ(dialog->shownLink(), "http://example.com:8080/p?q#f");
    window.reset();
    showDialog("http://localhost:3000/");
    EXPECT_FALSE(dialog->showsWarning());
}

// The desktop's default handler, from a mimeapps list in the test's own configuration folder.
void installDefaultBrowser(const QString& name) {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + "/.config");
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + "/.local/share") + "/applications";
    QDir().mkpath(config);
    QDir().mkpath(applications);
    // Where desktops keep it, and where older xdg-mime versions look.
    for (const QString& folder : {config, applications}) {
        QFile list(folder + "/mimeapps.list");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\nx-scheme-handler/https=kelvra-test-browser.desktop\n");
    }
    QFile entry(applications + "/kelvra-test-browser.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true %u\nIcon=kelvra-test-browser\n"
                 "[Desktop Action new-window]\nName=Not this one\n")
                    .toUtf8());
}

TEST_F(OpenLinkDialog, TheSecondCardNamesTheDesktopsBrowser) {
    installDefaultBrowser("Test Browser.app");
    showDialog();
    ASSERT_TRUE(dialog->browser());
    EXPECT_EQ(dialog->browser()->name, "Test Browser");
    EXPECT_EQ(dialog->card(Target::systemBrowser)->title(), "Test Browser");
}

// The choice is read from the lists in the desktop's order: the current desktop's own list before
// the common one, the configuration folder before the data folders.
TEST(DefaultBrowserLookup, TheDesktopsOwnListAndTheConfigurationFolderComeFirst) {
    test::TempDir dataDir;
    test::ScopedEnv desktop("XDG_CURRENT_DESKTOP", "Test:GNOME");
    test::ScopedEnv data("XDG_DATA_DIRS", dataDir.path().c_str());
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString applications = QString::fromStdString((dataDir.path() / "applications").string());
    QDir().mkpath(config);
    QDir().mkpath(applications);
    for (const char* id : {"first.desktop", "second.desktop", "third.desktop"})
        QFile(applications + '/' + id).open(QIODevice::WriteOnly);
    const auto writeList = [](const QString& path, const char* id) {
        QFile list(path);
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(QByteArray("[Default Applications]\nx-scheme-handler/https=") + id + "\n");
    };
    writeList(applications + "/mimeapps.list", "third.desktop");
    EXPECT_EQ(DefaultBrowserApp::defaultDesktopId("x-scheme-handler/https"), "third.desktop");
    writeList(config + "/mimeapps.list", "second.desktop");
    EXPECT_EQ(DefaultBrowserApp::defaultDesktopId("x-scheme-handler/https"), "second.desktop");
    writeList(config + "/gnome-mimeapps.list", "first.desktop");
    EXPECT_EQ(DefaultBrowserApp::defaultDesktopId("x-scheme-handler/https"), "first.desktop");
    QFile::remove(config + "/gnome-mimeapps.list");
    QFile::remove(config + "/mimeapps.list");
}

TEST_F(OpenLinkDialog, WithoutADefaultBrowserTheGenericTitleShows) {
    showDialog();
    EXPECT_FALSE(dialog->browser());
    EXPECT_EQ(dialog->card(Target::systemBrowser)->title(), "Default Browser");
    press(Qt::Key_2);
    EXPECT_EQ(opener.urls.size(), 1u) << "the link still goes to the system";
}

TEST_F(OpenLinkDialog, LooksRightInDarkAndLightThemes) {
    for (const char* name : {"Dark", "Light"}) {
        app->setTheme(Theme::named(name));
        showDialog("http://user@example.com:8080/" + QString(180, 'p') + "?query=1#fragment", Target::systemBrowser);
        dialog->card(Target::systemBrowser)->finishAnimations();
        dialog->adjustSize();
        const QImage image = picture(dialog, app->theme());
        save(image, QStringLiteral("open-link-dialog-%1").arg(name));
        EXPECT_NE(image.pixelColor(image.width() / 2, image.height() / 12), app->theme().background.toQColor()) << name;
        window.reset();
    }
}

} // namespace
} // namespace kelvra::test

namespace kelvra::test {
namespace {

class ModalCardHosting : public PaneOverlayTest {
public:
    void SetUp() override {
        auto* content = new QWidget;
        content->setMinimumSize(900, 700);
        show(content);
        linkLayer = new ModalCardLayer(*app, ModalCardLayer::Kind::openLink, window.get());
        closeLayer = new ModalCardLayer(*app, ModalCardLayer::Kind::closeConfirmation, window.get());
    }

    void click(QPoint at) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at); }

    ModalCardLayer* linkLayer = nullptr;
    ModalCardLayer* closeLayer = nullptr;
};

TEST_F(ModalCardHosting, EachRequestGetsACardOverABackdropWhoseClickCancels) {
    const int capturedBefore = ModalKeyCapture::activeCount();
    EXPECT_FALSE(linkLayer->isVisible());
    app->setPendingLinkOpen(TerminalLinkRequest{Uuid::random(), QUrl("https://example.com"), Uuid::random()});
    ASSERT_NE(linkLayer->card(), nullptr);
    EXPECT_TRUE(linkLayer->isVisible());
    EXPECT_EQ(linkLayer->geometry(), window->rect());
    linkLayer->backdropFade().setCurrentTime(linkLayer->backdropFade().duration());
    EXPECT_DOUBLE_EQ(linkLayer->backdropOpacity(), 0.45);
    QPointer<QWidget> first = linkLayer->card();
    // A click on the card's own empty area keeps it; one beside it cancels.
    auto* dialog = qobject_cast<OpenLinkDialogView*>(first.data());
    ASSERT_NE(dialog, nullptr);
    click(dialog->mapTo(window.get(), QPoint(dialog->width() / 2, 40)));
    EXPECT_NE(app->pendingLinkOpen(), std::nullopt);
    click(QPoint(5, window->height() - 5));
    EXPECT_EQ(app->pendingLinkOpen(), std::nullopt);
    EXPECT_TRUE(first.isNull()) << "the card goes with its request";
    EXPECT_EQ(ModalKeyCapture::activeCount(), capturedBefore);

    app->setPendingPaneClose(PaneCloseRequest{Uuid::random(), PaneCloseRequest::Pane{Uuid::random()}, "zsh", "terminal", 1, {}, false});
    ASSERT_NE(closeLayer->card(), nullptr);
    const Uuid second = Uuid::random();
    app->setPendingPaneClose(PaneCloseRequest{second, PaneCloseRequest::Pane{Uuid::random()}, "zsh", "terminal", 1, {}, false});
    EXPECT_EQ(qobject_cast<ClosePaneConfirmationView*>(closeLayer->card())->request().id, second) << "a new request, a new card";
    EXPECT_EQ(ModalKeyCapture::activeCount(), capturedBefore + 1);
    press(Qt::Key_Escape);
    EXPECT_EQ(app->pendingPaneClose(), std::nullopt);
    EXPECT_EQ(closeLayer->card(), nullptr);
}

} // namespace
} // namespace kelvra::test
