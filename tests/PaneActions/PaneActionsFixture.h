#pragma once

#include <functional>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "PaneActions/PaneOptionsMenu.h"
#include "TerminalPaneFixture.h"

namespace kelvra::test {

// An OpenAI-compatible chat completion answering `text`.
inline nlohmann::json chatReply(const std::string& text) {
    return {{"choices", {{{"message", {{"role", "assistant"}, {"content", text}}}}}}};
}

// The application model with terminal panes, read through the pane actions: the options menu's
// entries as text, choosing an entry by its titles, the toasts and the clipboard.
class PaneActionsTest : public TerminalPaneTest {
public:
    // A workspace of the given panes in one pane tab, each with a session (not started) in
    // `directory`.
    void addSessionPanes(const std::vector<Uuid>& panes, const std::string& directory);

    std::vector<PaneOptionsEntry> entries(const Uuid& pane);
    // One line per entry: "# header", "---", "title [icon]", submenus with " > " and their titles.
    static std::vector<std::string> outline(const std::vector<PaneOptionsEntry>& entries);
    // Runs the entry reached through `titles` (a submenu's title, then its entry's).
    void choose(const Uuid& pane, const std::vector<std::string>& titles);

    const Toast* toastWithText(const std::string& text) const;
    std::vector<std::string> toastTexts() const;
    static std::string clipboard();
    static void setClipboard(const std::string& text);

    int renames = 0;
};

} // namespace kelvra::test
