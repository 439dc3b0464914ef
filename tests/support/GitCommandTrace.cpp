#include "support/GitCommandTrace.h"

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

namespace kelvra::test {

GitCommandTrace::GitCommandTrace()
    : m_file(m_dir.path() / "trace.json"), m_env("GIT_TRACE2_EVENT", m_file.c_str()) {}

std::vector<GitCommandTrace::Event> GitCommandTrace::events() const {
    std::vector<Event> result;
    std::map<std::string, std::vector<std::string>> started; // by session id
    std::ifstream in(m_file);
    for (std::string line; std::getline(in, line);) {
        const auto event = nlohmann::json::parse(line, nullptr, false);
        if (!event.is_object() || !event.contains("sid"))
            continue;
        const auto kind = event.value("event", "");
        const auto sid = event["sid"].get<std::string>();
        if (kind == "start") {
            const auto argv = event["argv"].get<std::vector<std::string>>();
            if (argv.size() < 5 || argv[1] != "-c" || argv[2] != "diff.autoRefreshIndex=false")
                continue;
            std::vector<std::string> command(argv.begin() + 5, argv.end());
            started[sid] = command;
            result.push_back({true, std::move(command)});
        } else if (kind == "exit") {
            if (const auto found = started.find(sid); found != started.end())
                result.push_back({false, found->second});
        }
    }
    return result;
}

std::vector<std::vector<std::string>> GitCommandTrace::commands() const {
    std::vector<std::vector<std::string>> result;
    for (auto& event : events())
        if (event.isStart)
            result.push_back(std::move(event.command));
    return result;
}

std::vector<std::vector<std::string>> GitCommandTrace::commands(const std::set<std::string>& subcommands) const {
    std::vector<std::vector<std::string>> result;
    for (auto& command : commands())
        if (subcommands.count(subcommand(command)))
            result.push_back(std::move(command));
    return result;
}

bool GitCommandTrace::exitedBeforeStart(const std::vector<std::string>& first,
                                        const std::vector<std::string>& second) const {
    std::optional<std::size_t> firstExit, secondStart;
    const auto all = events();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!firstExit && !all[i].isStart && all[i].command == first)
            firstExit = i;
        if (!secondStart && all[i].isStart && all[i].command == second)
            secondStart = i;
    }
    return firstExit && secondStart && *firstExit < *secondStart;
}

bool GitCommandTrace::hasExited(const std::vector<std::string>& command) const {
    for (const auto& event : events())
        if (!event.isStart && event.command == command)
            return true;
    return false;
}

std::optional<std::size_t> GitCommandTrace::eventAt(bool start, const std::vector<std::string>& command,
                                                    std::size_t n) const {
    const auto all = events();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].isStart == start && all[i].command == command && n-- == 0)
            return i;
    return std::nullopt;
}

std::optional<std::size_t> GitCommandTrace::startAt(const std::vector<std::string>& command, std::size_t n) const {
    return eventAt(true, command, n);
}

std::optional<std::size_t> GitCommandTrace::exitAt(const std::vector<std::string>& command, std::size_t n) const {
    return eventAt(false, command, n);
}

std::string GitCommandTrace::subcommand(const std::vector<std::string>& command) {
    std::size_t at = 0;
    while (at + 1 < command.size() && command[at] == "-c")
        at += 2;
    return at < command.size() ? command[at] : std::string();
}

} // namespace kelvra::test
