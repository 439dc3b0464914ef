#pragma once

#include "AppModel/AppModel.h"

#include "support/ManualScheduler.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace kelvra::test {

// Watches session_layout.json for the tests that check whether an operation schedules a save and
// what the save holds. The model's own save comes 0.5 s after the request; a workspace's change
// burst asks for one only after 1 s, so a write within 0.5 s is the operation's own.
class LayoutFileProbe final {
public:
    LayoutFileProbe(AppModel& model, ManualScheduler& scheduler) : m_model(model), m_scheduler(scheduler) {}

    // Lets every pending save land, then removes the file.
    void settle();
    // Moves the clock by `delay` and tells whether the file was written meanwhile.
    bool writtenWithin(std::chrono::milliseconds delay);
    bool savedByTheOperation() { return writtenWithin(AppModel::layoutSaveDelay); }
    // Lets every pending save land, reads the file back and removes it; null when none was
    // written.
    Json settledFile();

private:
    AppModel& m_model;
    ManualScheduler& m_scheduler;
};

} // namespace kelvra::test
