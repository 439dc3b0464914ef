#include "AppModel/AppModel.h"

#include <QPointer>

namespace kelvra {

void AppModel::announceAccountSignIn(const AgentAccount& account, const AgentAccountStatus& status) {
    const AgentAccountSelection selection = AgentAccountSelection::account(account.id);
    ToastOptions options;
    options.detail = account.kind == AgentAccountKind::codex ? "Codex" : "Claude Code";
    if (status.email)
        *options.detail += " · " + *status.email;
    if (m_agentAccounts->defaultSelection(account.kind) != selection) {
        options.action = ToastAction{"Make default", false, [self = QPointer<AppModel>(this), account] {
                                         if (self)
                                             self->makeAccountDefault(account);
                                     }};
    }
    showToast("“" + account.name + "” is signed in", std::move(options));
}

} // namespace kelvra
