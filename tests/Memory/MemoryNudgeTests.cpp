#include "AppModelFixture.h"
#include "TranscriptFiles.h"

#include "Memory/MemoryModel.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A Claude Code pane (a session not started, a tracker that saw "claude" launched) whose
// transcript the test rewrites; each step lets the probe's 10 s slot expire and runs one pass.
class ContextNudge : public test::AppModelTest {
protected:
    ContextNudge() {
        model->setClock([this] { return clock; });
        addWorkspaceOf();
        addSession(pane, folder.path().string());
        addTracker(pane).commandSubmitted("claude", folder.path());
    }
    void addWorkspaceOf() {
        model->addWorkspace(test::workspaceOf({test::paneTabOf({{pane, PaneKind::terminal, std::nullopt}})}));
    }
    void setThreshold(std::int64_t thousands) {
        AppSettings settings = model->settings();
        settings.memoryRecycleNudgeThresholdKTokens = thousands;
        model->setSettings(std::move(settings));
    }
    // One pass after the transcript's newest reply counts `tokens`; true when the nudge showed.
    bool passWith(std::int64_t tokens) {
        clock += 11s;
        test::writeClaudeTranscript(model->terminalSessions().find(pane)->hostWorkingDirectory(), tokens, clock);
        model->memory().start();
        const std::string objectID = "memory-nudge-" + pane.toString();
        const auto& toasts = model->toasts();
        const auto found = std::find_if(toasts.begin(), toasts.end(), [&](const Toast& t) { return t.objectID == objectID; });
        if (found == toasts.end())
            return false;
        lastToast = *found;
        model->removeToast(objectID);
        return true;
    }

    Uuid pane = Uuid::random();
    test::TempDir folder{"kelvra-nudge"};
    Date clock{std::chrono::seconds(1'800'000'000)};
    Toast lastToast;
};

TEST_F(ContextNudge, ShowsOncePerCrossingAndReArmsBelowHalfTheThreshold) {
    setThreshold(150);
    model->startMemory();
    const std::vector<std::pair<std::int64_t, bool>> steps{
        {149'999, false}, {150'000, true}, {160'000, false}, {90'000, false}, {74'999, false}, {151'000, true}};
    for (const auto& [tokens, shown] : steps)
        EXPECT_EQ(passWith(tokens), shown) << tokens;
    EXPECT_EQ(lastToast.text, "Claude context has reached ~151K tokens");
    EXPECT_EQ(lastToast.detail, "Every message re-reads all of it. Recycling keeps the work and restarts the session "
                                "at a fraction of the cost.");
    EXPECT_EQ(lastToast.kind, ToastKind::info);
    ASSERT_TRUE(lastToast.action);
    EXPECT_EQ(lastToast.action->label, "Recycle");
    EXPECT_TRUE(lastToast.action->prominent);
    std::optional<Uuid> requested;
    QObject::connect(&model->memory(), &MemoryModel::recycleRequested, [&](const Uuid& p) { requested = p; });
    lastToast.action->handler();
    EXPECT_EQ(requested, pane);
    EXPECT_EQ(model->memory().contextEstimates().at(pane).tokens, 151'000);
}

TEST_F(ContextNudge, AThresholdOfZeroActsAsOne) {
    setThreshold(0);
    model->startMemory();
    EXPECT_TRUE(passWith(1));
    EXPECT_FALSE(passWith(5));
    EXPECT_FALSE(passWith(1));
}

TEST_F(ContextNudge, NudgeSwitchedOffDropsTheEstimates) {
    model->startMemory();
    passWith(10);
    EXPECT_EQ(model->memory().contextEstimates().size(), 1u);
    AppSettings settings = model->settings();
    settings.memoryRecycleNudgeEnabled = false;
    model->setSettings(std::move(settings));
    passWith(10);
    EXPECT_TRUE(model->memory().contextEstimates().empty());
}

} // namespace
} // namespace kelvra
