// When the application model saves a terminal pane's finished blocks: 2 s after its last finished
// command, on a background writer that keeps one pane's saves in order, never after the pane
// closed, and still at quit. Real shells finish the commands; the model's delays run on the
// manual clock.
#include "TerminalPaneFixture.h"

#include "support/QtWait.h"

#include <atomic>
#include <future>
#include <mutex>

namespace kelvra {
namespace {

using namespace std::chrono_literals;

class ScrollbackSaves : public test::TerminalPaneTest {
protected:
    // Every save lands in the real store; the first one waits at the gate when `gateFirstSave`.
    void recordSaves(bool gateFirstSave = false) {
        model->setScrollbackSaver([this, gateFirstSave](const Uuid& pane, const std::vector<Block>& blocks) {
            const int running = ++inFlight;
            int seen = mostInFlight.load();
            while (running > seen && !mostInFlight.compare_exchange_weak(seen, running)) {
            }
            bool first = false;
            {
                std::lock_guard lock(savesLock);
                first = saves.empty();
                saves.push_back(blocks.size());
            }
            if (gateFirstSave && first) {
                firstSaveEntered = true;
                gate.wait();
            }
            model->blockStore().save(pane, blocks);
            --inFlight;
        });
    }

    std::vector<std::size_t> savedSizes() {
        model->waitForScrollbackWrites();
        std::lock_guard lock(savesLock);
        return saves;
    }

    std::mutex savesLock;
    std::vector<std::size_t> saves; // the number of blocks of each save, in the order they ran
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
    std::atomic<bool> firstSaveEntered{false};
    std::promise<void> opened;
    std::shared_future<void> gate = opened.get_future().share();
};

TEST_F(ScrollbackSaves, CommandsOneSecondApartSaveOnceTwoSecondsAfterTheLast) {
    recordSaves();
    const Uuid pane = openPane();
    waitForShell(pane);
    for (int command = 0; command < 10; ++command) {
        run(pane, "true");
        advance(1s);
    }
    advance(999ms);
    EXPECT_TRUE(savedSizes().empty()) << "saved before the pane was quiet for 2 s";
    advance(1ms);
    EXPECT_EQ(savedSizes(), std::vector<std::size_t>{10});
    EXPECT_EQ(model->blockStore().load(pane).size(), 10u);
}

TEST_F(ScrollbackSaves, PaneClosedWhileASaveWaitsLeavesNoFile) {
    const Uuid pane = openPane();
    waitForShell(pane);
    run(pane, "true");
    advance(2s);
    model->waitForScrollbackWrites();
    ASSERT_TRUE(std::filesystem::exists(model->blockStore().fileFor(pane))) << "the first save never landed";

    run(pane, "echo again");
    model->releaseTerminal(pane);
    advance(5s);
    model->waitForScrollbackWrites();
    EXPECT_FALSE(std::filesystem::exists(model->blockStore().fileFor(pane)));
}

TEST_F(ScrollbackSaves, ASlowSaveIsNeitherOverlappedNorOvertakenByANewerSnapshot) {
    recordSaves(true);
    const Uuid pane = openPane();
    waitForShell(pane);
    run(pane, "echo one");
    model->persistBlocks(pane);
    ASSERT_TRUE(test::waitUntil([&] { return firstSaveEntered.load(); }));
    run(pane, "echo two");
    model->persistBlocks(pane);
    run(pane, "echo three");
    model->persistBlocks(pane);
    opened.set_value();

    EXPECT_EQ(savedSizes(), (std::vector<std::size_t>{1, 3})) << "a waiting save is replaced by the newer one";
    EXPECT_EQ(mostInFlight.load(), 1);
    EXPECT_EQ(model->blockStore().load(pane).size(), 3u);
}

TEST_F(ScrollbackSaves, ASaveStillWaitingAtQuitIsWrittenBeforeTheApplicationEnds) {
    const Uuid pane = openPane();
    waitForShell(pane);
    run(pane, "echo last words");
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    const auto saved = model->blockStore().load(pane);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().command, "echo last words");
}

} // namespace
} // namespace kelvra
