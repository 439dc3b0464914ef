#include "AgentAccounts/PaneAccountChipContent.h"

#include "AgentAccounts/AgentAccountsModel.h"

namespace kelvra {

PaneAccountChipContent PaneAccountChipContent::make(const PaneAgentAccount& account,
                                                    const AgentAccountsModel& accounts) {
    PaneAccountChipContent content;
    content.label = accounts.label(account.selection, account.kind);
    const std::string agent(displayName(account.kind));
    content.toolTip = agent + " is signed in as " + content.label + " \u2014 click to continue on another account";
    content.menuHeader = agent + " \u00b7 " + content.label;

    std::vector<AgentAccountSelection> alternatives{AgentAccountSelection::system()};
    for (const AgentAccount& other : accounts.state().accountsFor(account.kind))
        alternatives.push_back(AgentAccountSelection::account(other.id));
    for (const AgentAccountSelection& selection : alternatives) {
        if (selection != account.selection)
            content.rows.push_back({selection, "Continue on " + accounts.label(selection, account.kind)});
    }
    return content;
}

} // namespace kelvra
