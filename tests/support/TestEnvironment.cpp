#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kelvra::test {

namespace {

std::filesystem::path g_home;

std::filesystem::path makeHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvra-home-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary home");
    return std::filesystem::canonical(pattern);
}

void removeHome() {
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
}

void useHome(std::filesystem::path home) {
    removeHome();
    g_home = std::move(home);
    ::setenv("HOME", g_home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (g_home / ".local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (g_home / ".config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (g_home / ".cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (g_home / ".local/state").c_str(), 1);
}

std::map<std::string, std::string> environmentNow() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable(*entry);
        const std::size_t equals = variable.find('=');
        if (equals != std::string_view::npos)
            variables.emplace(variable.substr(0, equals), variable.substr(equals + 1));
    }
    return variables;
}

// The names of the inherited variables that start with one of the prefixes. Collected before any
// is removed: unsetenv reorders environ.
std::vector<std::string> inheritedNames(std::initializer_list<std::string_view> prefixes) {
    std::vector<std::string> names;
    for (const auto& [name, value] : environmentNow())
        for (std::string_view prefix : prefixes)
            if (name.starts_with(prefix))
                names.push_back(name);
    return names;
}

// Gives every test a fresh home and undoes what it changed of the process's shared state.
class PerTestIsolation final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        useHome(makeHome());
        m_environment = environmentNow();
        m_workingDirectory = std::filesystem::current_path();
        m_umask = ::umask(022);
        ::umask(m_umask);
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        std::error_code ec;
        std::filesystem::current_path(m_workingDirectory, ec);
        ::umask(m_umask);
        const std::map<std::string, std::string> now = environmentNow();
        for (const auto& [name, value] : now)
            if (!m_environment.contains(name))
                ::unsetenv(name.c_str());
        for (const auto& [name, value] : m_environment)
            if (auto found = now.find(name); found == now.end() || found->second != value)
                ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::map<std::string, std::string> m_environment;
    std::filesystem::path m_workingDirectory;
    mode_t m_umask = 022;
};

} // namespace

void isolateProcessEnvironment() {
    useHome(makeHome());
    std::atexit(removeHome);

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // No test may reach the developer's session bus (keyring, notifications).
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kelvra-test-bus", 1);
    for (const char* name : {"OPENAI_API_KEY", "OPENAI_BASE_URL", "OPENAI_MODEL", "ANTHROPIC_API_KEY",
                             "ANTHROPIC_BASE_URL", "ANTHROPIC_MODEL"})
        ::unsetenv(name);
    // Every setting of ours (profile, local AI, crew socket...) and of git (GIT_DIR, GIT_AUTHOR_*,
    // GIT_CONFIG_*...) that the developer's shell exports: a test sets what it needs itself.
    for (const std::string& name : inheritedNames({"KELVRA_", "GIT_"}))
        ::unsetenv(name.c_str());
    ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestIsolation);
}

const std::filesystem::path& testHome() {
    return g_home;
}

} // namespace kelvra::test
