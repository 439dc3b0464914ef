// The application's pane cards carry the crew controls and the options button in their headers.
#include "App/WorkspacePaneArea.h"
#include "CrewViews/CrewBadgeButton.h"
#include "CrewViews/CrewHeaderControls.h"
#include "CrewViews/CrewMailButton.h"
#include "CrewViewsFixture.h"
#include "PaneActionsViews/PaneOptionsButton.h"
#include "PaneViews/PaneHeaderView.h"
#include "support/QtWait.h"

#include <QAction>
#include <QMenu>

namespace kelvra::test {
namespace {

class CrewHeaderMountTest : public CrewViewsTest {
protected:
    // The header of the card whose badge names `member`, if any.
    CrewBadgeButton* badgeOf(QWidget& area, const std::string& member) {
        for (CrewBadgeButton* badge : area.findChildren<CrewBadgeButton*>())
            if (badge->isVisibleTo(&area) && badge->toolTip().startsWith(QString::fromStdString(member) + ' '))
                return badge;
        return nullptr;
    }
};

TEST_F(CrewHeaderMountTest, SeatsGetTheirBadgeFollowingTheirRoleAndMailGetsItsButton) {
    seatCrew({"Ada", "Bo"}, {"Ada", "Bo"});
    WorkspacePaneArea area(*model, workspace());
    area.resize(1000, 600);
    area.show();
    ASSERT_TRUE(waitUntil([&] { return badgeOf(area, "Ada") && badgeOf(area, "Bo"); }));
    EXPECT_TRUE(badgeOf(area, "Ada")->toolTip().contains("orchestrator"));
    EXPECT_FALSE(badgeOf(area, "Bo")->toolTip().contains("orchestrator"));

    crew().makeOrchestrator(paneOf("Bo"));
    EXPECT_TRUE(waitUntil([&] { return badgeOf(area, "Bo")->toolTip().contains("orchestrator"); }))
        << "the badge follows its member's new role";

    // The mail button stands in a header exactly while mail waits for the member seated there.
    const auto mailButtonsShown = [&] {
        int shown = 0;
        for (CrewMailButton* button : area.findChildren<CrewMailButton*>())
            shown += button->isVisibleTo(&area);
        return shown;
    };
    for (const char* name : {"Ada", "Bo"})
        crew().setMail({}, paneOf(name));
    EXPECT_TRUE(waitUntil([&] { return mailButtonsShown() == 0; }));
    crew().setMail({{Uuid::random(), "Ada", "Please rebase first.", "t", "l", now(), true}}, paneOf("Bo"));
    EXPECT_TRUE(waitUntil([&] { return mailButtonsShown() == 1; }));
    EXPECT_TRUE(CrewHeaderControls::showsMail(*model, paneOf("Bo")));
}

TEST_F(CrewHeaderMountTest, TheOptionsMenuRenamesThroughTheHeadersOwnField) {
    seatCrew({"Ada"}, {"Ada"});
    WorkspacePaneArea area(*model, workspace());
    area.resize(800, 500);
    area.show();
    ASSERT_TRUE(waitUntil([&] { return area.findChild<PaneOptionsButton*>() != nullptr; }));
    auto* button = area.findChild<PaneOptionsButton*>();
    button->rebuildMenu();
    QAction* rename = nullptr;
    for (QAction* action : button->optionsMenu()->actions())
        if (action->text().startsWith("Rename"))
            rename = action;
    ASSERT_NE(rename, nullptr);
    rename->trigger();
    auto* header = area.findChild<PaneHeaderView*>();
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(waitUntil([&] { return header->isRenaming(); }));
}

} // namespace
} // namespace kelvra::test
