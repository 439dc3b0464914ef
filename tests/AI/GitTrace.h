#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TempDir.h"

namespace kelvra::test {

// Records the git commands this process and its children start from now on, through git's own
// trace2 event log, until it is destroyed.
class GitTrace final {
public:
    GitTrace()
        : m_dir("kelvra-trace"), m_file((m_dir.path() / "events.json").string()),
          m_variable("GIT_TRACE2_EVENT", m_file.c_str()) {}
    GitTrace(const GitTrace&) = delete;
    GitTrace& operator=(const GitTrace&) = delete;

    // The arguments (after the executable) of every git started directly, not by another git, in
    // the order they started.
    std::vector<std::vector<std::string>> commands() const {
        std::vector<std::vector<std::string>> started;
        std::ifstream events(m_file);
        for (std::string line; std::getline(events, line);) {
            const auto event = nlohmann::json::parse(line);
            if (event.value("event", "") != "start" || event.value("sid", "").find('/') != std::string::npos)
                continue;
            const auto argv = event.at("argv").get<std::vector<std::string>>();
            started.emplace_back(argv.begin() + 1, argv.end());
        }
        return started;
    }

private:
    TempDir m_dir;
    std::string m_file;
    ScopedEnv m_variable;
};

} // namespace kelvra::test
