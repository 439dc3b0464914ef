#include "TerminalPaneFixture.h"

#include "Notifications/NotificationBus.h"
#include "Workspaces/RowName.h"
#include "support/QtWait.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using test::NotificationBus;
using test::waitUntil;

struct PostedNotice final {
    quint32 id; // the id it replaces
    QString summary;
    QString body;
};

std::vector<PostedNotice> postedNotices() {
    std::vector<PostedNotice> result;
    for (const auto& call : NotificationBus::calls("Notify"))
        result.push_back({call.arguments[1].toUInt(), call.arguments[3].toString(), call.arguments[4].toString()});
    return result;
}

std::size_t withdrawnNotices() { return NotificationBus::calls("CloseNotification").size(); }

// Every request sent so far has reached the daemon.
void flushBus() {
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "GetServerInformation"));
    QCoreApplication::processEvents();
}

// The launcher's side of the badge: the count of every Update for our desktop entry, none when the
// badge is hidden.
class BadgeListener final : public QObject {
    Q_OBJECT
public:
    std::vector<std::optional<qint64>> counts;

public slots:
    void onUpdate(const QDBusMessage& message) {
        if (message.arguments().value(0).toString() != AgentNotificationCenter::desktopEntry)
            return;
        const auto values = qdbus_cast<QVariantMap>(message.arguments().value(1));
        counts.push_back(values.value("count-visible").toBool() ? std::optional(values.value("count").toLongLong())
                                                                 : std::nullopt);
    }
};

CLIAgentEvent trackerEvent(CLIAgentEventType type, std::optional<std::string> summary = std::nullopt) {
    CLIAgentEvent event;
    event.type = type;
    event.agent = "codex";
    event.summary = std::move(summary);
    return event;
}

// Codex panes with real shells; the application inactive unless a test says otherwise.
class AgentPanes : public test::TerminalPaneTest {
protected:
    AgentPanes() { applicationActive = false; }

    // A pane running Codex in a new workspace called `title`, in the pane tab at `paneTab` (the
    // ones before it hold a pane of their own).
    Uuid openAgentPane(const std::string& title, int paneTab = 0) {
        const Uuid pane = Uuid::random();
        std::vector<std::vector<Uuid>> paneTabs;
        for (int i = 0; i < paneTab; ++i)
            paneTabs.push_back({Uuid::random()});
        paneTabs.push_back({pane});
        addWorkspaceOf(paneTabs);
        model->tabs().back()->setCustomTitle(title);
        model->registerTerminal(pane, workFolder().string(), std::nullopt, false, std::nullopt, {});
        waitForShell(pane);
        tracker(pane).commandSubmitted("codex");
        return pane;
    }
    void block(const Uuid& pane, const std::string& message = "Allow rm -rf build?") {
        tracker(pane).apply(trackerEvent(CLIAgentEventType::permissionRequest, message));
    }
    void answer(const Uuid& pane) { tracker(pane).apply(trackerEvent(CLIAgentEventType::permissionReplied)); }
};

// The private bus has to come first: the process keeps the first session bus address it reads, and
// the model reads it while it is built.
struct PrivateBusEntry {
    const bool onPrivateBus = NotificationBus::enter();
};

class AttentionTest : protected PrivateBusEntry, public AgentPanes {};

struct AnnounceRow {
    std::string name;
    bool applicationActive;
    int paneTab; // 0: the shown pane tab
    bool shownWorkspace;
    bool setting;
    bool posted;
};

class BlockedAgentNotice : public AttentionTest, public testing::WithParamInterface<AnnounceRow> {};

TEST_P(BlockedAgentNotice, IsPostedOnlyWhenTheUserCannotSeeThePane) {
    if (!onPrivateBus)
        return;
    const AnnounceRow& row = GetParam();
    QDBusConnection launcher = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "launcher");
    BadgeListener badge;
    ASSERT_TRUE(launcher.connect("", "", "com.canonical.Unity.LauncherEntry", "Update", &badge,
                                 SLOT(onUpdate(QDBusMessage))));
    const Uuid pane = openAgentPane("api-server", row.paneTab);
    if (!row.shownWorkspace)
        addWorkspaceOf({{Uuid::random()}});
    model->setActiveTabIndex(int(model->tabs().size()) - 1);
    auto settings = model->settings();
    settings.notifyOnBlockedAgent = row.setting;
    model->setSettings(settings);
    applicationActive = row.applicationActive;

    block(pane);
    advance(5s);
    answer(pane);
    block(pane, "Allow the second command?");
    std::vector<std::pair<QString, QString>> expected;
    if (row.posted)
        expected = {{"Codex needs your input", "api-server\nAllow rm -rf build?"},
                    {"Codex needs your input", "api-server\nAllow the second command?"}};
    // The notices travel asynchronously: wait for those expected, then make sure no other is on
    // its way.
    ASSERT_TRUE(waitUntil([&] { return postedNotices().size() >= expected.size(); }));
    flushBus();
    std::vector<std::pair<QString, QString>> seen;
    for (const PostedNotice& notice : postedNotices())
        seen.emplace_back(notice.summary, notice.body);
    EXPECT_EQ(seen, expected);
    ASSERT_TRUE(waitUntil([&] { return badge.counts.size() >= 3; }));
    EXPECT_EQ(badge.counts, (std::vector<std::optional<qint64>>{1, std::nullopt, 1})) << "the badge counts regardless";
}

INSTANTIATE_TEST_SUITE_P(
    Panes, BlockedAgentNotice,
    testing::Values(AnnounceRow{"InactiveApplication", false, 0, true, true, true},
                    AnnounceRow{"OtherWorkspaceShown", true, 0, false, true, true},
                    AnnounceRow{"PaneTabNotShown", true, 1, true, true, true},
                    AnnounceRow{"VisibleInTheActiveApplication", true, 0, true, true, false},
                    AnnounceRow{"SettingOff", false, 0, true, false, false}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(AttentionTest, OneNoticePerBlockWithdrawnWhenAnsweredOrClosedAndAClickFocuses) {
    if (!onPrivateBus)
        return;
    const Uuid answered = openAgentPane("api-server");
    const Uuid closed = openAgentPane("web", 1);
    addWorkspaceOf({{Uuid::random()}});
    model->setActiveTabIndex(2);

    block(answered);
    block(answered, "Still waiting");
    block(closed, "Run the migration?");
    ASSERT_TRUE(waitUntil([] { return postedNotices().size() >= 2; }));
    flushBus();
    const auto notices = postedNotices();
    ASSERT_EQ(notices.size(), 2u) << "a second message of a pane still blocked posts nothing";
    // The two panes' notices may reach the daemon in either order; it numbers them as they come.
    const auto web = std::find_if(notices.begin(), notices.end(),
                                  [](const PostedNotice& notice) { return notice.body == "web\nRun the migration?"; });
    ASSERT_NE(web, notices.end());

    NotificationBus::click(quint32(web - notices.begin()) + 1);
    ASSERT_TRUE(waitUntil([&] { return model->activeTabIndex() == 1; }));
    EXPECT_EQ(model->tabs()[1]->activePaneTabIndex(), 1);
    EXPECT_EQ(model->tabs()[1]->focusedPaneID(), closed);

    answer(answered);
    ASSERT_TRUE(waitUntil([] { return withdrawnNotices() >= 1; }));
    model->closePane(closed);
    ASSERT_TRUE(waitUntil([] { return withdrawnNotices() >= 2; }));
}

TEST_F(AttentionTest, TheBadgeCountsBlockedPanesAndUnseenTurnsAcrossWorkspaces) {
    if (!onPrivateBus)
        return;
    QDBusConnection launcher = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "launcher");
    BadgeListener badge;
    ASSERT_TRUE(launcher.connect("", "", "com.canonical.Unity.LauncherEntry", "Update", &badge,
                                 SLOT(onUpdate(QDBusMessage))));
    const Uuid first = openAgentPane("one");
    const Uuid second = openAgentPane("two");
    const Uuid finished = openAgentPane("three", 1);
    model->setActiveTabIndex(0);

    block(first);
    block(second);
    tracker(finished).apply(trackerEvent(CLIAgentEventType::promptSubmit));
    tracker(finished).apply(trackerEvent(CLIAgentEventType::stop));
    ASSERT_TRUE(waitUntil([&] { return badge.counts.size() >= 3; }));
    EXPECT_EQ(badge.counts.back(), 3);

    answer(first);
    model->closePane(second);
    tracker(finished).markCompletionSeen();
    ASSERT_TRUE(waitUntil([&] { return badge.counts.size() >= 6; }));
    EXPECT_EQ(badge.counts, (std::vector<std::optional<qint64>>{1, 2, 3, 2, 1, std::nullopt}));
}

TEST_F(AgentPanes, WithoutASessionBusNothingIsPostedAndNothingFails) {
    const Uuid pane = openAgentPane("api-server");
    model->setActiveTabIndex(0);
    block(pane);
    answer(pane);
    model->closePane(pane);
    EXPECT_TRUE(model->tabs().empty());
}

struct AccountRow {
    std::string name;
    std::string command;
    bool isolated; // a container pane has no spawn record
    bool hadClaudeEntry;
    std::optional<AgentAccountKind> recorded;
};

class RecordAgentAccount : public test::TerminalPaneTest, public testing::WithParamInterface<AccountRow> {};

TEST_P(RecordAgentAccount, FollowsTheLaunchedAgent) {
    const AccountRow& row = GetParam();
    test::PaneOptions options;
    if (row.isolated)
        options.isolation = IsolationSpec{"kelvra-iso-0123456789ab", "default", workFolder().string()};
    const Uuid pane = openPane(std::move(options));
    if (row.hadClaudeEntry)
        model->paneAgentAccounts()[pane] = {AgentAccountKind::claude, AgentAccountSelection::system()};

    tracker(pane).commandSubmitted(QString::fromStdString(row.command));

    const auto entry = model->paneAgentAccounts().find(pane);
    if (!row.recorded) {
        EXPECT_EQ(entry, model->paneAgentAccounts().end());
        return;
    }
    ASSERT_NE(entry, model->paneAgentAccounts().end());
    EXPECT_EQ(entry->second, (PaneAgentAccount{*row.recorded, AgentAccountSelection::system()}));
}

INSTANTIATE_TEST_SUITE_P(
    Panes, RecordAgentAccount,
    testing::Values(AccountRow{"ClaudeWithSpawnRecord", "claude", false, false, AgentAccountKind::claude},
                    AccountRow{"CodexWithSpawnRecord", "codex", false, true, AgentAccountKind::codex},
                    AccountRow{"ClaudeWithoutSpawnRecord", "claude", true, true, std::nullopt},
                    AccountRow{"CodexWithoutSpawnRecord", "codex", true, false, std::nullopt},
                    AccountRow{"OtherAgentClearsTheEntry", "gemini", false, true, std::nullopt}),
    [](const auto& row) { return test::rowName(row); });

} // namespace
} // namespace kelvra

#include "AgentAttentionTests.moc"
