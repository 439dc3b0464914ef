#include "Crew/CrewRateLimiter.h"

#include <algorithm>
#include <cmath>

namespace kelvra {

namespace {

using Seconds = std::chrono::duration<double>;

void prune(std::vector<Date>& times, std::chrono::seconds window, Date now) {
    std::erase_if(times, [&](Date time) { return now - time >= window; });
}

// Seconds until the oldest time is `window` old, rounded up and at least 1.
std::int64_t retryAfter(const std::vector<Date>& times, std::chrono::seconds window, Date now) {
    const double age = Seconds(now - *std::min_element(times.begin(), times.end())).count();
    return std::max<std::int64_t>(1, std::int64_t(std::ceil(Seconds(window).count() - age)));
}

} // namespace

CrewRateLimiter::Verdict CrewRateLimiter::registerMessage(const Uuid& sender, const Uuid& workspace, Date now) {
    std::vector<Date>& senderTimes = m_bySender[sender];
    std::vector<Date>& workspaceTimes = m_byWorkspace[workspace];
    prune(senderTimes, kSenderWindow, now);
    prune(workspaceTimes, kWorkspaceWindow, now);
    if (workspaceTimes.size() >= kWorkspaceLimit)
        return {Verdict::Kind::workspaceLimited, retryAfter(workspaceTimes, kWorkspaceWindow, now)};
    if (senderTimes.size() >= kSenderLimit)
        return {Verdict::Kind::senderLimited, retryAfter(senderTimes, kSenderWindow, now)};
    senderTimes.push_back(now);
    workspaceTimes.push_back(now);
    return {Verdict::Kind::allowed, 0};
}

} // namespace kelvra
