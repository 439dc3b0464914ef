#include <gtest/gtest.h>

#include <QString>

#include "Notifications/DesktopNotificationServer.h"
#include "NotificationBus.h"
#include "support/QtWait.h"

namespace kelvra {
namespace {

using test::NotificationBus;

// Notifications asked for faster than the daemon answers, from before its capabilities are known.
// Qt reports a call whose reply came back before it was watched one event-loop turn late, so
// replies that come in while later notifications are still being asked for (each after a round
// trip to the bus, as a caller checking availability makes) can overtake one another.
TEST(DesktopNotificationServer, NotificationsReachTheDaemonAndAnswerInTheOrderAsked) {
    if (!NotificationBus::enter())
        return;
    constexpr quint32 count = 400;
    DesktopNotificationServer server;
    std::vector<std::pair<quint32, quint32>> answers; // (request, id)
    for (quint32 request = 0; request < count; ++request) {
        ASSERT_TRUE(server.isAvailable());
        server.notify(0, "Codex needs your input", QString::number(request),
                      [&answers, request](quint32 id) { answers.emplace_back(request, id); });
    }
    ASSERT_TRUE(test::waitUntil([&] { return answers.size() >= count; }));

    std::vector<QString> bodies;
    for (const auto& call : NotificationBus::calls("Notify"))
        bodies.push_back(call.arguments[4].toString());
    std::vector<QString> asked;
    std::vector<std::pair<quint32, quint32>> numbered; // the daemon numbers them from 1 as they come
    for (quint32 request = 0; request < count; ++request) {
        asked.push_back(QString::number(request));
        numbered.emplace_back(request, request + 1);
    }
    EXPECT_EQ(bodies, asked);
    EXPECT_EQ(answers, numbered);
}

} // namespace
} // namespace kelvra
