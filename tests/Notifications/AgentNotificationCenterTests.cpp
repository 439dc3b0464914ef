#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>

#include <cstdlib>

#include "Notifications/AgentNotificationCenter.h"
#include "NotificationBus.h"
#include "Workspaces/RowName.h"
#include "support/QtWait.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using test::NotificationBus;

const Uuid kPane = *Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// Notify's arguments: app name, replaces id, icon, summary, body, actions, hints, time-out.
struct Posted final {
    quint32 replaces;
    QString summary;
    QString body;
};

std::vector<Posted> posted() {
    std::vector<Posted> result;
    for (const auto& call : NotificationBus::calls("Notify"))
        result.push_back({call.arguments[1].toUInt(), call.arguments[3].toString(), call.arguments[4].toString()});
    return result;
}

std::vector<quint32> closed() {
    std::vector<quint32> result;
    for (const auto& call : NotificationBus::calls("CloseNotification"))
        result.push_back(call.arguments[0].toUInt());
    return result;
}

// The launcher's side of the badge: every Update signal for our desktop entry.
class LauncherListener final : public QObject {
    Q_OBJECT
public:
    std::vector<QVariantMap> updates;

public slots:
    void onUpdate(const QDBusMessage& message) {
        if (message.arguments().value(0).toString() == AgentNotificationCenter::desktopEntry)
            updates.push_back(qdbus_cast<QVariantMap>(message.arguments().value(1)));
    }
};

class CenterTest : public testing::Test {
protected:
    void makeCenter() {
        m_center = std::make_unique<AgentNotificationCenter>();
        m_center->setClock([this] { return m_now; });
        m_center->setApplicationActiveProvider([this] { return m_active; });
        m_center->setActivateApplication([this] { m_events.push_back("activate"); });
        m_center->setOnActivatePane([this](const Uuid& pane) { m_events.push_back("pane " + pane.toString()); });
    }
    void blocked(const std::optional<QString>& message = std::nullopt, bool visible = false, bool enabled = true) {
        m_center->notifyBlockedAgent(kPane, "Claude Code", "api-server", message, visible, enabled);
    }
    // Waits until the daemon has seen `count` notifications (and a little more cannot arrive
    // unnoticed: every test ends by checking the full list).
    static void waitForPosts(std::size_t count) {
        ASSERT_TRUE(test::waitUntil([&] { return posted().size() >= count; }));
    }
    // Everything sent so far has reached the daemon: a later request overtakes none.
    static void flush() {
        QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                           "org.freedesktop.Notifications", "GetServerInformation"));
        // A reply that came back before its watcher existed is reported through two queued
        // events, and events posted while the queue is handled wait for the next pass.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<AgentNotificationCenter> m_center;
    Date m_now = IsoDate::fromUnixSeconds(1700000000);
    bool m_active = true;
    std::vector<std::string> m_events;
};

struct ThrottleRow {
    std::string name;
    std::chrono::seconds gap;
    std::size_t posts;
};

class ThrottleTable : public CenterTest, public testing::WithParamInterface<ThrottleRow> {};

TEST_P(ThrottleTable, OneBlockedNotificationPerPaneEvery15Seconds) {
    if (!NotificationBus::enter())
        return;
    makeCenter();
    blocked();
    waitForPosts(1);
    flush(); // the daemon's answer has reached the center
    m_now += GetParam().gap;
    blocked(QString("again"));
    flush();
    if (GetParam().posts == 2)
        waitForPosts(2);
    const auto all = posted();
    ASSERT_EQ(all.size(), GetParam().posts);
    if (all.size() == 2) {
        EXPECT_EQ(all[1].replaces, 1u); // the daemon's id of the first
    }
    EXPECT_TRUE(closed().empty());
}

INSTANTIATE_TEST_SUITE_P(Notifications, ThrottleTable,
                         testing::Values(ThrottleRow{"TenSecondsApartPostOnce", 10s, 1},
                                         ThrottleRow{"FifteenSecondsApartPostTwice", 15s, 2},
                                         ThrottleRow{"SixteenSecondsApartReplace", 16s, 2}),
                         [](const auto& row) { return test::rowName(row); });

TEST_F(CenterTest, AnUnblockClosesTheNotificationAndLiftsTheThrottle) {
    if (!NotificationBus::enter())
        return;
    makeCenter();
    blocked();
    waitForPosts(1);
    m_center->clearDelivered(kPane);
    m_now += 2s;
    blocked();
    waitForPosts(2);
    ASSERT_TRUE(test::waitUntil([] { return !closed().empty(); }));
    EXPECT_EQ(closed(), std::vector<quint32>{1});
    EXPECT_EQ(posted()[1].replaces, 0u); // a new notification, not a replacement of the closed one
}

TEST_F(CenterTest, AnUnblockBeforeTheDaemonAnswersStillClosesIt) {
    if (!NotificationBus::enter())
        return;
    makeCenter();
    blocked();
    m_center->clearDelivered(kPane); // the daemon has not answered yet
    ASSERT_TRUE(test::waitUntil([] { return !closed().empty(); }));
    EXPECT_EQ(closed(), std::vector<quint32>{1});
}

struct SkipRow {
    std::string name;
    bool visible;
    bool active;
    bool enabled;
    bool posts;
};

class SkipTable : public CenterTest, public testing::WithParamInterface<SkipRow> {};

TEST_P(SkipTable, SkipsWhatTheUserCanSeeOrSwitchedOff) {
    if (!NotificationBus::enter())
        return;
    const auto& row = GetParam();
    makeCenter();
    m_active = row.active;
    blocked(std::nullopt, row.visible, row.enabled);
    flush();
    if (row.posts)
        waitForPosts(1);
    EXPECT_EQ(posted().size(), row.posts ? 1u : 0u);
    // A skipped attempt leaves no throttle behind: the next one at once is posted.
    if (!row.posts) {
        m_active = false;
        blocked();
        waitForPosts(1);
        EXPECT_EQ(posted().size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Notifications, SkipTable,
    testing::Values(SkipRow{"HiddenPane", false, true, true, true},
                    SkipRow{"VisiblePaneOfActiveApplication", true, true, true, false},
                    SkipRow{"VisiblePaneOfApplicationInBackground", true, false, true, true},
                    SkipRow{"Disabled", false, true, false, false}),
    [](const auto& row) { return test::rowName(row); });

struct BodyRow {
    std::string name;
    std::optional<QString> message;
    QString body;
};

class BodyTable : public CenterTest, public testing::WithParamInterface<BodyRow> {};

TEST_P(BodyTable, TheBodyNamesTheWorkspaceAndTheMessage) {
    if (!NotificationBus::enter())
        return;
    makeCenter();
    blocked(GetParam().message);
    waitForPosts(1);
    EXPECT_EQ(posted()[0].summary, "Claude Code needs your input");
    EXPECT_EQ(posted()[0].body, GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(
    Notifications, BodyTable,
    testing::Values(BodyRow{"WithoutMessage", std::nullopt, "api-server\nWaiting for your answer"},
                    BodyRow{"WithMessage", QString("Allow edit of main.cpp?"), "api-server\nAllow edit of main.cpp?"},
                    // the daemon reads markup: what the agent wrote must show as written
                    BodyRow{"MarkupShownAsText", QString("<b>rm</b> a & b"), "api-server\n&lt;b&gt;rm&lt;/b&gt; a &amp; b"}),
    [](const auto& row) { return test::rowName(row); });

TEST_F(CenterTest, RunsNeverReplaceEachOtherAndOnlyAPaneIdLeadsSomewhere) {
    if (!NotificationBus::enter())
        return;
    makeCenter();
    m_center->notifyAutomationRun("Nightly tests finished", "All green", std::nullopt);
    m_center->notifyAutomationRun("Nightly tests finished", "All green", kPane);
    waitForPosts(2);
    flush();
    const auto all = posted();
    EXPECT_EQ(all[0].replaces, 0u);
    EXPECT_EQ(all[1].replaces, 0u);
    EXPECT_EQ(all[1].summary, "Nightly tests finished");
    EXPECT_EQ(all[1].body, "All green");

    NotificationBus::click(1); // the run without a pane
    NotificationBus::click(2);
    ASSERT_TRUE(test::waitUntil([&] { return m_events.size() >= 2; }));
    flush();
    EXPECT_EQ(m_events, (std::vector<std::string>{"activate", "pane " + kPane.toString()}));
}

TEST_F(CenterTest, AClickOnABlockedAgentFocusesItsPane) {
    if (!NotificationBus::enter())
        return;
    makeCenter();
    blocked();
    waitForPosts(1);
    flush();
    NotificationBus::click(1);
    ASSERT_TRUE(test::waitUntil([&] { return m_events.size() >= 2; }));
    EXPECT_EQ(m_events, (std::vector<std::string>{"activate", "pane " + kPane.toString()}));
}

TEST_F(CenterTest, TheBadgeCountsAndClears) {
    if (!NotificationBus::enter())
        return;
    // The launcher listens on its own connection.
    QDBusConnection launcher = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "launcher");
    LauncherListener listener;
    ASSERT_TRUE(launcher.connect("", "", "com.canonical.Unity.LauncherEntry", "Update", &listener,
                                 SLOT(onUpdate(QDBusMessage))));
    makeCenter();
    m_center->setDockBadge(12);
    m_center->setDockBadge(0);
    m_center->setDockBadge(-3);
    ASSERT_TRUE(test::waitUntil([&] { return listener.updates.size() >= 3; }));
    EXPECT_EQ(listener.updates[0].value("count").toLongLong(), 12);
    EXPECT_TRUE(listener.updates[0].value("count-visible").toBool());
    EXPECT_FALSE(listener.updates[1].value("count-visible").toBool());
    EXPECT_FALSE(listener.updates[2].value("count-visible").toBool());
    EXPECT_EQ(listener.updates[2].value("count").toLongLong(), 0);
}

TEST_F(CenterTest, WithoutASessionBusNothingIsPostedAndNothingFails) {
    // The test environment's bus address leads nowhere.
    makeCenter();
    blocked();
    m_center->notifyAutomationRun("Run", "done", kPane);
    m_center->clearDelivered(kPane);
    m_center->setDockBadge(3);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_events.empty());
}

} // namespace
} // namespace kelvra

#include "AgentNotificationCenterTests.moc"
