#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "PaneActionsFixture.h"
#include "support/GitRepoFixture.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtWait.h"

namespace kelvra {
namespace {

using test::LoopbackHttpServer;
using test::chatReply;
using Json = nlohmann::json;

class PaneHandoff : public test::PaneActionsTest {
protected:
    PaneHandoff() {
        m_pane = Uuid::random();
        addSessionPanes({m_pane}, workFolder().string());
    }
    void useServer() { ::setenv("OPENAI_BASE_URL", m_server.baseURL().c_str(), 1); }
    bool waitForToast(const std::string& text) {
        return test::waitUntil([&] { return toastWithText(text) != nullptr; });
    }

    Uuid m_pane;
    LoopbackHttpServer m_server;
};

TEST_F(PaneHandoff, WithoutProviderCopiesTheRawBriefWithoutAGeneratingToast) {
    setClipboard("before");
    choose(m_pane, {"Generate handoff", "Codex"});
    EXPECT_TRUE(model->toasts().empty()) << "nothing to wait for without a model";
    ASSERT_TRUE(waitForToast("Handoff for Codex copied (raw context \u2014 configure local AI for a summarized handoff)"));
    EXPECT_TRUE(clipboard().starts_with("# Handoff to Codex\n\nYou are Codex,")) << clipboard();
}

TEST_F(PaneHandoff, ASecondHandoffTakesOverTheGeneratingToastAndTheFirstResultRemovesIt) {
    useServer();
    // Codex's summary never comes; Gemini CLI's does.
    m_server.setHandler([](const LoopbackHttpServer::Request& request) {
        if (request.body.find("Handoff to Codex") != std::string::npos)
            return LoopbackHttpServer::Response::never();
        return LoopbackHttpServer::Response::json(chatReply("## Goal\nShip"));
    });

    choose(m_pane, {"Generate handoff", "Codex"});
    ASSERT_EQ(model->toasts().size(), 1u);
    const Toast first = model->toasts().front();
    EXPECT_EQ(first.text, "Generating handoff for Codex\u2026");
    EXPECT_TRUE(first.isPersistent);
    EXPECT_EQ(first.objectID, "generate_handoff");

    choose(m_pane, {"Generate handoff", "Gemini CLI"});
    ASSERT_EQ(model->toasts().size(), 1u);
    EXPECT_EQ(model->toasts().front().text, "Generating handoff for Gemini CLI\u2026");
    EXPECT_EQ(model->toasts().front().id, first.id) << "replaced in place";

    ASSERT_TRUE(waitForToast("Handoff for Gemini CLI copied to clipboard"));
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Handoff for Gemini CLI copied to clipboard"});
    EXPECT_EQ(clipboard(), "## Goal\nShip");
    EXPECT_TRUE(test::waitUntil([&] { return m_server.requests().size() == 2; })) << "Codex's request is still out";
}

TEST_F(PaneHandoff, AnEmptySummaryIsAnErrorAndLeavesTheClipboard) {
    useServer();
    m_server.enqueue(LoopbackHttpServer::Response::json(chatReply(" \n ")));
    setClipboard("before");
    choose(m_pane, {"Generate handoff", "Cursor"});
    ASSERT_TRUE(waitForToast("Handoff generation failed: provider returned an empty response"));
    EXPECT_EQ(toastWithText("Handoff generation failed: provider returned an empty response")->kind, ToastKind::error);
    EXPECT_EQ(toastWithText("Generating handoff for Cursor\u2026"), nullptr);
    EXPECT_EQ(clipboard(), "before");
}

TEST_F(PaneHandoff, AResultAfterThePaneClosedStillReportsAndTouchesNoPane) {
    useServer();
    m_server.enqueue(LoopbackHttpServer::Response::json(chatReply("summary")));
    choose(m_pane, {"Generate handoff", "OpenCode"});
    model->closePane(m_pane);
    ASSERT_FALSE(model->locatePane(m_pane));
    ASSERT_TRUE(waitForToast("Handoff for OpenCode copied to clipboard"));
    EXPECT_EQ(toastWithText("Generating handoff for OpenCode\u2026"), nullptr);
}

TEST_F(PaneHandoff, AGitResultAfterThePaneClosedOpensNothing) {
    test::GitRepoFixture repo;
    const Uuid pane = Uuid::random();
    addSessionPanes({pane}, repo.pathString());
    choose(pane, {"Open Git panel"});
    model->closePane(pane);
    ASSERT_FALSE(model->locatePane(pane));
    // The lookup ends either way; a split beside a closed pane cannot open.
    QCoreApplication::processEvents();
    EXPECT_FALSE(test::waitUntil([&] { return model->gitReviewModels().size() > 0; }, std::chrono::milliseconds(1500)));
    EXPECT_EQ(toastWithText("Not a Git repository"), nullptr);
}

} // namespace
} // namespace kelvra
