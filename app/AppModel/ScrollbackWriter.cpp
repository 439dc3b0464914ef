#include "AppModel/ScrollbackWriter.h"

#include <utility>

namespace kelvra {

void ScrollbackWriter::save(const Uuid& pane, std::vector<Block> blocks) {
    m_queue.submit(pane.toString(), [this, pane, blocks = std::move(blocks)] { m_save(pane, blocks); });
}

void ScrollbackWriter::remove(const Uuid& pane) {
    m_queue.submit(pane.toString(), [this, pane] { m_remove(pane); });
}

} // namespace kelvra
