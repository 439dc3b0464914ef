#pragma once

#include <QObject>

#include <optional>
#include <string>

namespace kelvra {

class TerminalSession;

// What the composer needs of the pane's shell: where it is, its branch, and the two ways a line
// or an interrupt reaches it. The terminal pane gives it a TerminalComposerSession; the
// composer's table tests record what would be sent. Main thread only.
class ComposerSession : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual std::string workingDirectory() const = 0;
    virtual std::optional<std::string> gitBranch() const = 0;
    virtual void submit(const std::string& command) = 0;
    virtual void cancelCurrentCommand() = 0;

signals:
    // The branch the shell reports changed.
    void gitBranchChanged();
};

// The composer's view of a pane's TerminalSession, which must outlive it.
class TerminalComposerSession final : public ComposerSession {
    Q_OBJECT

public:
    explicit TerminalComposerSession(TerminalSession& session, QObject* parent = nullptr);

    std::string workingDirectory() const override;
    std::optional<std::string> gitBranch() const override;
    void submit(const std::string& command) override;
    void cancelCurrentCommand() override;

private:
    TerminalSession& m_session;
};

} // namespace kelvra
