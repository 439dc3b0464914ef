#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AI/HandoffTarget.h"
#include "core/Uuid.h"

namespace kelvra {

class AppModel;

// One row of the pane options menu as the view draws it.
struct PaneOptionsEntry final {
    enum class Kind { header, action, divider, submenu };

    Kind kind = Kind::action;
    std::string title;
    std::string icon; // symbol name; empty for none
    std::vector<PaneOptionsEntry> children; // a submenu's entries
    std::function<void()> trigger; // an action's; empty for the other kinds

    static PaneOptionsEntry header(std::string title) { return {Kind::header, std::move(title), {}, {}, {}}; }
    static PaneOptionsEntry divider() { return {Kind::divider, {}, {}, {}, {}}; }
};

// The options menu of one terminal pane: its entries, read from the application model each time
// the menu opens, and the actions behind them. Holds no state beyond the pane; made by the
// options button for each opening. Work that finishes later (the handoff, the git lookup) is
// bound to the application model, not to this object, so it completes after the menu or the
// pane is gone. Main thread only.
class PaneOptionsMenu final {
public:
    static constexpr const char* kHandoffToastID = "generate_handoff";
    static constexpr std::int64_t kLineCounts[] = {100, 200, 500};

    PaneOptionsMenu(AppModel& app, Uuid pane) : m_app(app), m_pane(pane) {}

    // Top to bottom. `startRename` turns the header's title into a text field.
    std::vector<PaneOptionsEntry> entries(std::function<void()> startRename) const;

    // The working directory with the home folder shown as "~"; empty without a session.
    std::string shortCWD() const;

    // Each does nothing when the pane has no terminal session.
    void generateHandoff(HandoffTarget target) const;
    void openGitPanel() const;
    void copyOutput(std::optional<std::int64_t> lastLines) const;
    void copyPath() const;
    void createWorktree() const;
    // Shows the folder in the desktop's file manager, only when it is an existing directory.
    void openDirectory() const;

private:
    AppModel& m_app;
    Uuid m_pane;
};

} // namespace kelvra
