#include "AgentAccountsModelFixture.h"

#include <cctype>
#include <fstream>

#include "Process/ToolSearchPath.h"
#include "core/ShellQuote.h"

namespace kelvra::test {

AccountsModelFixture::AccountsModelFixture()
    : home(dir.path() / "home"), data(dir.path() / "data"), root(data / "agent-accounts"),
      storeFile(dir.path() / "store" / "agent_accounts.json"), bin(dir.path() / "bin"),
      installed(std::make_shared<std::set<std::string>>(std::set<std::string>{"claude", "codex"})),
      answers(std::make_shared<std::map<std::string, std::vector<AgentAccountProber::Output>>>()),
      runs(std::make_shared<std::vector<Run>>()) {
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(bin);
}

AgentAccountProber AccountsModelFixture::scriptedProber() {
    auto run = [answers = answers, runs = runs](std::string executable, std::vector<std::string> arguments,
                                                AgentAccountProber::Environment environment)
        -> QCoro::Task<std::optional<AgentAccountProber::Output>> {
        runs->push_back({executable, arguments, environment});
        auto& queue = (*answers)[std::filesystem::path(executable).filename().string()];
        if (queue.empty())
            co_return AgentAccountProber::Output{1, "", ""};
        auto output = queue.front();
        if (queue.size() > 1)
            queue.erase(queue.begin());
        co_return output;
    };
    auto locate = [installed = installed](std::string_view name) -> std::optional<std::string> {
        if (!installed->contains(std::string(name)))
            return std::nullopt;
        return "/agents/bin/" + std::string(name);
    };
    return AgentAccountProber(std::move(run), std::move(locate), [] { return AgentAccountProber::Environment{}; });
}

std::unique_ptr<AgentAccountsModel> AccountsModelFixture::makeModel(std::optional<AgentAccountProber> prober,
                                                                    AgentAccountsModel::EnvironmentValue environment,
                                                                    std::chrono::milliseconds pollInterval,
                                                                    std::chrono::milliseconds timeout) {
    if (!environment)
        environment = environmentOf({});
    return std::make_unique<AgentAccountsModel>(AgentAccountStore(storeFile), root, home,
                                                prober ? *prober : scriptedProber(), std::move(environment),
                                                pollInterval, timeout);
}

AgentAccountsModel::EnvironmentValue AccountsModelFixture::environmentOf(std::map<std::string, std::string> values) {
    return [values = std::move(values)](std::string name) -> QCoro::Task<std::optional<std::string>> {
        const auto entry = values.find(name);
        co_return entry == values.end() ? std::nullopt : std::optional(entry->second);
    };
}

std::string AccountsModelFixture::lowerCaseID(const Uuid& id) {
    auto text = id.toString();
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string AccountsModelFixture::shellState() const {
    return readFile(shellStateURL());
}

void AccountsModelFixture::writeAgent(const std::string& name, const std::string& body) const {
    const auto script = bin / name;
    std::ofstream(script) << "#!/bin/sh\n{ for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done; "
                             "env | sed 's/^/env:/'; echo end; } >> "
                          << shellSingleQuote((bin / (name + ".log")).string()) << "\n"
                          << body << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

std::vector<AccountsModelFixture::Run> AccountsModelFixture::agentRuns(const std::string& name) const {
    std::vector<Run> result(1);
    std::ifstream in(bin / (name + ".log"));
    for (std::string line; std::getline(in, line);) {
        if (line == "end") {
            result.back().executable = (bin / name).string();
            result.emplace_back();
        } else if (line.starts_with("arg:")) {
            result.back().arguments.push_back(line.substr(4));
        } else if (line.starts_with("env:")) {
            const auto equals = line.find('=');
            if (equals != std::string::npos)
                result.back().environment[line.substr(4, equals - 4)] = line.substr(equals + 1);
        }
    }
    result.pop_back();
    return result;
}

AgentAccountProber AccountsModelFixture::binProber(std::chrono::duration<double> timeout) const {
    const auto live = AgentAccountProber::live(timeout);
    auto locate = [folder = bin](std::string_view name) -> std::optional<std::string> {
        const auto candidate = (folder / std::string(name)).string();
        if (!ToolSearchPath::isExecutableFile(candidate))
            return std::nullopt;
        return candidate;
    };
    return AgentAccountProber(live.run(), std::move(locate), live.baseEnvironment());
}

} // namespace kelvra::test
