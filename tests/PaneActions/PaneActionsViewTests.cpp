#include <gtest/gtest.h>

#include <cstdlib>

#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <nlohmann/json.hpp>

#include "PaneActions/PromptImproverSheet.h"
#include "PaneActionsFixture.h"
#include "PaneActionsViews/PaneOptionsButton.h"
#include "PaneActionsViews/PromptImproverDialog.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtWait.h"
#include "support/TestEnvironment.h"

namespace kelvra {
namespace {

using test::LoopbackHttpServer;

void savePicture(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(KELVRA_TEST_ARTIFACTS);
    QDir().mkpath(folder);
    image.save(folder + QStringLiteral("/") + name + QStringLiteral(".png"));
}

std::vector<std::string> texts(const QMenu& menu) {
    std::vector<std::string> lines;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            lines.emplace_back("---");
        else if (action->menu())
            lines.push_back(action->text().toStdString() + " > " + std::to_string(action->menu()->actions().size()));
        else
            lines.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (disabled)"));
    }
    return lines;
}

class PaneActionsViews : public test::PaneActionsTest {};

TEST_F(PaneActionsViews, OptionsButtonRebuildsItsMenuOnEachOpening) {
    const Uuid pane = Uuid::random();
    addSessionPanes({pane}, test::testHome().string());
    PaneOptionsButton button(*model, pane);
    int renames = 0;
    button.setStartRename([&] { ++renames; });
    EXPECT_EQ(button.toolTip(), "Pane options");
    button.rebuildMenu();
    EXPECT_EQ(texts(*button.optionsMenu()),
              (std::vector<std::string>{"Terminal \u2014 ~ (disabled)", "Rename pane...", "---", "Generate handoff > 5",
                                        "Restore context from memory", "Recycle context (distill + clear)",
                                        "Create Git worktree...", "Open Git panel", "---", "Copy current path",
                                        "Copy output (200) > 4", "Open current directory"}));
    button.optionsMenu()->actions()[1]->trigger();
    EXPECT_EQ(renames, 1);

    AppSettings settings = model->settings();
    settings.copyOutputLineCount = 500;
    model->setSettings(settings);
    QMetaObject::invokeMethod(button.optionsMenu(), "aboutToShow");
    EXPECT_EQ(button.optionsMenu()->actions()[10]->text(), "Copy output (500)");

    for (const char* name : {"Dark", "Light"}) {
        model->setTheme(Theme::named(name));
        button.rebuildMenu();
        button.optionsMenu()->adjustSize();
        savePicture(button.optionsMenu()->grab().toImage(), QStringLiteral("pane-options-menu-%1").arg(name));
        savePicture(button.grab().toImage().scaled(72, 72), QStringLiteral("pane-options-button-%1").arg(name));
    }
}

class ImproverDialogView : public test::PaneActionsTest {
protected:
    ImproverDialogView() {
        m_pane = Uuid::random();
        addSessionPanes({m_pane}, workFolder().string());
        addTracker(m_pane).commandSubmitted("claude");
    }
    void configure() {
        AppSettings settings = model->settings();
        settings.aiBackend = AIBackend::local;
        settings.openAIBaseURL = m_server.baseURL();
        model->setSettings(settings);
    }
    static nlohmann::json reply(const std::string& text) {
        return {{"choices", {{{"message", {{"role", "assistant"}, {"content", text}}}}}}};
    }

    Uuid m_pane;
    LoopbackHttpServer m_server;
};

TEST_F(ImproverDialogView, ReturnImprovesBeforeAResultAndInsertsAfterIt) {
    configure();
    m_server.enqueue(LoopbackHttpServer::Response::json(reply("Fix the width.")));
    model->setActiveModal(AppModal::PromptImprover{m_pane, std::nullopt});
    PromptImproverDialog dialog(*model, m_pane, std::nullopt);
    dialog.show();
    ASSERT_TRUE(test::waitUntil([&] { return dialog.requestEditor()->hasFocus() || !dialog.isActiveWindow(); }));
    QTest::keyClicks(dialog.requestEditor(), "width");
    EXPECT_EQ(dialog.sheet().request(), "width");
    EXPECT_TRUE(dialog.improveButton()->isEnabled());
    EXPECT_FALSE(dialog.copyButton()->isVisible());

    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.sheet().improving());
    ASSERT_TRUE(test::waitUntil([&] { return dialog.sheet().hasResult() && !dialog.sheet().improving(); }));
    EXPECT_EQ(dialog.resultEditor()->toPlainText(), "Fix the width.");
    EXPECT_EQ(dialog.insertButton()->text(), "Insert into Claude Code");
    EXPECT_TRUE(dialog.copyButton()->isVisible());

    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_FALSE(model->activeModal());
    EXPECT_EQ(model->pendingInputInjection(), (std::pair{m_pane, std::string("Fix the width.")}));
    EXPECT_EQ(m_server.requests().size(), 1u);
}

TEST_F(ImproverDialogView, PicturesOfTheFourStates) {
    for (const char* name : {"Dark", "Light"}) {
        model->setTheme(Theme::named(name));
        configure();
        m_server.enqueue(LoopbackHttpServer::Response::json(
            reply("Objective — make the sidebar keep its width between launches.\n\nStore the width in the "
                  "settings on every drag end and read it back at start. Verify with the sidebar tests.")));
        m_server.enqueue(LoopbackHttpServer::Response::never());
        PromptImproverDialog dialog(*model, m_pane, std::nullopt);
        dialog.show();
        const auto picture = [&](const char* state) {
            dialog.adjustSize();
            savePicture(dialog.grab().toImage(), QStringLiteral("prompt-improver-%1-%2").arg(state, name));
        };
        dialog.sheet().setRequest("sidebar should remember its width");
        picture("idle");
        dialog.sheet().improve();
        picture("improving");
        ASSERT_TRUE(test::waitUntil([&] { return dialog.sheet().hasResult(); }));
        picture("result");
        dialog.sheet().improve();
        picture("improving-again");

        AppSettings settings = model->settings();
        settings.openAIBaseURL = "";
        model->setSettings(settings);
        PromptImproverDialog unconfigured(*model, m_pane, std::nullopt);
        unconfigured.show();
        unconfigured.adjustSize();
        savePicture(unconfigured.grab().toImage(), QStringLiteral("prompt-improver-unconfigured-%1").arg(name));
    }
}

} // namespace
} // namespace kelvra
