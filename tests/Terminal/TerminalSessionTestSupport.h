#pragma once

#include "Terminal/Block.h"
#include "Terminal/TerminalSessionScheduler.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kelvra::test {

// The plain text of each of the block's output lines.
inline std::vector<std::string> outputTexts(const Block& block) {
    std::vector<std::string> texts;
    for (const auto& line : block.outputLines)
        texts.push_back(line.plainText());
    return texts;
}

// The same, less blank lines at the end: zsh pads the line before every prompt with spaces
// (PROMPT_SP) before its precmd hook reports the end of the command.
inline std::vector<std::string> outputTextsWithoutTrailingBlanks(const Block& block) {
    std::vector<std::string> texts = outputTexts(block);
    while (!texts.empty() && texts.back().find_first_not_of(' ') == std::string::npos)
        texts.pop_back();
    return texts;
}

// A scheduler whose time moves only when the test says so.
class ManualScheduler final : public TerminalSessionScheduler {
public:
    Handle schedule(std::chrono::milliseconds delay, std::function<void()> action) override {
        const Handle handle = ++m_last;
        m_pending.emplace(handle, Entry{m_now + delay, std::move(action)});
        return handle;
    }
    void cancel(Handle handle) override { m_pending.erase(handle); }

    // Moves the clock and runs, in time order, what fell due.
    void advance(std::chrono::milliseconds by) {
        const auto until = m_now + by;
        while (true) {
            auto next = std::min_element(m_pending.begin(), m_pending.end(),
                                         [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
            if (next == m_pending.end() || next->second.due > until)
                break;
            m_now = next->second.due;
            auto action = std::move(next->second.action);
            m_pending.erase(next);
            action();
        }
        m_now = until;
    }

    std::size_t pendingCount() const { return m_pending.size(); }

private:
    struct Entry {
        std::chrono::milliseconds due;
        std::function<void()> action;
    };
    std::chrono::milliseconds m_now{0};
    Handle m_last = 0;
    std::map<Handle, Entry> m_pending;
};

} // namespace kelvra::test
