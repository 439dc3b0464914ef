#pragma once

#include <QtCore/QPointer>

#include "Terminal/TerminalFindModel.h"
#include "Terminal/TerminalSession.h"

namespace kelvra {

// Find reading a pane's TerminalSession: the grid for a native terminal or while a full-screen
// program shows, the command blocks otherwise. Made by the pane view next to its find model; holds
// the session weakly, so a refresh pending after the pane closed does nothing.
class TerminalFindSessionSource final : public TerminalFindSource {
public:
    explicit TerminalFindSessionSource(TerminalSession& session) : m_session(&session) {}

    bool showsGrid() const override {
        return m_session->isNativeTerminal() || m_session->screenMode() == TerminalSession::ScreenMode::alternate;
    }
    const std::vector<Block>& blocks() const override { return m_session->blocks(); }
    const std::optional<Block>& currentBlock() const override { return m_session->currentBlock(); }
    std::int64_t rows() const override { return m_session->rows(); }
    GridEngine& grid() override { return m_session->grid(); }
    void publishGridIfChanged() override { m_session->publishGridIfChanged(); }
    QObject* lifetimeObject() override { return m_session.data(); }

private:
    QPointer<TerminalSession> m_session;
};

} // namespace kelvra
