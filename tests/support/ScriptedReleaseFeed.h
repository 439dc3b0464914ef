#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <memory>
#include <optional>
#include <vector>

#include "ReleaseUpdater/ReleaseUpdater.h"

namespace kelvra::test {

// Stands in for the release feed, the one remote service of a release check: it answers each
// check with the outcome the test gives, at once or, while it holds, when the test answers.
// Must outlive the updaters it checks for.
class ScriptedReleaseFeed final {
public:
    using Outcome = ReleaseCheckOutcome;

    // Answers at once with `outcome`; none: holds every check until answer().
    explicit ScriptedReleaseFeed(std::optional<Outcome> outcome = std::nullopt) : m_outcome(std::move(outcome)) {}

    ReleaseUpdater::FeedCheck check() {
        return [this] { return ask(this); };
    }
    // Answers the checks waiting and every later one.
    void answer(const Outcome& outcome) {
        m_outcome = outcome;
        for (const auto& waiting : m_waiting) {
            waiting->addResult(outcome);
            waiting->finish();
        }
        m_waiting.clear();
    }
    void hold() { m_outcome.reset(); }

    int asked = 0;

private:
    static QCoro::Task<Outcome> ask(ScriptedReleaseFeed* self) {
        ++self->asked;
        if (self->m_outcome)
            co_return *self->m_outcome;
        auto waiting = std::make_shared<QPromise<Outcome>>();
        waiting->start();
        self->m_waiting.push_back(waiting);
        co_return co_await waiting->future();
    }

    std::optional<Outcome> m_outcome;
    std::vector<std::shared_ptr<QPromise<Outcome>>> m_waiting;
};

} // namespace kelvra::test
