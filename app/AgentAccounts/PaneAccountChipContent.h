#pragma once

#include <string>
#include <vector>

#include "AgentAccounts/AgentAccountSelection.h"
#include "AgentAccounts/PaneAgentAccount.h"

namespace kelvra {

class AgentAccountsModel;

// What the account chip of a pane header says about the login of the pane's agent, read from the
// accounts model's current state: its label, tooltip and menu, with the other logins of the same
// kind the user can continue on. Made afresh on every redraw of the chip.
struct PaneAccountChipContent final {
    // One "Continue on …" row of the menu.
    struct Row {
        AgentAccountSelection selection;
        std::string title;
    };

    // "System account", the account's name, or "Removed account" once the account is gone.
    std::string label;
    // "<agent> is signed in as <label> — click to continue on another account".
    std::string toolTip;
    // "<agent> · <label>".
    std::string menuHeader;
    // The system login unless the pane uses it, then every account of the kind in stored order,
    // never the pane's own login.
    std::vector<Row> rows;

    static PaneAccountChipContent make(const PaneAgentAccount& account, const AgentAccountsModel& accounts);
};

} // namespace kelvra
