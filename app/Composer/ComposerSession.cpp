#include "Composer/ComposerSession.h"

#include "Terminal/TerminalSession.h"

namespace kelvra {

TerminalComposerSession::TerminalComposerSession(TerminalSession& session, QObject* parent)
    : ComposerSession(parent), m_session(session) {
    connect(&session, &TerminalSession::gitBranchChanged, this, &ComposerSession::gitBranchChanged);
}

std::string TerminalComposerSession::workingDirectory() const { return m_session.workingDirectory(); }

std::optional<std::string> TerminalComposerSession::gitBranch() const { return m_session.gitBranch(); }

void TerminalComposerSession::submit(const std::string& command) { m_session.submit(command); }

void TerminalComposerSession::cancelCurrentCommand() { m_session.cancelCurrentCommand(); }

} // namespace kelvra

#include "moc_ComposerSession.cpp"
