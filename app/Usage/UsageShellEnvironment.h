#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>
#include <QFuture>

namespace kelvra {

// The value a variable has for the user: the application's own when it is set and not empty,
// else the one the user's interactive login shell exports (start-up files included), captured
// once and kept, empty or not, for the life of the object. A desktop session often starts the
// application without what only the shell profiles export (CLAUDE_CONFIG_DIR, CODEX_HOME).
// Callers on any thread; callers that arrive during the capture share it. The process shares one
// (shared()); tests make their own over a shell of their choice.
class UsageShellEnvironment final {
public:
    using Variables = std::map<std::string, std::string>;

    static constexpr std::chrono::seconds kCaptureTimeout{5};
    static constexpr std::string_view kBeginMarker = "__KELVRA_ENV_BEGIN__";
    static constexpr std::string_view kEndMarker = "__KELVRA_ENV_END__";

    explicit UsageShellEnvironment(std::string shell,
                                   std::chrono::duration<double> captureTimeout = kCaptureTimeout);

    // Over SHELL when it names an executable, else /bin/bash.
    static UsageShellEnvironment& shared();
    // shared().lookup(name).
    static QCoro::Task<std::optional<std::string>> value(std::string name);

    QCoro::Task<std::optional<std::string>> lookup(std::string name);
    // The login shell's variables; the capture starts on the first call.
    QCoro::Task<Variables> snapshot();

    // The variables between the begin and end marker fields of NUL-separated "name=value" text;
    // empty without a begin marker field. A later definition replaces an earlier one.
    static Variables parse(std::string_view text);

private:
    Variables capture() const;

    std::string m_shell;
    std::chrono::duration<double> m_captureTimeout;
    std::mutex m_lock;
    std::optional<QFuture<Variables>> m_capture;
};

} // namespace kelvra
