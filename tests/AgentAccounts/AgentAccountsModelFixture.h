#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AgentAccounts/AgentAccountsModel.h"
#include "support/TempDir.h"

namespace kelvra::test {

// The accounts model over a temporary home, accounts root and store (in a folder of its own, so a
// test can make it unwritable). Its prober finds the agents named
// in `installed` and answers each status probe with the next scripted Output of that agent (the
// last one repeats); `runs` logs every run. Tests that need real processes give their own prober.
class AccountsModelFixture {
public:
    struct Run {
        std::string executable;
        std::vector<std::string> arguments;
        AgentAccountProber::Environment environment;
    };

    AccountsModelFixture();
    virtual ~AccountsModelFixture() = default;

    AgentAccountProber scriptedProber();
    // A model over the fixture's folders, the given prober (scripted by default) and environment.
    std::unique_ptr<AgentAccountsModel> makeModel(std::optional<AgentAccountProber> prober = std::nullopt,
                                                  AgentAccountsModel::EnvironmentValue environment = {},
                                                  std::chrono::milliseconds pollInterval = std::chrono::milliseconds(5),
                                                  std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // An environmentValue answering from `values` (a value may be empty).
    static AgentAccountsModel::EnvironmentValue environmentOf(std::map<std::string, std::string> values);

    std::filesystem::path shellStateURL() const { return root / AgentAccountsModel::kShellStateName; }
    std::string shellState() const;

    // A script called `name` in the fixture's bin folder: it appends its arguments and environment
    // to <name>.log there, then runs the shell text `body`.
    void writeAgent(const std::string& name, const std::string& body) const;
    // The runs of a script written by writeAgent, oldest first.
    std::vector<Run> agentRuns(const std::string& name) const;
    // The live prober, except that agents are found only in the bin folder.
    AgentAccountProber binProber(std::chrono::duration<double> timeout = std::chrono::seconds(30)) const;
    // The id as the account folder's name.
    static std::string lowerCaseID(const Uuid& id);

    TempDir dir;
    std::filesystem::path home;
    std::filesystem::path data;
    std::filesystem::path root;
    std::filesystem::path storeFile;
    std::filesystem::path bin;
    std::shared_ptr<std::set<std::string>> installed;
    std::shared_ptr<std::map<std::string, std::vector<AgentAccountProber::Output>>> answers;
    std::shared_ptr<std::vector<Run>> runs;
};

} // namespace kelvra::test
