#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.h"
#include "support/TestEnvironment.h"

namespace kelvra::test {

// A `claude` first on the search path of the test home's login shell (the system profile resets
// PATH, so the home's own .zprofile puts it first). It appends each argument on its own line to
// claude-calls, then behaves as `mode` says: "ok", "stderr" (400 bytes on standard error),
// "stdout" (only standard output), "slow" (runs past any time-out), each failing but "ok".
class FakeClaude final {
public:
    explicit FakeClaude(const std::filesystem::path& home = testHome()) : m_home(home) {
        std::filesystem::create_directories(home / "fakebin");
        {
            std::ofstream profile(home / ".zprofile");
            profile << "export PATH=\"" << (home / "fakebin").string() << ":$PATH\"\n";
        }
        const std::filesystem::path script = home / "fakebin/claude";
        {
            std::ofstream out(script);
            out << "#!/bin/sh\n"
                   "printf '%s\\n' \"$@\" >> \"" << calls().string() << "\"\n"
                   "echo --- >> \"" << calls().string() << "\"\n"
                   "mode=$(cat \"" << (home / "claude-mode").string() << "\" 2>/dev/null || echo ok)\n"
                   "case \"$1 $mode\" in\n"
                   "  'mcp ok') exit 0 ;;\n"
                   "  *stderr) printf 'x%.0s' $(seq 1 390) >&2; printf ' end-of-err\\n' >&2; echo out; exit 1 ;;\n"
                   "  *stdout) printf '\\n  only output  \\n'; exit 2 ;;\n"
                   "  *slow) exec sleep 100 ;;\n"
                   "esac\n";
        }
        std::filesystem::permissions(script, std::filesystem::perms(0755));
        setMode("ok");
    }

    void setMode(const std::string& mode) const { std::ofstream(m_home / "claude-mode") << mode << "\n"; }
    std::filesystem::path calls() const { return m_home / "claude-calls"; }
    std::string recorded() const {
        return std::filesystem::exists(calls()) ? readFile(calls()) : std::string();
    }

private:
    std::filesystem::path m_home;
};

} // namespace kelvra::test
