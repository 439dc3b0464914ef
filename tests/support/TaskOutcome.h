#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include <QCoro/QCoroTask>

namespace kelvra::test {

// What an awaited task ended with: its value, or the text of what it threw.
template <typename T> struct TaskOutcome {
    std::optional<T> value;
    std::optional<std::string> error;
};

namespace detail {

template <typename T> QCoro::Task<TaskOutcome<T>> catching(QCoro::Task<T> task) {
    TaskOutcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (const std::exception& failure) {
        outcome.error = failure.what();
    }
    co_return outcome;
}

} // namespace detail

// Runs the event loop until the task ends. QCoro::waitFor alone never returns from a task that
// throws.
template <typename T> TaskOutcome<T> awaitOutcome(QCoro::Task<T> task) {
    return QCoro::waitFor(detail::catching(std::move(task)));
}

} // namespace kelvra::test
