#include <QAbstractButton>
#include <QFontMetricsF>

#include <nlohmann/json.hpp>

#include "Blocks/ModalKeyCapture.h"
#include "DesignSystem/SymbolIcon.h"
#include "PaneOverlayFixture.h"
#include "PaneOverlays/ClosePaneConfirmationView.h"
#include "PaneOverlays/ModalCardParts.h"
#include "core/DataPaths.h"
#include "core/StoreFile.h"
#include "support/QtWait.h"

namespace kelvra::test {
namespace {

PaneCloseRequest paneRequest(int paneCount = 1, std::vector<std::string> agents = {}, bool closesWorkspace = false) {
    PaneCloseRequest request;
    request.target = PaneCloseRequest::Pane{Uuid::random()};
    request.title = "~/src/kelvra";
    request.icon = PaneCloseRequest::iconFor(PaneKind::terminal);
    request.paneCount = paneCount;
    request.activeAgents = std::move(agents);
    request.closesWorkspace = closesWorkspace;
    return request;
}

PaneCloseRequest tabRequest(int paneCount, std::vector<std::string> agents = {}, bool closesWorkspace = false) {
    PaneCloseRequest request = paneRequest(paneCount, std::move(agents), closesWorkspace);
    request.target = PaneCloseRequest::PaneTab{Uuid::random(), Uuid::random()};
    return request;
}

struct TextCase {
    const char* name;
    PaneCloseRequest request;
    ClosePaneConfirmationView::Texts expected;
};

class CloseConfirmationTexts : public testing::TestWithParam<TextCase> {};

TEST_P(CloseConfirmationTexts, FollowTheTargetTheCountAndTheAgents) {
    const auto texts = ClosePaneConfirmationView::texts(GetParam().request);
    EXPECT_EQ(texts.title, GetParam().expected.title);
    EXPECT_EQ(texts.confirmLabel, GetParam().expected.confirmLabel);
    EXPECT_EQ(texts.consequence, GetParam().expected.consequence);
    EXPECT_EQ(texts.agentWarning, GetParam().expected.agentWarning);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CloseConfirmationTexts,
    testing::Values(
        TextCase{"PaneWithNeighbours", paneRequest(),
                 {"Close this pane?", "Close Pane", "Its session ends immediately.", std::nullopt}},
        TextCase{"LastPaneOfTheWorkspace", paneRequest(1, {}, true),
                 {"Close this workspace?", "Close Workspace",
                  "Its session ends immediately. It's the last pane \u2014 the workspace closes with it.", std::nullopt}},
        TextCase{"OnlyTabWithThreePanes", tabRequest(3, {}, true),
                 {"Close this workspace?", "Close Workspace",
                  "All 3 panes and their sessions end immediately. It's the last tab \u2014 the workspace closes with it.",
                  std::nullopt}},
        TextCase{"TabWithOnePane", tabRequest(1), {"Close this tab?", "Close Tab", "Its session ends immediately.", std::nullopt}},
        TextCase{"OneAgentInATab", tabRequest(2, {"Codex"}),
                 {"Close this tab?", "Close Tab", "All 2 panes and their sessions end immediately.",
                  "Codex is still working in this tab."}},
        TextCase{"OneAgentInAPane", paneRequest(1, {"Claude Code"}),
                 {"Close this pane?", "Close Pane", "Its session ends immediately.",
                  "Claude Code is still working in this pane."}},
        TextCase{"OneNameTwice", tabRequest(2, {"Claude Code", "Claude Code"}),
                 {"Close this tab?", "Close Tab", "All 2 panes and their sessions end immediately.",
                  "Claude Code, Claude Code are still working here."}},
        TextCase{"SeveralAgents", tabRequest(3, {"Codex", "Gemini", "Amp"}),
                 {"Close this tab?", "Close Tab", "All 3 panes and their sessions end immediately.",
                  "Codex, Gemini, Amp are still working here."}}),
    [](const testing::TestParamInfo<TextCase>& row) { return std::string(row.param.name); });

TEST(CloseConfirmationIcons, EveryPaneKindsSymbolDraws) {
    for (const PaneKind kind : allPaneKinds)
        EXPECT_TRUE(SymbolIcon::exists(QString::fromUtf8(PaneCloseRequest::iconFor(kind).data())))
            << PaneCloseRequest::iconFor(kind);
}

class CloseConfirmation : public PaneOverlayTest {
public:
    ClosePaneConfirmationView* showCard(PaneCloseRequest request = paneRequest()) {
        app->setPendingPaneClose(request);
        card = new ClosePaneConfirmationView(*app, request);
        show(card);
        return card;
    }

    nlohmann::json savedSettings() const {
        const auto bytes = DataPaths::readBounded(SettingsStore::filePath(), 1 << 20);
        return bytes ? StoreFile::parse(*bytes) : nlohmann::json();
    }

    ClosePaneConfirmationView* card = nullptr;
};

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool confirms;
};

class CloseConfirmationKeys : public CloseConfirmation, public testing::WithParamInterface<KeyCase> {};

TEST_P(CloseConfirmationKeys, ConfirmOrCancelWhateverTheModifiers) {
    // A workspace whose one pane the request names: confirming really closes it.
    const Uuid paneID = Uuid::random();
    auto workspace = std::make_shared<WorkspaceTab>(WorkspaceTab::Fields{Uuid::random(), {}, {}, {}, {}, {}, {}, {}, {}});
    workspace->setPaneTabs({WorkspaceTab::PaneTab::forLeaf(PaneLeaf{paneID, PaneKind::terminal, std::nullopt}),
                            WorkspaceTab::PaneTab::forLeaf(PaneLeaf{Uuid::random(), PaneKind::terminal, std::nullopt})});
    app->addWorkspace(workspace);
    PaneCloseRequest request = paneRequest();
    request.target = PaneCloseRequest::Pane{paneID};
    showCard(request);
    press(GetParam().key, GetParam().modifiers);
    EXPECT_EQ(app->pendingPaneClose(), std::nullopt);
    EXPECT_EQ(workspace->paneTabs().size(), GetParam().confirms ? 1u : 2u);
    EXPECT_TRUE(app->toasts().empty()) << "no toast without the box ticked";
    EXPECT_TRUE(pane->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CloseConfirmationKeys,
    testing::Values(KeyCase{"Return", Qt::Key_Return, Qt::NoModifier, true},
                    KeyCase{"CtrlReturn", Qt::Key_Return, Qt::ControlModifier, true},
                    KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, true},
                    KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, false},
                    KeyCase{"ShiftEscape", Qt::Key_Escape, Qt::ShiftModifier, false}),
    [](const testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.name); });

TEST_F(CloseConfirmation, TypedLettersDoNothingAndCtrlChordsReachTheApplication) {
    showCard();
    for (const int key : {Qt::Key_A, Qt::Key_Q, Qt::Key_Space, Qt::Key_1})
        press(key);
    press(Qt::Key_X, Qt::ShiftModifier);
    EXPECT_TRUE(pane->text().isEmpty()) << "a key reached the pane behind the card";
    ASSERT_NE(app->pendingPaneClose(), std::nullopt);
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(applicationShortcuts, 1);
    EXPECT_NE(app->pendingPaneClose(), std::nullopt);
}

TEST_F(CloseConfirmation, DontAskAgainConfirmedTurnsTheSettingOffAndSaysSo) {
    showCard();
    card->dontAskAgainBox()->click();
    press(Qt::Key_Return);
    EXPECT_FALSE(app->settings().confirmPaneClose);
    ASSERT_EQ(app->toasts().size(), 1u);
    EXPECT_EQ(app->toasts().front().text, "Close confirmation off \u2014 re-enable in Settings \u25B8 Panes");
    EXPECT_EQ(app->toasts().front().kind, ToastKind::success);
    EXPECT_FALSE(app->toasts().front().isPersistent);
    EXPECT_TRUE(waitUntil([&] { return savedSettings().value("confirmPaneClose", true) == false; }))
        << "settings.json never held confirmPaneClose false";
    EXPECT_EQ(app->pendingPaneClose(), std::nullopt);
}

TEST_F(CloseConfirmation, DontAskAgainCancelledChangesNothing) {
    showCard();
    card->dontAskAgainBox()->click();
    QTest::mouseClick(card->cancelButton(), Qt::LeftButton, {}, card->cancelButton()->rect().center());
    EXPECT_EQ(app->pendingPaneClose(), std::nullopt);
    EXPECT_TRUE(app->settings().confirmPaneClose);
    EXPECT_TRUE(app->toasts().empty());
    EXPECT_FALSE(std::filesystem::exists(SettingsStore::filePath())) << "nothing had to be saved";
}

TEST_F(CloseConfirmation, TheConfirmButtonConfirms) {
    showCard();
    QTest::mouseClick(card->confirmButton(), Qt::LeftButton, {}, card->confirmButton()->rect().center());
    EXPECT_EQ(app->pendingPaneClose(), std::nullopt);
}

TEST_F(CloseConfirmation, OnceGoneNoMonitorRemainsAndTheCaptureIsBack) {
    const int before = ModalKeyCapture::activeCount();
    showCard();
    EXPECT_TRUE(card->hasKeyMonitor());
    EXPECT_EQ(ModalKeyCapture::activeCount(), before + 1);
    delete card;
    EXPECT_EQ(ModalKeyCapture::activeCount(), before);
    pane->setFocus();
    press(Qt::Key_A);
    EXPECT_EQ(pane->text(), "a") << "a monitor still swallows keys";
}

TEST_F(CloseConfirmation, AHiddenCardGivesTheKeyboardBack) {
    const int before = ModalKeyCapture::activeCount();
    showCard();
    card->hide();
    EXPECT_FALSE(card->hasKeyMonitor());
    EXPECT_EQ(ModalKeyCapture::activeCount(), before);
}

TEST_F(CloseConfirmation, AVeryLongTitleStaysOnOneLineInsideTheChip) {
    PaneCloseRequest request = paneRequest();
    request.title = "~/" + std::string(400, 'x') + "/the-end";
    showCard(request);
    QWidget* chip = card->chip();
    EXPECT_LE(chip->width(), ClosePaneConfirmationView::chipMaxWidth);
    EXPECT_LT(chip->height(), 2 * QFontMetricsF(chip->font()).height() + 4);
}

TEST_F(CloseConfirmation, LooksRightInDarkAndLightThemes) {
    for (const char* name : {"Dark", "Light"}) {
        app->setTheme(Theme::named(name));
        showCard(tabRequest(3, {"Claude Code", "Codex"}, true));
        card->adjustSize();
        const QImage image = picture(card, app->theme());
        save(image, QStringLiteral("close-confirmation-%1").arg(name));
        // The medallion's disc is centred under the red glow.
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 20);
        EXPECT_NE(centre, app->theme().background.toQColor()) << name << ": the head glow is missing";
        window.reset();
    }
}

} // namespace
} // namespace kelvra::test
