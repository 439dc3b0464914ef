#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroSignal>

#include <optional>
#include <vector>

#include "ReleaseUpdater/ReleaseUpdater.h"

namespace kelvra::test {

// Stands in for the release feed, the one remote service of a release check: it answers each
// check with the outcome the test gives, at once or when the test releases it.
class ScriptedReleaseFeed final : public QObject {
    Q_OBJECT

public:
    // Answers at once with `outcome`; none: holds every check until answer().
    explicit ScriptedReleaseFeed(std::optional<ReleaseCheckOutcome> outcome = std::nullopt) : m_outcome(std::move(outcome)) {}

    ReleaseUpdater::FeedCheck check() {
        return [self = QPointer<ScriptedReleaseFeed>(this)] { return ask(self); };
    }
    void answer(ReleaseCheckOutcome outcome) {
        m_outcome = std::move(outcome);
        emit answered();
    }

    int asked = 0;

signals:
    void answered();

private:
    static QCoro::Task<ReleaseCheckOutcome> ask(QPointer<ScriptedReleaseFeed> self) {
        ++self->asked;
        if (!self->m_outcome)
            co_await qCoro(self.data(), &ScriptedReleaseFeed::answered);
        co_return *self->m_outcome;
    }

    std::optional<ReleaseCheckOutcome> m_outcome;
};

// Takes the place of the system's handler for the schemes it is registered for, and keeps what
// it was asked to open.
class OpenedUrls final : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

} // namespace kelvra::test
