#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <utility>

namespace kelvra {

// Lets the asynchronous operations of one owner run one at a time, in the order they were
// called: each takes a turn, which starts once every turn taken before it has ended. A member of
// the object whose operations it orders.
class TurnQueue final : public QObject {
    Q_OBJECT
public:
    // The right to run; ends when destroyed, however the operation ends.
    class Turn final {
    public:
        explicit Turn(TurnQueue* queue) : m_queue(queue) {}
        Turn(Turn&& other) noexcept : m_queue(std::exchange(other.m_queue, nullptr)) {}
        Turn& operator=(Turn&&) = delete;
        ~Turn();

    private:
        QPointer<TurnQueue> m_queue;
    };

    // Takes the next turn at once and resumes when it starts.
    QCoro::Task<Turn> take();

signals:
    // The running turn ended; the next one may start.
    void turnEnded();

private:
    std::uint64_t m_taken = 0;
    std::uint64_t m_ended = 0;
};

} // namespace kelvra
