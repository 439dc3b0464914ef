#include "AgentAccounts/AgentAccountProber.h"

#include <charconv>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "Agents/CLIAgent.h"
#include "Automations/AutomationScheduler.h"
#include "Process/ToolSearchPath.h"
#include "Usage/ClaudeUsageMapper.h"
#include "Usage/CodexCredentialReader.h"
#include "Usage/CodexUsageMapper.h"
#include "core/DataPaths.h"
#include "core/TextTrim.h"
#include "core/Utf8.h"

namespace kelvra {

namespace {

using Status = AgentAccountStatus;

Status withoutTexts(Status::SignIn signIn) {
    Status status;
    status.signIn = signIn;
    return status;
}

// A double in the shortest decimal form that reads back to it, never in exponent form.
std::string shortestDecimal(double value) {
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    return std::string(buffer, end);
}

std::optional<std::string> trimmedString(const nlohmann::json& object, const char* key) {
    const auto member = object.find(key);
    if (member == object.end() || !member->is_string())
        return std::nullopt;
    const auto trimmed = TextTrim::whitespaceAndNewlines(member->get_ref<const std::string&>());
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

std::optional<bool> booleanMember(const nlohmann::json& object, const char* key) {
    const auto member = object.find(key);
    if (member == object.end())
        return std::nullopt;
    if (member->is_boolean())
        return member->get<bool>();
    if (member->is_number()) {
        const auto number = member->get<double>();
        if (number == 1)
            return true;
        if (number == 0)
            return false;
    }
    return std::nullopt;
}

// "loginExpiresAt" as fingerprint text: a string unchanged, a number in decimal, anything else as
// its compact JSON (so equal answers still give equal fingerprints).
std::string expiryText(const nlohmann::json& object) {
    const auto member = object.find("loginExpiresAt");
    if (member == object.end())
        return {};
    if (member->is_string())
        return member->get<std::string>();
    if (member->is_number_integer())
        return member->dump();
    if (member->is_number_float())
        return shortestDecimal(member->get<double>());
    return member->dump();
}

// Seconds since 1970 with a fractional part, "0.0" when the file or its date cannot be read.
std::string modificationTimeText(const std::string& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return "0.0";
    auto text = shortestDecimal(double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

QCoro::Task<Status> probe(AgentAccountProber prober, AgentAccount account) {
    const auto executable = prober.locate()(cliAgent(account.kind).commandPrefix());
    if (!executable)
        co_return Status{};
    auto environment =
        AgentAccountProber::environment(account.kind, account.directory, prober.baseEnvironment()());
    // Named before it is awaited: GCC 12 mishandles temporaries inside a co_await expression.
    auto run = prober.run()(*executable, AgentAccountProber::statusArguments(account.kind), std::move(environment));
    const auto output = co_await std::move(run);
    if (!output)
        co_return Status{};
    if (account.kind == AgentAccountKind::claude)
        co_return AgentAccountProber::parseClaudeStatus(*output);
    co_return AgentAccountProber::codexStatus(*output, account.directory);
}

std::optional<AgentAccountProber::Output> liveOutput(AutomationScheduler::ProcessResult result) {
    const auto* finished = std::get_if<AutomationScheduler::ProcessOutput>(&result);
    if (!finished || finished->timedOut)
        return std::nullopt;
    return AgentAccountProber::Output{finished->exitCode, finished->stdout, finished->stderr};
}

} // namespace

AgentAccountProber::AgentAccountProber(Run run, Locate locate, BaseEnvironment baseEnvironment)
    : m_run(std::move(run)), m_locate(std::move(locate)), m_baseEnvironment(std::move(baseEnvironment)) {}

AgentAccountProber AgentAccountProber::live(std::chrono::duration<double> timeout) {
    auto run = [timeout](std::string executable, std::vector<std::string> arguments,
                         Environment environment) -> QCoro::Task<std::optional<Output>> {
        AutomationScheduler::ProcessRequest request;
        request.executable = std::move(executable);
        request.arguments = std::move(arguments);
        request.cwd = DataPaths::homeDirectory().string();
        request.timeout = timeout;
        request.environment = ProcessEnvironment(std::move(environment));
        auto running = AutomationScheduler::runProcess(std::move(request));
        auto result = co_await std::move(running);
        co_return liveOutput(std::move(result));
    };
    auto locate = [](std::string_view name) { return ToolSearchPath::find(name); };
    auto baseEnvironment = [] {
        std::string path;
        for (const auto& directory : ToolSearchPath::directories())
            path += (path.empty() ? "" : ":") + directory;
        return ProcessEnvironment::current().set("PATH", path).variables();
    };
    return AgentAccountProber(std::move(run), std::move(locate), std::move(baseEnvironment));
}

QCoro::Task<AgentAccountStatus> AgentAccountProber::status(AgentAccount account) const {
    return probe(*this, std::move(account));
}

const std::vector<std::string>& AgentAccountProber::statusArguments(AgentAccountKind kind) {
    static const std::vector<std::string> claude{"auth", "status", "--json"};
    static const std::vector<std::string> codex{"login", "status"};
    return kind == AgentAccountKind::claude ? claude : codex;
}

const std::vector<std::string>& AgentAccountProber::credentialVariables(AgentAccountKind kind) {
    static const std::vector<std::string> claude{"ANTHROPIC_AUTH_TOKEN", "CLAUDE_CODE_OAUTH_TOKEN",
                                                 "ANTHROPIC_PROFILE", "CLAUDE_SECURESTORAGE_CONFIG_DIR",
                                                 "ANTHROPIC_API_KEY"};
    static const std::vector<std::string> codex{"CODEX_ACCESS_TOKEN", "OPENAI_FEDERATION_RULE_ID",
                                                "OPENAI_IDENTITY_TOKEN_FILE"};
    return kind == AgentAccountKind::claude ? claude : codex;
}

AgentAccountProber::Environment
AgentAccountProber::environment(AgentAccountKind kind, const std::string& directory, Environment base) {
    for (const auto& name : credentialVariables(kind))
        base.erase(name);
    base.erase(managedMarker(kind));
    base.erase("CLAUDECODE");
    base[std::string(environmentVariable(kind))] = directory;
    return base;
}

AgentAccountStatus AgentAccountProber::parseClaudeStatus(const Output& output) {
    const auto fallback = output.exitCode == 0 ? Status::SignIn::signedIn : Status::SignIn::signedOut;
    const auto object = nlohmann::json::parse(output.stdout, nullptr, false);
    if (!isValidUtf8(output.stdout) || !object.is_object())
        return withoutTexts(fallback);
    const auto loggedIn = booleanMember(object, "loggedIn").value_or(output.exitCode == 0);
    if (!loggedIn)
        return withoutTexts(Status::SignIn::signedOut);

    Status status;
    status.signIn = Status::SignIn::signedIn;
    status.email = trimmedString(object, "email");
    status.organization = trimmedString(object, "orgName");
    if (status.email && status.organization && status.organization->starts_with(*status.email))
        status.organization.reset();
    const auto subscription = object.find("subscriptionType");
    if (subscription != object.end() && subscription->is_string())
        status.plan =
            ClaudeUsageMapper::formatPlan(subscription->get_ref<const std::string&>(), std::nullopt);
    status.loginFingerprint = status.email.value_or("") + "|" + expiryText(object);
    return status;
}

AgentAccountStatus AgentAccountProber::codexStatus(const Output& output, const std::string& home) {
    if (output.exitCode != 0)
        return withoutTexts(Status::SignIn::signedOut);
    Status status;
    status.signIn = Status::SignIn::signedIn;
    const auto authFile = home + "/auth.json";
    const auto text = DataPaths::readBounded(authFile, kAuthFileMaxBytes);
    const auto credentials =
        text && isValidUtf8(*text) ? CodexCredentialReader::parse(*text) : std::optional<CodexCredentials>();
    if (credentials && credentials->accessToken) {
        const auto profile = CodexCredentialReader::jwtProfile(*credentials->accessToken);
        status.email = profile.email;
        if (profile.planType)
            status.plan = CodexUsageMapper::formatPlan(*profile.planType);
    } else if (credentials && credentials->hasAPIKey) {
        status.plan = "API key";
    }
    status.loginFingerprint = status.email.value_or("") + "|" + modificationTimeText(authFile);
    return status;
}

} // namespace kelvra
