#include "CrewModelFixture.h"

#include "Swarm/SwarmMemberLink.h"

namespace kelvra::test {

// Links over the application model's panes; each pane reports the display text of every prompt
// a link submits into it.
class SwarmMemberLinkTest : public CrewModelTest {
public:
    Uuid paneWithSession() {
        const Uuid id = pane(*addCrewWorkspace(1), 0);
        model->terminalSessions().find(id)->onCommandSubmitted = [this](const std::string& display) {
            shown.push_back(display);
        };
        return id;
    }
    std::unique_ptr<SwarmMemberLink> linkTo(const Uuid& id) {
        return std::make_unique<SwarmMemberLink>(id, id, crew().app(), scheduler, [this] { return now(); });
    }
    std::vector<std::string> shown;
};

TEST_F(SwarmMemberLinkTest, AKnownAgentIsReadyAtTheFirstTickAndGetsTheQueueInOrder) {
    const Uuid id = paneWithSession();
    trackerOf(id).commandSubmitted("claude");
    auto link = linkTo(id);
    EXPECT_TRUE(link->deliver("full text", std::string("shown")));
    EXPECT_TRUE(link->deliver("line one\nline two"));
    EXPECT_TRUE(link->deliver(std::string(91, 'x')));
    EXPECT_EQ(link->status(), SwarmMemberStatus::launching());
    advance(std::chrono::milliseconds(999));
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(link->lastDeliveredAt());
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(shown, (std::vector<std::string>{"shown", "line one line two", std::string(90, 'x') + "\u2026"}));
    EXPECT_EQ(link->lastDeliveredAt(), now());
    link->deliver(std::string(90, 'y'));
    EXPECT_EQ(shown.back(), std::string(90, 'y'));
    EXPECT_NE(link->status(), SwarmMemberStatus::launching());
}

TEST_F(SwarmMemberLinkTest, APlainShellIsReadyOnceEightSecondsPassedAndItIsQuiet) {
    const Uuid id = paneWithSession();
    auto link = linkTo(id);
    advance(std::chrono::seconds(7));
    EXPECT_FALSE(link->isReady());
    advance(std::chrono::seconds(1));
    EXPECT_TRUE(link->isReady());
    EXPECT_EQ(link->status(), SwarmMemberStatus::idle());
    EXPECT_TRUE(link->isSettled());
}

TEST_F(SwarmMemberLinkTest, TwoBlocksAndOneTurnEndFromAStatusSequence) {
    const Uuid id = paneWithSession();
    CLIAgentSessionTracker& tracker = trackerOf(id);
    tracker.apply(hookEvent(CLIAgentEventType::stop)); // success when the link subscribes
    auto link = linkTo(id);
    std::vector<std::optional<std::string>> blocks;
    int turns = 0;
    link->onBlocked = [&](const std::optional<std::string>& message) { blocks.push_back(message); };
    link->onTurnFinished = [&] { ++turns; };
    tracker.apply(hookEvent(CLIAgentEventType::promptSubmit));
    tracker.apply(hookEvent(CLIAgentEventType::permissionRequest, "Allow edit?"));
    tracker.apply(hookEvent(CLIAgentEventType::permissionRequest, "Allow run?"));
    tracker.apply(hookEvent(CLIAgentEventType::stop));
    tracker.apply(hookEvent(CLIAgentEventType::stop));
    EXPECT_EQ(blocks, (std::vector<std::optional<std::string>>{"Allow edit?", "Allow run?"}));
    EXPECT_EQ(turns, 1);
    EXPECT_FALSE(link->isSettled()) << "an agent with hook events never settles";
}

TEST_F(SwarmMemberLinkTest, ABlockedAgentShowsLaunchingUntilTheLinkIsReady) {
    const Uuid id = paneWithSession();
    trackerOf(id).apply(hookEvent(CLIAgentEventType::permissionRequest, "Allow?"));
    auto link = linkTo(id);
    EXPECT_EQ(link->status(), SwarmMemberStatus::launching());
    advance(std::chrono::seconds(1));
    EXPECT_EQ(link->status(), SwarmMemberStatus::needsYou("Allow?"));
}

TEST_F(SwarmMemberLinkTest, TeardownForgetsTheQueueAndTheCallbacks) {
    const Uuid id = paneWithSession();
    trackerOf(id).commandSubmitted("claude");
    auto link = linkTo(id);
    int turns = 0;
    link->onTurnFinished = [&] { ++turns; };
    link->deliver("never typed");
    link->teardown();
    advance(std::chrono::seconds(10));
    trackerOf(id).apply(hookEvent(CLIAgentEventType::stop));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(turns, 0);
    EXPECT_FALSE(link->onTurnFinished);
}

TEST_F(SwarmMemberLinkTest, AClosedPaneIsOfflineAndTakesNothing) {
    const Uuid id = paneWithSession();
    auto link = linkTo(id);
    model->closePane(id);
    EXPECT_EQ(link->status(), SwarmMemberStatus::offline());
    EXPECT_FALSE(link->deliver("hello"));
    EXPECT_EQ(link->captureOutput(40), "(pane is gone)");
    advance(std::chrono::seconds(10));
    EXPECT_FALSE(link->isReady());
}

} // namespace kelvra::test
