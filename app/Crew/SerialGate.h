#pragma once

#include <coroutine>
#include <deque>

#include <QObject>

#include <QCoro/QCoroTask>

namespace kelvra {

// Runs asynchronous jobs strictly one after another, in the order their run() calls came in: a
// job starts only once the job submitted before it has ended. Jobs hand back their outcome as a
// value; one that throws anyway still passes on its turn, so the chain never breaks. A gate lives
// on the thread that creates it (the main thread) and is used only there; a waiting job resumes
// from that thread's event loop.
class SerialGate final {
public:
    SerialGate() = default;
    SerialGate(const SerialGate&) = delete;
    SerialGate& operator=(const SerialGate&) = delete;

    // Submits a job (a callable returning QCoro::Task<T>) and yields its value once it has run.
    // Dropping the returned task does not withdraw or stop the job.
    template <class Job>
    auto run(Job job) -> decltype(job()) {
        co_await Turn{*this};
        const Release release{*this};
        auto running = job();
        co_return co_await running;
    }

private:
    // Suspends the submitting coroutine until every job submitted before it has ended.
    struct Turn {
        SerialGate& gate;
        bool await_ready() const;
        void await_suspend(std::coroutine_handle<> waiting);
        void await_resume() const {}
    };
    // Hands the gate to the next waiting job when the running one ends, however it ends.
    struct Release {
        SerialGate& gate;
        ~Release() { gate.passOn(); }
    };

    void passOn();

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
    QObject m_context; // posts the resumption of the next job to the gate's thread
};

} // namespace kelvra
