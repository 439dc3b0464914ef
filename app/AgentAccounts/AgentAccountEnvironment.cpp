#include "AgentAccounts/AgentAccountEnvironment.h"

#include "Agents/ShellWords.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace kelvra {

namespace {

bool isNameLetter(UChar32 c) { return c == '_' || u_hasBinaryProperty(c, UCHAR_ALPHABETIC); }

bool isNameCharacter(UChar32 c) {
    return isNameLetter(c) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// A shell variable name as the agent's environment sees one: "_" or a letter first, then "_",
// letters and numbers, by their Unicode properties.
bool isVariableName(std::string_view name) {
    if (name.empty())
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    const auto length = int32_t(name.size());
    for (int32_t at = 0; at < length;) {
        const int32_t start = at;
        UChar32 c;
        U8_NEXT(bytes, at, length, c);
        if (c < 0 || !(start == 0 ? isNameLetter(c) : isNameCharacter(c)))
            return false;
    }
    return true;
}

using CommandOverride = AgentAccountEnvironment::CommandOverride;

const CommandOverride kCleared{CommandOverride::Kind::cleared, {}};

std::optional<std::string> lookup(const std::map<std::string, std::string>& environment,
                                  const std::string& name) {
    const auto entry = environment.find(name);
    if (entry == environment.end())
        return std::nullopt;
    return entry->second;
}

} // namespace

AgentAccountLaunchEnvironment
AgentAccountEnvironment::launchEnvironment(const AgentAccountsState& state,
                                           const std::map<AgentAccountKind, AgentAccountSelection>& pinned,
                                           const std::map<std::string, std::string>& inherited,
                                           const std::filesystem::path& stateFile) {
    AgentAccountLaunchEnvironment result;
    result.set[stateVariable] = stateFile.string();
    for (AgentAccountKind kind : allAgentAccountKinds) {
        const std::string variable(environmentVariable(kind));
        const std::string marker = managedMarker(kind);
        if (const auto pin = pinned.find(kind); pin != pinned.end()) {
            result.unset.insert(marker);
            const auto& accountID = pin->second.accountID();
            const auto account = accountID ? state.account(*accountID) : std::nullopt;
            if (account && account->kind == kind)
                result.set[variable] = account->directory;
            else
                result.unset.insert(variable);
        } else if (userExport(kind, inherited)) {
            result.unset.insert(marker);
        } else if (const auto account = state.defaultAccount(kind)) {
            result.set[variable] = account->directory;
            result.set[marker] = account->directory;
        } else {
            result.unset.insert(variable);
            result.set[marker] = "";
        }
    }
    return result;
}

std::optional<std::string>
AgentAccountEnvironment::userExport(AgentAccountKind kind, const std::map<std::string, std::string>& environment) {
    const auto value = lookup(environment, std::string(environmentVariable(kind)));
    if (!value || value->empty())
        return std::nullopt;
    const auto marker = lookup(environment, managedMarker(kind));
    if (marker && *marker == *value)
        return std::nullopt;
    return value;
}

std::string AgentAccountEnvironment::shellState(const AgentAccountsState& state) {
    std::string text;
    for (AgentAccountKind kind : allAgentAccountKinds) {
        text += rawValue(kind);
        text += '=';
        if (const auto account = state.defaultAccount(kind))
            text += account->directory;
        text += '\n';
    }
    return text;
}

std::optional<CommandOverride> AgentAccountEnvironment::commandOverride(AgentAccountKind kind,
                                                                        std::string_view command) {
    const std::string_view variable = environmentVariable(kind);
    const std::vector<std::string> words = shellWords(command);
    std::optional<CommandOverride> result;
    bool inEnv = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (const auto equals = word.find('='); equals != std::string_view::npos && isVariableName(word.substr(0, equals))) {
            if (word.substr(0, equals) == variable) {
                const std::string_view value = word.substr(equals + 1);
                result = value.empty() ? kCleared : CommandOverride{CommandOverride::Kind::folder, std::string(value)};
            }
            continue;
        }
        if (!inEnv) {
            if (word != "env" && word != "/usr/bin/env")
                break;
            inEnv = true;
            continue;
        }
        if (word == "-u" || word == "--unset") {
            if (i + 1 < words.size() && words[++i] == variable)
                result = kCleared;
        } else if (word.starts_with("--unset=")) {
            if (word.substr(8) == variable)
                result = kCleared;
        } else if (word.size() >= 3 && word.starts_with("-u")) {
            if (word.substr(2) == variable)
                result = kCleared;
        } else if (word == "-i" || word == "--ignore-environment" || word == "-") {
            result = kCleared;
        } else if (!word.starts_with("-")) {
            break; // the command itself
        }
    }
    return result;
}

} // namespace kelvra
