#pragma once

#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/IsoDate.h"
#include "core/Uuid.h"

namespace kelvra {

// The crew's message windows: 12 messages a minute per sending pane, 240 an hour per workspace.
// The crew model keeps one for its lifetime and registers every message that passed its other
// checks, with its own clock. Nothing is persisted; entries of panes that are gone stay, pruned
// to the window whenever they are touched.
class CrewRateLimiter final {
public:
    static constexpr std::size_t kSenderLimit = 12;
    static constexpr std::chrono::seconds kSenderWindow{60};
    static constexpr std::size_t kWorkspaceLimit = 240;
    static constexpr std::chrono::seconds kWorkspaceWindow{3600};

    struct Verdict {
        enum class Kind { senderLimited, workspaceLimited, allowed };

        Kind kind = Kind::allowed;
        std::int64_t retryAfter = 0; // whole seconds, at least 1 for the two refusals

        bool operator==(const Verdict&) const = default;
    };

    // Prunes both windows to the times less than their length before `now`, then refuses when the
    // workspace (checked first) or the sender is at its limit, saying how long until its oldest
    // time leaves the window, rounded up. Only an allowed message is recorded. `sender` is the
    // sending pane, or the workspace for a message no pane sent.
    Verdict registerMessage(const Uuid& sender, const Uuid& workspace, Date now);
    // Drops the history of a sender whose pane has closed.
    void forgetSender(const Uuid& sender) { m_bySender.erase(sender); }

private:
    std::unordered_map<Uuid, std::vector<Date>> m_bySender;
    std::unordered_map<Uuid, std::vector<Date>> m_byWorkspace;
};

} // namespace kelvra
