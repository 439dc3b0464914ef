#include "AppModel/AppModel.h"

namespace kelvra {

// A busy pane is saved once it has been quiet for 2 s after its last finished command.
void AppModel::persistBlocksSoon(const Uuid& pane) {
    auto& work = m_blockPersistWork[pane];
    if (!work)
        work = std::make_unique<ScheduledTask>(m_scheduler);
    work->start(scrollbackSaveDelay, [this, pane] { persistBlocks(pane); });
}

// The blocks are copied here, on the main thread; encoding and writing happen on the writer's
// thread while the session goes on.
void AppModel::persistBlocks(const Uuid& pane) {
    m_blockPersistWork.erase(pane);
    if (const TerminalSession* session = m_terminalSessions.find(pane))
        m_scrollbackWriter->save(pane, session->blocks());
}

void AppModel::waitForScrollbackWrites() { m_scrollbackWriter->waitUntilWritten(); }

// Commands that finished in the last 2 s before quitting would otherwise be missing at the next
// start.
void AppModel::flushPendingScrollbackSaves() {
    std::vector<Uuid> pending;
    for (const auto& [pane, work] : m_blockPersistWork)
        pending.push_back(pane);
    for (const Uuid& pane : pending)
        persistBlocks(pane);
    waitForScrollbackWrites();
}

std::unique_ptr<ScrollbackWriter> AppModel::makeScrollbackWriter(ScrollbackWriter::Save save) const {
    if (!save)
        save = [store = m_blockStore](const Uuid& pane, const std::vector<Block>& blocks) { store.save(pane, blocks); };
    return std::make_unique<ScrollbackWriter>(std::move(save),
                                              [store = m_blockStore](const Uuid& pane) { store.remove(pane); });
}

void AppModel::setScrollbackSaver(ScrollbackWriter::Save save) {
    m_scrollbackWriter = makeScrollbackWriter(std::move(save));
}

} // namespace kelvra
