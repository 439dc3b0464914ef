#include "CrewViewsFixture.h"
#include "DesignSystem/DesignPaint.h"
#include "CrewViews/CrewBadgeButton.h"
#include "CrewViews/CrewMailButton.h"
#include "CrewViews/CrewMailView.h"
#include "CrewViews/CrewRosterView.h"
#include "CrewViews/CrewToolsSettingsRow.h"
#include "CrewViews/CrewViewStyle.h"
#include "support/QtWait.h"
#include "support/TestEnvironment.h"

#include <QHBoxLayout>
#include <QImage>
#include <QTest>

#include <fstream>

#include <QDir>

namespace kelvra::test {
namespace {

// Grabs of the crew views in a light and a dark theme, saved with the other test pictures to be
// looked at.
class CrewViewPicturesTest : public CrewViewsTest, public testing::WithParamInterface<const char*> {
public:
    Uuid seat(const std::string& name) const { return m_seats.at(name); }
    std::map<std::string, Uuid> m_seats;
    std::shared_ptr<WorkspaceTab> m_workspace;
    QImage grab(QWidget& widget, const std::string& name, bool fitted = true) {
        if (fitted)
            widget.adjustSize();
        const QImage image = widget.grab().toImage();
        const QString folder = QStringLiteral(KELVRA_TEST_ARTIFACTS "/crew-views");
        QDir().mkpath(folder);
        image.save(folder + "/crew-" + QString::fromStdString(name) + "-" + GetParam() + ".png");
        return image;
    }
    // A little crew: an orchestrator at work, a worker in its own worktree waiting for the
    // person, and an offline worker sharing the checkout; mail waits for the worker.
    void seatLittleCrew() {
        model->setTheme(Theme::named(GetParam()));
        const std::shared_ptr<WorkspaceTab> workspace = workspaceWithPanes({3});
        const std::vector<Uuid> panes = workspace->allLeafIDs();
        const char* names[] = {"Ada", "Bo", "Cy"};
        std::vector<CrewMember> members;
        for (std::size_t i = 0; i < panes.size(); ++i) {
            CrewMember member;
            member.paneID = panes[i];
            member.name = names[i];
            member.role = i == 0 ? CrewRole::orchestrator : CrewRole::worker;
            member.agent = i == 1 ? CLIAgent::codex : CLIAgent::claude;
            member.joinedAt = now() + std::chrono::seconds(i);
            m_seats[names[i]] = panes[i];
            members.push_back(member);
        }
        members[1].worktree = CrewWorktree{"/repo", "/repo/.worktree/bo-parser", "crew/bo", "0000"};
        members[1].task = "Write the parser for the new settings format and cover its errors with tests";
        seatMembers(workspace, members, {panes[0], panes[1]});
        model->setTheme(Theme::named(GetParam()));
        m_workspace = workspace;
        trackerOf(seat("Bo")).apply(hookEvent(CLIAgentEventType::permissionRequest, "Allow edit?"));
        crew().runtimeRecord(seat("Bo")).link.reset();
        crew().setMail({{Uuid::random(), "Ada", "Please rebase onto main before you go on.", "t", "l", now(), true},
                        {Uuid::random(), "You", "And keep the old reader working.", "t", "l", now(), false}},
                       seat("Bo"));
    }
};

TEST_P(CrewViewPicturesTest, PopoversSitOnTheThemeBackgroundLiftedOrDarkened) {
    seatLittleCrew();
    const Theme& theme = model->theme();
    const QColor expected = CrewViewStyle::popoverBackground(theme);
    const QColor base = theme.background.toQColor();
    if (theme.isDark)
        EXPECT_GT(expected.lightnessF(), base.lightnessF()) << "7 % toward white";
    else
        EXPECT_LT(expected.lightnessF(), base.lightnessF()) << "3 % toward black";
    EXPECT_EQ(expected.rgb(), theme.background.mixed(theme.isDark ? Color::white() : Color::black(),
                                                     theme.isDark ? 0.07 : 0.03).toQColor().rgb());

    CrewRosterView roster(*model, m_workspace->id(), seat("Bo"), [] {});
    roster.rowEntered(seat("Cy"));
    for (CrewRosterRow* row : roster.rows())
        row->finishAnimations();
    const QImage rosterImage = grab(roster, "roster");
    EXPECT_EQ(rosterImage.width(), CrewRosterView::width * rosterImage.devicePixelRatio());
    EXPECT_EQ(QColor(rosterImage.pixel(2, 2)).rgb(), expected.rgb());
    EXPECT_EQ(QColor(rosterImage.pixel(rosterImage.width() - 2, rosterImage.height() - 2)).rgb(), expected.rgb());

    CrewMailView mail(*model, *crew().member(seat("Bo")), [] {});
    const QImage mailImage = grab(mail, "mail");
    EXPECT_EQ(mailImage.width(), CrewMailView::width * mailImage.devicePixelRatio());
    EXPECT_EQ(QColor(mailImage.pixel(2, 2)).rgb(), expected.rgb());
    // The rule under the header: white at 7 % on dark, black at 8 % on light, over the background.
    const int ruleY = mail.header()->height();
    const QColor rule = CrewViewStyle::ruleColor(theme);
    const QColor ruled = DesignPaint::lerp(expected, QColor(rule.red(), rule.green(), rule.blue()), rule.alphaF());
    const QColor drawn(mailImage.pixel(2, ruleY));
    EXPECT_NEAR(drawn.red(), ruled.red(), 2);
    EXPECT_NEAR(drawn.green(), ruled.green(), 2);
    EXPECT_NEAR(drawn.blue(), ruled.blue(), 2);

    QWidget strip;
    auto* layout = new QHBoxLayout(&strip);
    for (const char* name : {"Ada", "Bo", "Cy"})
        layout->addWidget(new CrewBadgeButton(*model, *crew().member(seat(name)), name == std::string("Cy")));
    layout->addWidget(new CrewMailButton(*model, *crew().member(seat("Bo"))));
    QPalette palette = strip.palette();
    palette.setColor(QPalette::Window, theme.background.toQColor());
    strip.setPalette(palette);
    strip.setAutoFillBackground(true);
    grab(strip, "header-controls");

    // The tools row with the helper in place, three command lines used and one registered.
    CrewInstaller::installBinary(KELVRA_CREW_BINARY, CrewInstaller::installedPath());
    std::filesystem::create_directories(testHome() / ".codex");
    std::filesystem::create_directories(testHome() / ".gemini");
    std::filesystem::create_directories(testHome() / ".factory");
    std::ofstream(testHome() / ".gemini/settings.json") << R"({"mcpServers":{"kelvra-crew":{}}})";
    CrewToolsSettingsRow row(*model);
    row.resize(520, 90);
    row.show();
    ASSERT_TRUE(waitUntil([&] { return row.chip(CrewInstaller::CLI::droid) != nullptr; }));
    QPalette rowPalette = row.palette();
    rowPalette.setColor(QPalette::Window, theme.background.toQColor());
    row.setPalette(rowPalette);
    row.setAutoFillBackground(true);
    grab(row, "tools-row", false);
}

INSTANTIATE_TEST_SUITE_P(Themes, CrewViewPicturesTest, testing::Values("Dark", "Light"));

} // namespace
} // namespace kelvra::test
