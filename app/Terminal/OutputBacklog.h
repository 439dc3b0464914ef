#pragma once

#include <QByteArray>

#include <cstddef>
#include <deque>
#include <string_view>

namespace kelvra {

// Terminal output received but not parsed yet: the chunks as they came (shared, never copied),
// taken from the front in slices.
class OutputBacklog final {
public:
    void append(const QByteArray& chunk) {
        if (chunk.isEmpty())
            return;
        m_chunks.push_back(chunk);
        m_size += std::size_t(chunk.size());
    }

    bool isEmpty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }

    // The next bytes, at most `maxBytes` and never past the end of one chunk; empty when nothing
    // waits. The view stays valid while later chunks are appended, until the next take or clear.
    std::string_view take(std::size_t maxBytes) {
        while (!m_chunks.empty() && m_offset == std::size_t(m_chunks.front().size())) {
            m_chunks.pop_front();
            m_offset = 0;
        }
        if (m_chunks.empty())
            return {};
        const QByteArray& front = m_chunks.front();
        const std::size_t count = std::min(maxBytes, std::size_t(front.size()) - m_offset);
        const std::string_view bytes(front.constData() + m_offset, count);
        m_offset += count;
        m_size -= count;
        return bytes;
    }

    void clear() {
        m_chunks.clear();
        m_offset = 0;
        m_size = 0;
    }

private:
    std::deque<QByteArray> m_chunks;
    std::size_t m_offset = 0; // into the front chunk
    std::size_t m_size = 0;
};

} // namespace kelvra
