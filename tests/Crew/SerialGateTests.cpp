#include "Crew/SerialGate.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

namespace kelvra {
namespace {

using namespace std::chrono_literals;

// A job that notes when it starts and ends and yields its own number; the pauses give a job
// submitted later every chance to overtake one submitted earlier.
auto loggedJob(std::vector<std::string>& log, int id, std::chrono::milliseconds pause) {
    return [&log, id, pause]() -> QCoro::Task<int> {
        log.push_back("start " + std::to_string(id));
        co_await QCoro::sleepFor(pause);
        log.push_back("end " + std::to_string(id));
        co_return id * 10;
    };
}

TEST(SerialGate, JobsRunOneAfterAnotherInSubmissionOrder) {
    SerialGate gate;
    std::vector<std::string> log;
    auto first = gate.run(loggedJob(log, 1, 60ms));
    auto second = gate.run(loggedJob(log, 2, 0ms));
    auto third = gate.run(loggedJob(log, 3, 20ms));

    EXPECT_EQ(QCoro::waitFor(third), 30);
    EXPECT_EQ(QCoro::waitFor(first), 10);
    EXPECT_EQ(QCoro::waitFor(second), 20);
    EXPECT_EQ(log, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2", "start 3", "end 3"}));
}

TEST(SerialGate, AJobSubmittedWhileTheGateIsFreeStartsAtOnce) {
    SerialGate gate;
    std::vector<std::string> log;
    auto task = gate.run(loggedJob(log, 1, 0ms));
    EXPECT_EQ(log, std::vector<std::string>{"start 1"});
    EXPECT_EQ(QCoro::waitFor(task), 10);
    // Free again once the job ended: the next one starts at once too.
    auto next = gate.run(loggedJob(log, 2, 0ms));
    EXPECT_EQ(log.back(), "start 2");
    QCoro::waitFor(next);
}

TEST(SerialGate, ADroppedTaskStillRunsItsJobInTurn) {
    SerialGate gate;
    std::vector<std::string> log;
    auto first = gate.run(loggedJob(log, 1, 30ms));
    gate.run(loggedJob(log, 2, 0ms)); // nobody waits for this one
    auto third = gate.run(loggedJob(log, 3, 0ms));
    QCoro::waitFor(third);
    EXPECT_EQ(log, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2", "start 3", "end 3"}));
}

TEST(SerialGate, AThrowingJobPassesOnItsTurn) {
    SerialGate gate;
    std::vector<std::string> log;
    auto failing = gate.run([]() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(10ms);
        throw std::runtime_error("job failed");
    });
    auto next = gate.run(loggedJob(log, 2, 0ms));
    EXPECT_EQ(QCoro::waitFor(next), 20);
    // waitFor cannot carry an exception out; a coroutine catches it instead.
    auto caught = [&failing]() -> QCoro::Task<std::string> {
        std::string message;
        try {
            co_await failing;
        } catch (const std::runtime_error& error) {
            message = error.what();
        }
        co_return message;
    };
    EXPECT_EQ(QCoro::waitFor(caught()), "job failed");
}

} // namespace
} // namespace kelvra
