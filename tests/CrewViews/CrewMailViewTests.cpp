#include "Crew/CrewTeamFixture.h"
#include "CrewViews/CrewMailButton.h"
#include "CrewViews/CrewMailRow.h"
#include "CrewViews/CrewMailView.h"
#include "CrewViews/CrewPopoverHeader.h"
#include "support/QtWait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

namespace kelvra::test {
namespace {

struct HelpRow {
    const char* name;
    int count;
    std::optional<CrewMailWait> wait;
    std::string text;
};

class CrewMailHelpTest : public testing::TestWithParam<HelpRow> {};

TEST_P(CrewMailHelpTest, TheTooltipCountsAndNamesTheReason) {
    EXPECT_EQ(CrewMailButton::helpText("Bo", GetParam().count, GetParam().wait).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, CrewMailHelpTest,
    testing::Values(HelpRow{"OneOnTheWay", 1, CrewMailWait::agentBusy, "1 message for Bo, on the way"},
                    HelpRow{"ThreeHeld", 3, CrewMailWait::held, "3 messages for Bo, waiting for you to hand over"},
                    HelpRow{"TwoWhileWriting", 2, CrewMailWait::personWriting,
                            "2 messages for Bo, waiting until your own text is sent"},
                    HelpRow{"NoReason", 0, std::nullopt, "0 messages for Bo, on the way"}),
    [](const testing::TestParamInfo<HelpRow>& info) { return std::string(info.param.name); });

class CrewMailTest : public CrewTeamTest {
public:
    CrewMail message(const std::string& sender, bool held, const std::string& body = "body") {
        return {Uuid::random(), sender, body, "text of " + body, "label", now(), held};
    }
    // Bo's agent cannot take a prompt: its mail waits.
    void blockDelivery() { crew().runtimeRecord(paneOf("Bo")).link.reset(); }
    CrewMailButton& showButton(const std::string& name) {
        auto button = std::make_unique<CrewMailButton>(*model, *crew().member(paneOf(name)));
        button->show();
        buttons.push_back(std::move(button));
        return *buttons.back();
    }
    CrewMailView& open(CrewMailButton& button) {
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_TRUE(button.isOpen());
        return *button.mailView();
    }
    std::vector<std::unique_ptr<CrewMailButton>> buttons;
};

TEST_F(CrewMailTest, OneMessageOnTheWayWhileTheAgentIsBusy) {
    seatCrew({"Ada", "Bo"});
    blockDelivery();
    crew().setMail({message("Ada", false, "please rebase")}, paneOf("Bo"));
    CrewMailButton& button = showButton("Bo");
    EXPECT_EQ(button.tint(), model->theme().accent.toQColor());
    EXPECT_EQ(button.count(), 1);
    EXPECT_EQ(button.toolTip().toStdString(), "1 message for Bo, on the way");

    CrewMailView& view = open(button);
    EXPECT_EQ(view.header()->comment().toStdString(), "for Bo");
    EXPECT_EQ(view.header()->count(), 1);
    ASSERT_EQ(view.rows().size(), 1u);
    const CrewMailRow* row = view.rows()[0];
    EXPECT_EQ(row->sender()->text().toStdString(), "Ada");
    EXPECT_EQ(row->time()->text(), CrewMailRow::timeText(now()));
    EXPECT_EQ(row->body()->text().toStdString(), "please rebase");
    ASSERT_NE(row->onTheWayTag(), nullptr);
    EXPECT_EQ(row->onTheWayTag()->text().toStdString(), "on the way");
    ASSERT_NE(view.explanationLabel(), nullptr);
    EXPECT_EQ(view.explanationLabel()->text().toStdString(),
              "Goes in as soon as Bo can take a prompt: it is starting up, or waiting for an answer from you.");
    ASSERT_NE(view.discardButton(), nullptr);
    EXPECT_EQ(view.discardButton()->text().toStdString(), "Discard");
    EXPECT_EQ(view.discardButton()->toolTip().toStdString(), "Throw it away. The sender is not told.");
    EXPECT_EQ(view.handOverButton(), nullptr);
    EXPECT_EQ(view.typeInNowButton(), nullptr);
}

TEST_F(CrewMailTest, ThreeHeldMessagesAreYellowAndOfferTheHandOver) {
    seatCrew({"Ada", "Bo"});
    blockDelivery();
    crew().setMail({message("Ada", true), message("Cy", true), message("Ada", true)}, paneOf("Bo"));
    CrewMailButton& button = showButton("Bo");
    EXPECT_EQ(button.tint(), model->theme().ansiNormal[3].toQColor());
    EXPECT_EQ(button.toolTip().toStdString(), "3 messages for Bo, waiting for you to hand over");
    CrewMailView& view = open(button);
    ASSERT_EQ(view.rows().size(), 3u);
    for (const CrewMailRow* row : view.rows())
        EXPECT_EQ(row->onTheWayTag(), nullptr) << "held mail is not on its way";
    EXPECT_EQ(view.discardButton()->text().toStdString(), "Discard all");
    EXPECT_EQ(view.discardButton()->toolTip().toStdString(), "Throw them away. The sender is not told.");
    ASSERT_NE(view.handOverButton(), nullptr);
    EXPECT_EQ(view.handOverButton()->text().toStdString(), "Hand over to Bo");
    EXPECT_EQ(view.handOverButton()->toolTip().toStdString(), "Type them into Bo's prompt as one message");
    EXPECT_EQ(view.explanationLabel()->text().toStdString(),
              "Waiting for you. Nothing is typed into Bo's prompt until you hand it over. Bo can also collect it "
              "when you ask it to check its messages.");
}

TEST_F(CrewMailTest, HandingOverWhileThePersonWritesKeepsThePopoverAndOffersTypeInNow) {
    seatCrew({"Ada", "Bo"});
    setCrewSettings(true, false);
    ASSERT_TRUE(send("Ada", "Bo", "held one").ok);
    typeInto("Bo");
    CrewMailButton& button = showButton("Bo");
    CrewMailView& view = open(button);
    ASSERT_NE(view.handOverButton(), nullptr);
    EXPECT_EQ(view.handOverButton()->toolTip().toStdString(), "Type it into Bo's prompt as one message");
    QTest::mouseClick(view.handOverButton(), Qt::LeftButton);
    EXPECT_TRUE(button.isOpen()) << "the mail still waits";
    ASSERT_TRUE(waitUntil([&] { return view.typeInNowButton() != nullptr; }));
    ASSERT_EQ(view.rows().size(), 1u);
    EXPECT_NE(view.rows()[0]->onTheWayTag(), nullptr);
    EXPECT_EQ(view.explanationLabel()->text().toStdString(),
              "Goes in as soon as the text in Bo's prompt is sent or cleared. Nothing is typed into a prompt you are "
              "writing in.");
    EXPECT_EQ(view.typeInNowButton()->toolTip().toStdString(), "The text in Bo's prompt is submitted together with it");
    EXPECT_EQ(button.toolTip().toStdString(), "1 message for Bo, waiting until your own text is sent");

    QTest::mouseClick(view.typeInNowButton(), Qt::LeftButton);
    EXPECT_FALSE(button.isOpen());
    EXPECT_EQ(typed[paneOf("Bo")].size(), 1u) << "typed in although the person writes";
}

TEST_F(CrewMailTest, HandingOverToAnAgentThatCanTakeItDeliversAndCloses) {
    seatCrew({"Ada", "Bo"});
    setCrewSettings(true, false);
    ASSERT_TRUE(send("Ada", "Bo", "first").ok);
    ASSERT_TRUE(send("Ada", "Bo", "second").ok);
    CrewMailButton& button = showButton("Bo");
    CrewMailView& view = open(button);
    QTest::mouseClick(view.handOverButton(), Qt::LeftButton);
    EXPECT_FALSE(button.isOpen());
    EXPECT_TRUE(crew().waitingMail(paneOf("Bo")).empty());
    EXPECT_EQ(typed[paneOf("Bo")].size(), 1u) << "all of it as one prompt";
}

TEST_F(CrewMailTest, DiscardingOneRowKeepsThePopoverOpenUntilNothingWaits) {
    seatCrew({"Ada", "Bo"});
    blockDelivery();
    const CrewMail first = message("Ada", true, "first");
    const CrewMail second = message("Cy", false, "second");
    crew().setMail({first, second}, paneOf("Bo"));
    CrewMailButton& button = showButton("Bo");
    CrewMailView& view = open(button);
    QTest::mouseClick(view.rows()[0]->discardButton(), Qt::LeftButton);
    EXPECT_EQ(crew().waitingMail(paneOf("Bo")), std::vector<CrewMail>{second});
    ASSERT_TRUE(waitUntil([&] { return view.rows().size() == 1; }));
    EXPECT_TRUE(button.isOpen());
    EXPECT_EQ(view.rows()[0]->body()->text().toStdString(), "second");
    EXPECT_EQ(view.discardButton()->text().toStdString(), "Discard");
    QTest::mouseClick(view.rows()[0]->discardButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.emptyLabel() != nullptr; }));
    EXPECT_TRUE(button.isOpen());
    EXPECT_EQ(view.emptyLabel()->text().toStdString(), "Nothing is waiting for Bo.");
    EXPECT_EQ(view.discardButton(), nullptr);
    EXPECT_EQ(view.explanationLabel(), nullptr);
}

TEST_F(CrewMailTest, DiscardAllThrowsAwayHeldAndFreeMailAndCloses) {
    seatCrew({"Ada", "Bo"});
    blockDelivery();
    crew().setMail({message("Ada", true), message("You", false)}, paneOf("Bo"));
    crew().announceHeldMail(paneOf("Bo"));
    ASSERT_TRUE(hasHeldToast("Bo"));
    CrewMailButton& button = showButton("Bo");
    CrewMailView& view = open(button);
    QTest::mouseClick(view.discardButton(), Qt::LeftButton);
    EXPECT_FALSE(button.isOpen());
    EXPECT_TRUE(crew().waitingMail(paneOf("Bo")).empty());
    EXPECT_FALSE(hasHeldToast("Bo"));
}

TEST_F(CrewMailTest, ARevealOpensOnlyItsPanesPopoverAndWaitsForItsButton) {
    seatCrew({"Ada", "Bo", "Cy"});
    for (const char* name : {"Ada", "Bo", "Cy"})
        crew().setMail({message("You", true)}, paneOf(name));
    CrewMailButton& ada = showButton("Ada");
    CrewMailButton& bo = showButton("Bo");
    crew().revealMail(paneOf("Bo"));
    EXPECT_TRUE(bo.isOpen());
    EXPECT_FALSE(ada.isOpen());
    EXPECT_EQ(crew().mailReveal(), std::nullopt) << "taken by exactly one button";

    // No button on screen for Cy yet: the request waits for it.
    crew().revealMail(paneOf("Cy"));
    EXPECT_FALSE(ada.isOpen());
    ASSERT_TRUE(crew().mailReveal().has_value());
    CrewMailButton& cy = showButton("Cy");
    EXPECT_TRUE(cy.isOpen());
    EXPECT_EQ(crew().mailReveal(), std::nullopt);
}

TEST_F(CrewMailTest, TwoRequestsForOnePaneBothCount) {
    seatCrew({"Ada", "Bo"});
    crew().setMail({message("You", true)}, paneOf("Bo"));
    CrewMailButton& bo = showButton("Bo");
    bo.hide();
    crew().revealMail(paneOf("Bo"));
    crew().revealMail(paneOf("Bo"));
    ASSERT_TRUE(crew().mailReveal().has_value());
    EXPECT_EQ(crew().mailReveal()->count, 2);
    bo.show();
    EXPECT_TRUE(bo.isOpen());
    bo.setOpen(false);
    crew().revealMail(paneOf("Bo"));
    EXPECT_TRUE(bo.isOpen()) << "a later request for the same pane opens it again";
}

} // namespace
} // namespace kelvra::test
