#include "CrewTeamFixture.h"

#include "Crew/CrewPolicy.h"

namespace kelvra::test {

namespace {

CrewMail waiting(const std::string& sender, bool held) {
    return {Uuid::random(), sender, "body", "text of " + sender, "label of " + sender, Date{}, held};
}

} // namespace

// --- Roster ---

TEST_F(CrewTeamTest, PresenceFollowsTheSessionTheAgentAndTheReservation) {
    seatCrew({"Ada", "Bo"}, {"Ada"});
    const Uuid ada = paneOf("Ada");
    const Uuid bo = paneOf("Bo");
    EXPECT_EQ(crew().presence(Uuid::random()), CrewPresence::offline()) << "no session";
    EXPECT_EQ(crew().presence(bo), CrewPresence::offline()) << "no agent, not reserved";
    crew().runtimeRecord(bo).isPreparing = true;
    EXPECT_EQ(crew().presence(bo), CrewPresence::launching());
    crew().runtimeRecord(bo).isPreparing = false;
    crew().runtimeRecord(bo).pendingUntil = now() + std::chrono::seconds(1);
    EXPECT_EQ(crew().presence(bo), CrewPresence::launching());
    advance(std::chrono::seconds(2));
    EXPECT_EQ(crew().presence(bo), CrewPresence::offline());

    launchAgent(bo);
    EXPECT_EQ(crew().presence(bo), CrewPresence::launching()) << "its prompt is not ready for 6 s";
    trackerOf(ada).apply(hookEvent(CLIAgentEventType::permissionRequest, "Allow rm?"));
    EXPECT_EQ(crew().presence(ada), CrewPresence::needsInput("Allow rm?"));
    trackerOf(ada).apply(hookEvent(CLIAgentEventType::stop));
    EXPECT_EQ(crew().presence(ada), CrewPresence::idle());
}

TEST_F(CrewTeamTest, MembersListTheOrchestratorFirstThenByJoinTimeAndVanishWithTheCrewOff) {
    seatCrew({"Ada", "Bo", "Cy"});
    EXPECT_EQ(namesOf(crew().members(workspaceID())), "Ada/orchestrator,Bo/worker,Cy/worker");
    crew().makeOrchestrator(paneOf("Cy"));
    EXPECT_EQ(namesOf(crew().members(workspaceID())), "Cy/orchestrator,Ada/worker,Bo/worker");
    setCrewSettings(false, false);
    EXPECT_TRUE(crew().members(workspaceID()).empty());
    EXPECT_FALSE(crew().member(paneOf("Ada")));
    EXPECT_EQ(crew().orchestrator(workspaceID()), std::nullopt);
}

TEST_F(CrewTeamTest, WorkspaceTitlesAreSingleLineQuoteFreeAndShort) {
    seatCrew({"Ada"});
    const auto title = [&] { return crew().workspaceTitle(workspaceID()); };
    EXPECT_EQ(title(), "workspace");
    workspace()->setOriginDirectory("/home/me/projects/kelvra/");
    EXPECT_EQ(title(), "kelvra");
    workspace()->setCustomTitle("   ");
    EXPECT_EQ(title(), "kelvra") << "a blank custom title falls back to the origin";
    workspace()->setCustomTitle("Fix \"login\"\nnow");
    EXPECT_EQ(title(), "Fix 'login' now");
    workspace()->setCustomTitle(std::string(100, 'x'));
    EXPECT_EQ(title(), std::string(80, 'x'));
    EXPECT_EQ(crew().workspaceTitle(Uuid::random()), "workspace");
}

TEST_F(CrewTeamTest, RosterLinesDescribeEachMemberForTheCaller) {
    seatCrew({"Ada", "Bo"}, {"Ada"});
    const auto lines = crew().rosterLines(workspaceID(), paneOf("Bo"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, "Ada");
    EXPECT_EQ(lines[0].agentName, "Claude Code");
    EXPECT_EQ(lines[0].directory, folder().string());
    EXPECT_FALSE(lines[0].isCaller);
    EXPECT_EQ(lines[1].presence, CrewPresence::offline());
    EXPECT_TRUE(lines[1].isCaller);
}

TEST_F(CrewTeamTest, ClosingTheOrchestratorsPanePromotesTheEarliestPresentWorker) {
    seatCrew({"Ada", "Bo", "Cy"});
    model->closePane(paneOf("Ada"));
    advance(std::chrono::milliseconds(0));
    EXPECT_EQ(crew().orchestrator(workspaceID())->name, "Bo");
    const Toast* toast = toastWithText("Bo is now the orchestrator");
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->detail, "The previous orchestrator's pane was closed.");
    // Without automatic delivery the promotion waits for the person.
    ASSERT_EQ(queueOf("Bo").size(), 1u);
    EXPECT_EQ(queueOf("Bo")[0].sender, "Kelvra");
    EXPECT_NE(queueOf("Bo")[0].text.find("the previous orchestrator's pane was closed"), std::string::npos);
}

TEST_F(CrewTeamTest, MakeOrchestratorNoticesOnlyAgentsThatRun) {
    seatCrew({"Ada", "Bo", "Cy"}, {"Bo", "Cy"});
    crew().makeOrchestrator(paneOf("Ada"));
    EXPECT_EQ(crew().orchestrator(workspaceID())->name, "Ada") << "not a worker: nothing changes";
    EXPECT_TRUE(shownToasts.empty());

    crew().makeOrchestrator(paneOf("Bo"));
    EXPECT_EQ(namesOf(crew().members(workspaceID())), "Bo/orchestrator,Ada/worker,Cy/worker");
    const Toast* toast = toastWithText("Bo is now the orchestrator");
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->detail, "Ada continues as a worker.");
    EXPECT_EQ(toast->kind, ToastKind::success);
    EXPECT_EQ(queueOf("Bo").size(), 1u) << "the promotion";
    EXPECT_TRUE(queueOf("Ada").empty()) << "Ada's agent is offline: no demotion notice";
    EXPECT_FALSE(crew().canMakeOrchestrator(paneOf("Bo")));
    EXPECT_TRUE(crew().canMakeOrchestrator(paneOf("Cy")));
}

// --- Sending ---

struct RefusalRow {
    const char* name;
    std::optional<std::string> from;
    std::string to;
    std::string body;
    std::string expected;
};

class CrewRefusalTest : public CrewTeamTest, public testing::WithParamInterface<RefusalRow> {};

TEST_P(CrewRefusalTest, RefusesAndChangesNothing) {
    const RefusalRow& row = GetParam();
    seatCrew({"Ada", "Adam", "Bo", "Zed"}, {"Ada", "Adam", "Bo"});
    const auto before = crew().members();
    const auto answer = send(row.from, row.to, row.body);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, row.expected);
    EXPECT_TRUE(crew().mail().empty());
    EXPECT_EQ(crew().members(), before);
    EXPECT_FALSE(crew().runtime().at(paneOf("Bo")).owesReportTo);
}

INSTANTIATE_TEST_SUITE_P(
    Send, CrewRefusalTest,
    testing::Values(
        RefusalRow{"Empty", "Ada", "Bo", " \n\t\r\n ", "The message is empty."},
        RefusalRow{"TooLong", "Ada", "Bo", std::string(8001, 'x'),
                   "The message is 8001 characters; the limit is 8000. Send a summary, or point at a file or commit."},
        RefusalRow{"Unknown", "Ada", "Kim", "hi", CrewPrompts::unknownAgent("Kim", {"Adam", "Bo", "Zed"})},
        RefusalRow{"Ambiguous", "Bo", "ad", "hi", CrewPrompts::ambiguousAgent("ad", {"Ada", "Adam"})},
        RefusalRow{"Self", "Bo", "Bo", "hi", "That is you. Pick another agent."},
        RefusalRow{"Offline", "Ada", "Zed", "hi",
                   "Zed is offline: no agent runs in its pane, so the message was not delivered."}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CrewTeamTest, EveryoneNeedsAnotherRunningAgent) {
    seatCrew({"Ada", "Bo"}, {"Ada"});
    EXPECT_EQ(send("Ada", "all", "hi").text, "No other agent is running in this workspace.");
    EXPECT_TRUE(crew().mail().empty());
}

TEST_F(CrewTeamTest, AFullInboxOfOneRecipientRefusesTheWholeSend) {
    seatCrew({"Ada", "Bo", "Cy"});
    setCrewSettings(true, false);
    std::vector<CrewMail> thirty(30, waiting("Ada", true));
    crew().setMail(thirty, paneOf("Cy"));
    const auto refused = send("Bo", "everyone", "status?");
    EXPECT_EQ(refused.text, CrewPrompts::inboxFull("Cy"));
    EXPECT_FALSE(crew().mail().contains(paneOf("Ada")));
    thirty.pop_back();
    crew().setMail(thirty, paneOf("Cy"));
    EXPECT_TRUE(send("Bo", "everyone", "status?").ok);
    EXPECT_EQ(queueOf("Cy").size(), 30u);
}

TEST_F(CrewTeamTest, TheThirteenthMessageWithinAMinuteIsRefusedAndRefusalsDoNotCount) {
    seatCrew({"Ada", "Bo"});
    setCrewSettings(true, true);
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(send("Ada", "Bo", "note " + std::to_string(i)).ok) << i;
    EXPECT_EQ(send("Ada", "Bo", "one more").text,
              "You have sent 12 messages within a minute. Wait 60 seconds, and send only what the other agent needs.");
    advance(std::chrono::seconds(30));
    EXPECT_EQ(send("Ada", "Bo", "one more").text,
              "You have sent 12 messages within a minute. Wait 30 seconds, and send only what the other agent needs.");
    advance(std::chrono::seconds(30));
    EXPECT_TRUE(send("Ada", "Bo", "now").ok);
}

TEST_F(CrewTeamTest, WhenBothLimitsAreReachedTheWorkspacesIsReported) {
    seatCrew({"Ada", "Bo"});
    for (int minute = 0; minute < 20; ++minute) {
        for (int i = 0; i < 12; ++i) {
            ASSERT_TRUE(send(std::nullopt, "Bo", "note").ok) << minute << " " << i;
            crew().discardMail(paneOf("Bo"), std::nullopt);
        }
        if (minute < 19)
            advance(std::chrono::seconds(61));
    }
    const auto refused = send(std::nullopt, "Bo", "note");
    EXPECT_EQ(refused.text.rfind("This workspace reached its limit of 240 agent messages per hour. Messages work again "
                                 "in about ",
                                 0),
              0u)
        << refused.text;
}

TEST_F(CrewTeamTest, AgentMessagesAreHeldWithoutAutomaticDeliveryAndAnnounced) {
    seatCrew({"Ada", "Bo"});
    setCrewSettings(true, false);
    const auto answer = send("Ada", "Bo", "please review");
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, CrewPrompts::sendResult({}, {}, {"Bo"}));
    ASSERT_TRUE(hasHeldToast("Bo"));
    EXPECT_EQ(toastWithObject("crew-mail-" + paneOf("Bo").toString())->text, "Ada has a message for Bo");
    send("Ada", "Bo", "and this");
    EXPECT_EQ(toastWithObject("crew-mail-" + paneOf("Bo").toString())->text, "2 messages are waiting for Bo");
    EXPECT_TRUE(typed.empty());

    const auto fromPerson = send(std::nullopt, "Bo", "hello from me");
    EXPECT_EQ(fromPerson.text, CrewPrompts::sendResult({"Bo"}, {}, {}));
    ASSERT_EQ(typed[paneOf("Bo")].size(), 1u);
    EXPECT_EQ(typed[paneOf("Bo")][0].first, "Message from the person at the terminal: hello from me");
    EXPECT_EQ(queueOf("Bo").size(), 2u) << "the held ones stay";
}

TEST_F(CrewTeamTest, AnOrchestratorsMessageToOneWorkerAssignsAndAReportToEveryonePays) {
    seatCrew({"Ada", "Bo", "Cy"});
    setCrewSettings(true, true);
    ASSERT_TRUE(send("Ada", "everyone", "stand by").ok);
    EXPECT_FALSE(crew().member(paneOf("Bo"))->task);
    EXPECT_FALSE(crew().runtime().at(paneOf("Bo")).owesReportTo);

    ASSERT_TRUE(send("Ada", "Bo", "Fix the login form\nand add a test").ok);
    EXPECT_EQ(crew().member(paneOf("Bo"))->task, "Fix the login form");
    EXPECT_EQ(crew().member(paneOf("Bo"))->assignedBy, "Ada");
    EXPECT_EQ(crew().runtime().at(paneOf("Bo")).owesReportTo, paneOf("Ada"));
    ASSERT_TRUE(send("Bo", "Cy", "can you help?").ok);
    EXPECT_TRUE(crew().runtime().at(paneOf("Bo")).owesReportTo) << "Cy is not owed the report";
    ASSERT_TRUE(send("Bo", "all", "done: login fixed").ok);
    EXPECT_FALSE(crew().runtime().at(paneOf("Bo")).owesReportTo);
}

TEST_F(CrewTeamTest, ARecipientWithoutRuntimeStateGetsItsMessageTyped) {
    seatCrew({"Ada", "Bo"}, {"Ada"});
    setCrewSettings(true, true);
    // Bo's agent started while the crew never heard of it (the crew was off, say).
    trackerOf(paneOf("Bo")).commandSubmitted("claude");
    ASSERT_FALSE(crew().runtime().contains(paneOf("Bo")));
    const auto answer = send("Ada", "Bo", "hello");
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, CrewPrompts::sendResult({"Bo"}, {}, {}));
    EXPECT_EQ(displayedIn("Bo"), "");
    advance(std::chrono::seconds(1)); // the new link's first readiness tick
    EXPECT_EQ(displayedIn("Bo"), "Message from Ada: hello");
}

// --- The queue ---

TEST_F(CrewTeamTest, HandOverFreesHeldMailAndRemovesTheToast) {
    seatCrew({"Ada", "Bo"}, {"Ada"});
    crew().runtimeRecord(paneOf("Bo")).pendingUntil = now() + std::chrono::hours(1);
    crew().setMail({waiting("Ada", true), waiting("You", false), waiting("Ada", true)}, paneOf("Bo"));
    crew().announceHeldMail(paneOf("Bo"));
    ASSERT_TRUE(hasHeldToast("Bo"));
    EXPECT_EQ(crew().mailWait(paneOf("Bo")), CrewMailWait::held);
    crew().handOver(paneOf("Bo"), false);
    EXPECT_FALSE(hasHeldToast("Bo"));
    ASSERT_EQ(queueOf("Bo").size(), 3u);
    for (const CrewMail& mail : queueOf("Bo"))
        EXPECT_FALSE(mail.isHeld);
    EXPECT_EQ(crew().mailWait(paneOf("Bo")), CrewMailWait::agentBusy);
}

TEST_F(CrewTeamTest, DiscardingTheLastHeldMessageRemovesTheToast) {
    seatCrew({"Ada", "Bo"});
    const CrewMail held = waiting("Ada", true);
    crew().setMail({held}, paneOf("Bo"));
    crew().announceHeldMail(paneOf("Bo"));
    ASSERT_TRUE(hasHeldToast("Bo"));
    crew().discardMail(paneOf("Bo"), held.id);
    EXPECT_FALSE(hasHeldToast("Bo"));
    EXPECT_FALSE(crew().mail().contains(paneOf("Bo")));
}

TEST_F(CrewTeamTest, CollectMailHandsOverEverythingOldestFirst) {
    seatCrew({"Ada", "Bo"});
    const CrewMail first = waiting("Ada", true);
    const CrewMail second = waiting("You", false);
    crew().setMail({first, second}, paneOf("Bo"));
    EXPECT_EQ(crew().collectMail(paneOf("Bo")), (std::vector<CrewMail>{first, second}));
    EXPECT_FALSE(crew().mail().contains(paneOf("Bo")));
    EXPECT_EQ(crew().runtime().at(paneOf("Bo")).link->lastDeliveredAt(), now());
    EXPECT_TRUE(crew().collectMail(paneOf("Bo")).empty());
}

TEST_F(CrewTeamTest, MailWaitNamesWhyMailWaits) {
    seatCrew({"Ada", "Bo"});
    EXPECT_EQ(crew().mailWait(paneOf("Bo")), std::nullopt);
    crew().runtimeRecord(paneOf("Bo")).link.reset(); // nothing can be typed now
    crew().setMail({waiting("You", false)}, paneOf("Bo"));
    EXPECT_EQ(crew().mailWait(paneOf("Bo")), CrewMailWait::agentBusy);
    typeInto("Bo");
    EXPECT_EQ(crew().mailWait(paneOf("Bo")), CrewMailWait::personWriting);
    crew().setMail({waiting("You", false), waiting("Ada", true)}, paneOf("Bo"));
    EXPECT_EQ(crew().mailWait(paneOf("Bo")), CrewMailWait::held);
    EXPECT_EQ(explanation(CrewMailWait::agentBusy, "Bo"),
              "Goes in as soon as Bo can take a prompt: it is starting up, or waiting for an answer from you.");
}

TEST_F(CrewTeamTest, RevealsAreTakenOnceAndOnlyForTheirPane) {
    seatCrew({"Ada", "Bo"});
    crew().revealMail(paneOf("Bo"));
    crew().revealMail(paneOf("Bo"));
    EXPECT_EQ(crew().mailReveal(), (CrewMailReveal{paneOf("Bo"), 2}));
    EXPECT_FALSE(crew().takeMailReveal(paneOf("Ada")));
    EXPECT_TRUE(crew().mailReveal());
    EXPECT_TRUE(crew().takeMailReveal(paneOf("Bo")));
    EXPECT_FALSE(crew().takeMailReveal(paneOf("Bo")));
}

// --- Delivery ---

TEST_F(CrewTeamTest, OnePromptPerPaneJoinsTheFreeMessagesAndLeavesTheHeldOne) {
    seatCrew({"Ada", "Bo"});
    setCrewSettings(true, false);
    typeInto("Bo");
    ASSERT_TRUE(send(std::nullopt, "Bo", "first").ok);
    ASSERT_TRUE(send(std::nullopt, "Bo", "second").ok);
    ASSERT_TRUE(send("Ada", "Bo", "held one").ok);
    advance(std::chrono::seconds(2));
    EXPECT_TRUE(typed.empty()) << "the person typed 2 s ago";
    advance(std::chrono::seconds(1));
    ASSERT_EQ(typed[paneOf("Bo")].size(), 1u);
    const auto& [label, prompt] = typed[paneOf("Bo")][0];
    EXPECT_EQ(label, "Message from the person at the terminal: first (+1 more)");
    EXPECT_NE(prompt.find("first\n\n(Answer with send_message to \"the person at the terminal\" if an answer is "
                          "needed.)\n\n[Kelvra crew] Message from the person at the terminal:\n\nsecond"),
              std::string::npos);
    ASSERT_EQ(queueOf("Bo").size(), 1u);
    EXPECT_TRUE(queueOf("Bo")[0].isHeld);
    EXPECT_TRUE(hasHeldToast("Bo"));
}

TEST_F(CrewTeamTest, AHandOverEvenWhileWritingIsTypedOnceWhileThePersonWrites) {
    seatCrew({"Ada", "Bo"});
    setCrewSettings(true, false);
    ASSERT_TRUE(send("Ada", "Bo", "held").ok);
    typeInto("Bo");
    crew().handOver(paneOf("Bo"), true);
    EXPECT_EQ(typed[paneOf("Bo")].size(), 1u);
    EXPECT_FALSE(crew().runtime().at(paneOf("Bo")).forcesNextDelivery);
    typeInto("Bo");
    ASSERT_TRUE(send(std::nullopt, "Bo", "next").ok);
    EXPECT_EQ(typed[paneOf("Bo")].size(), 1u) << "the next one waits for the pause again";
}

TEST_F(CrewTeamTest, AWorkersBriefComesFirst) {
    seatCrew({"Ada", "Bo"});
    crew().runtimeRecord(paneOf("Bo")).link.reset();
    crew().runtimeRecord(paneOf("Bo")).pendingBrief = CrewAssignment{paneOf("Ada"), "Write the parser"};
    ASSERT_TRUE(send(std::nullopt, "Bo", "and hurry").ok);
    EXPECT_TRUE(typed.empty()) << "no link yet";
    launchAgent(paneOf("Bo")); // attaches the link
    advance(std::chrono::seconds(6));
    ASSERT_EQ(typed[paneOf("Bo")].size(), 1u);
    const auto& [label, prompt] = typed[paneOf("Bo")][0];
    EXPECT_EQ(label, "Task from Ada: Write the parser (+1 more)");
    EXPECT_EQ(prompt.rfind(CrewPrompts::brief("Bo", "Ada", "workspace", "Write the parser", std::nullopt, false), 0),
              0u);
    EXPECT_FALSE(crew().runtime().at(paneOf("Bo")).pendingBrief);
}

TEST_F(CrewTeamTest, LaunchReadinessWaitsSixSecondsUnlessBracketedPasteIsOn) {
    seatCrew({"Ada", "Bo", "Cy"}, {"Ada"});
    launchAgent(paneOf("Bo"));
    launchAgent(paneOf("Cy"));
    model->terminalSessions().find(paneOf("Cy"))->consume(std::string_view("\x1b[?2004h"));
    EXPECT_FALSE(crew().isReadyForInput(paneOf("Bo")));
    EXPECT_TRUE(crew().isReadyForInput(paneOf("Cy")));
    advance(std::chrono::milliseconds(5999));
    EXPECT_FALSE(crew().isReadyForInput(paneOf("Bo")));
    advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(crew().isReadyForInput(paneOf("Bo")));
}

TEST_F(CrewTeamTest, ABlockedAgentWaitsAndAWorkingOneReceives) {
    seatCrew({"Ada", "Bo"});
    trackerOf(paneOf("Bo")).apply(hookEvent(CLIAgentEventType::permissionRequest, "Allow?"));
    ASSERT_TRUE(send(std::nullopt, "Bo", "hi").ok);
    advance(std::chrono::seconds(3));
    EXPECT_TRUE(typed.empty());
    trackerOf(paneOf("Bo")).apply(hookEvent(CLIAgentEventType::permissionReplied));
    trackerOf(paneOf("Bo")).apply(hookEvent(CLIAgentEventType::promptSubmit));
    advance(std::chrono::seconds(1));
    EXPECT_EQ(typed[paneOf("Bo")].size(), 1u);
    EXPECT_FALSE(crew().isPumpRunning()) << "nothing pending after the last delivery";
}

TEST_F(CrewTeamTest, AGoneAgentLosesItsMailBriefAndDebtWhileAPreparingPaneKeepsThem) {
    seatCrew({"Ada", "Bo", "Cy"}, {"Ada"});
    for (const char* name : {"Bo", "Cy"}) {
        crew().runtimeRecord(paneOf(name)).pendingBrief = CrewAssignment{paneOf("Ada"), "task"};
        crew().runtimeRecord(paneOf(name)).owesReportTo = paneOf("Ada");
        crew().setMail({waiting("You", false)}, paneOf(name));
    }
    crew().runtimeRecord(paneOf("Cy")).isPreparing = true;
    crew().ensurePump();
    advance(std::chrono::seconds(1));
    EXPECT_FALSE(crew().mail().contains(paneOf("Bo")));
    EXPECT_FALSE(crew().runtime().at(paneOf("Bo")).pendingBrief);
    EXPECT_FALSE(crew().runtime().at(paneOf("Bo")).owesReportTo);
    EXPECT_TRUE(crew().mail().contains(paneOf("Cy")));
    EXPECT_TRUE(crew().runtime().at(paneOf("Cy")).pendingBrief);
    EXPECT_TRUE(crew().runtime().at(paneOf("Cy")).owesReportTo);
    EXPECT_TRUE(crew().isPumpRunning());
}

TEST_F(CrewTeamTest, ASettledWorkerThatNeverReportedEndsItsTurnAfterTenSeconds) {
    seatCrew({"Ada", "Bo"});
    setCrewSettings(true, false);
    ASSERT_TRUE(send("Ada", "Bo", "Fix it").ok); // held: the person hands it over
    crew().handOver(paneOf("Bo"), false);
    ASSERT_EQ(typed[paneOf("Bo")].size(), 1u);
    ASSERT_TRUE(crew().runtime().at(paneOf("Bo")).owesReportTo);
    advance(std::chrono::seconds(9));
    EXPECT_TRUE(crew().runtime().at(paneOf("Bo")).owesReportTo);
    advance(std::chrono::seconds(1));
    EXPECT_FALSE(crew().runtime().at(paneOf("Bo")).owesReportTo);
    ASSERT_EQ(queueOf("Ada").size(), 1u);
    EXPECT_EQ(queueOf("Ada")[0].text, CrewPrompts::unreportedFinish("Bo"));
    EXPECT_TRUE(queueOf("Ada")[0].isHeld);
    EXPECT_EQ(toastWithObject("crew-mail-" + paneOf("Ada").toString())->text, "Kelvra has a message for Ada");
}

TEST_F(CrewTeamTest, MailStillQueuedForTheWorkerKeepsItsTurnOpen) {
    seatCrew({"Ada", "Bo"});
    setCrewSettings(true, true);
    ASSERT_TRUE(send("Ada", "Bo", "Fix it").ok);
    crew().setMail({waiting("Ada", true)}, paneOf("Bo"));
    advance(std::chrono::seconds(12));
    EXPECT_TRUE(crew().runtime().at(paneOf("Bo")).owesReportTo);
    EXPECT_TRUE(queueOf("Ada").empty());
}

TEST_F(CrewModelTest, JoinsWithinEightTenthsOfASecondShareOneToast) {
    auto workspace = addCrewWorkspace(4);
    launchAgent(pane(*workspace, 0));
    advance(std::chrono::seconds(5)); // the orchestrator alone: no toast
    EXPECT_TRUE(shownToasts.empty());
    for (int i = 1; i < 4; ++i) {
        launchAgent(pane(*workspace, i));
        advance(std::chrono::milliseconds(500));
    }
    advance(std::chrono::seconds(5));
    ASSERT_EQ(shownToasts.size(), 1u);
    std::vector<std::string> names;
    for (int i = 1; i < 4; ++i)
        names.push_back(crew().member(pane(*workspace, i))->name);
    const std::string lead = crew().member(pane(*workspace, 0))->name;
    EXPECT_EQ(shownToasts[0], names[0] + ", " + names[1] + " and " + names[2] + " joined " + lead + "'s crew");
    EXPECT_EQ(model->toasts().back().detail, "Each has a name the others can message.");
}

TEST_F(CrewTeamTest, InterruptNeedsADetectedAgent) {
    seatCrew({"Ada", "Bo"}, {"Ada"});
    EXPECT_FALSE(crew().interrupt(paneOf("Bo")));
    EXPECT_TRUE(crew().interrupt(paneOf("Ada")));
}

} // namespace kelvra::test
