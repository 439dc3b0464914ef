#include "crew-kit/CrewMCPServer.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "core/JsonRpcError.h"
#include "crew-kit/CrewTransport.h"

namespace kelvra::crew {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* kActiveInstructions =
    "You are one of several agents in a Kelvra workspace. Call whoami for your name and role, list_agents to see "
    "the others, send_message to talk to them, read_agent to look at another agent's screen, read_messages for "
    "what they left you.";
constexpr const char* kInactiveInstructions =
    "Inactive: this session is not running inside a Kelvra workspace, so there is no crew here and this server "
    "offers no tools.";
constexpr const char* kSupportedProtocolVersions[] = {"2025-11-25", "2025-06-18"};

struct Property {
    const char* name;
    const char* type;
    const char* description;
};

struct Tool {
    const char* name;
    const char* title;
    CrewOp op;
    std::vector<Property> properties;
    std::vector<const char*> required;
    const char* description;
};

const std::vector<Tool>& tools() {
    static const std::vector<Tool> list{
        {"whoami", "Who am I", CrewOp::whoami, {}, {},
         "Your identity in this Kelvra workspace: your name, your role (orchestrator or worker), your working "
         "directory and git branch, and who the orchestrator is. Call it once at the start of a session."},
        {"list_agents", "List agents", CrewOp::list, {}, {},
         "Every agent in this workspace: name, role, which CLI it runs, what it is doing right now (working, idle, "
         "waiting for input, offline), its worktree and branch, and its current task. Use it to see who can take "
         "work and who is done."},
        {"send_message", "Send a message", CrewOp::send,
         {{"to", "string", "An agent's name, \"orchestrator\", or \"all\""},
          {"message", "string", "What to tell them"}},
         {"to", "message"},
         "Send a message to another agent in this workspace. It reaches that agent as a new prompt marked with "
         "your name, even when the agent works in a different git worktree: at once, or when the person running "
         "the workspace hands it over (the answer says which). Address an agent by name, or use \"orchestrator\" "
         "for whoever leads the workspace, or \"all\" for everyone. Send a message only when it carries something "
         "the other agent needs: a task, a result, a question or an answer. Do not send thanks or "
         "acknowledgements."},
        {"read_messages", "Read your messages", CrewOp::inbox, {}, {},
         "Messages other agents sent you that have not been handed to you yet. Where the person running the "
         "workspace hands messages over themselves, they wait here: call this when the person asks you for "
         "updates or to check your messages. Reading takes them out of the queue. Don't call it to poll: with "
         "nothing new it only answers that nothing is waiting."},
        {"read_agent", "Read an agent's screen", CrewOp::read,
         {{"name", "string", "The agent's name"},
          {"lines", "integer", "How many lines from the bottom (default 80, at most 400)"}},
         {"name"},
         "What another agent's terminal shows right now: its latest output and state, without interrupting it. "
         "Use it to check progress or read a result."},
        {"spawn_agent", "Start a new agent", CrewOp::spawn,
         {{"agent", "string",
           "Which CLI to start, e.g. claude, codex, gemini, cursor-agent, opencode, droid, kimi, grok. It must be "
           "installed."},
          {"task", "string",
           "The complete task for the new agent. It starts with no knowledge of your conversation, so say what to "
           "do, where, and what done looks like."},
          {"name", "string", "Optional name for the agent (letters only). One is picked when you leave it out."}},
         {"agent", "task"},
         "Orchestrator only. Starts a new worker agent in this workspace, in its own pane and its own git worktree "
         "on a new branch forked from your current commit, and hands it a task. The worker gets a name you can "
         "address it by and is told to report back to you with send_message."},
        {"interrupt_agent", "Interrupt an agent", CrewOp::interrupt, {{"name", "string", "The agent's name"}},
         {"name"},
         "Orchestrator only. Stops what a worker is doing right now (like pressing Escape in its session) without "
         "closing it. Follow up with send_message to redirect it."},
        {"dismiss_agent", "Dismiss an agent", CrewOp::dismiss, {{"name", "string", "The agent's name"}}, {"name"},
         "Orchestrator only. Closes a worker's pane and ends its session. Its branch and worktree stay when they "
         "hold changes or commits; an untouched worktree is removed. Use it when a worker's task is finished and "
         "merged."},
    };
    return list;
}

ordered_json toolText(const std::string& text, bool isError) {
    ordered_json content = ordered_json::array();
    content.push_back(ordered_json{{"type", "text"}, {"text", text}});
    return ordered_json{{"content", std::move(content)}, {"isError", isError}};
}

} // namespace

CrewMCPServer::CrewMCPServer(bool isInsideKelvra, Backend backend)
    : m_isInsideKelvra(isInsideKelvra), m_backend(std::move(backend)) {
    m_rpc.addMethod("initialize", [this](const json& params) { return initializeResult(params); });
    m_rpc.addMethod("ping", [](const json&) { return ordered_json::object(); });
    m_rpc.addMethod("tools/list", [this](const json&) {
        return ordered_json{{"tools", isActive() ? toolDescriptors() : ordered_json::array()}};
    });
    m_rpc.addMethod("tools/call", [this](const json& params) { return toolCallResult(params); });
}

CrewMCPServer::CrewMCPServer(CrewTransport& transport, const CrewEnvironment& environment)
    : CrewMCPServer(
          [&] {
              auto it = environment.find(CrewSocketPaths::socketEnvironmentKey);
              return it != environment.end() && !it->second.empty();
          }(),
          [&transport](CrewOp op, const CrewArgs& args) { return transport.send(op, args); }) {}

const ordered_json& CrewMCPServer::toolDescriptors() {
    static const ordered_json descriptors = [] {
        ordered_json list = ordered_json::array();
        for (const auto& tool : tools()) {
            ordered_json schema{{"type", "object"}};
            if (!tool.properties.empty()) {
                ordered_json properties = ordered_json::object();
                for (const auto& property : tool.properties)
                    properties[property.name] = ordered_json{{"type", property.type}, {"description", property.description}};
                schema["properties"] = std::move(properties);
                schema["required"] = tool.required;
            }
            schema["additionalProperties"] = false;
            list.push_back(ordered_json{{"name", tool.name},
                                        {"title", tool.title},
                                        {"description", tool.description},
                                        {"inputSchema", std::move(schema)}});
        }
        return list;
    }();
    return descriptors;
}

const std::map<std::string, CrewOp>& CrewMCPServer::operations() {
    static const std::map<std::string, CrewOp> map = [] {
        std::map<std::string, CrewOp> result;
        for (const auto& tool : tools())
            result.emplace(tool.name, tool.op);
        return result;
    }();
    return map;
}

CrewArgs CrewMCPServer::flatten(const json& arguments) {
    CrewArgs result;
    if (!arguments.is_object())
        return result;
    for (const auto& [key, value] : arguments.items()) {
        if (value.is_string()) {
            result[key] = value.get<std::string>();
        } else if (value.is_boolean()) {
            result[key] = value.get<bool>() ? "true" : "false";
        } else if (value.is_number_integer() || value.is_number_unsigned()) {
            result[key] = value.dump();
        } else if (value.is_number_float()) {
            const double number = value.get<double>();
            if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e18)
                result[key] = std::to_string(static_cast<std::int64_t>(number));
            else
                result[key] = value.dump();
        }
        // null, arrays and objects have no text form in a crew request
    }
    return result;
}

bool CrewMCPServer::isActive() {
    if (m_greeting && m_greeting->recognized == true)
        return true;
    m_greeting = m_backend(CrewOp::hello, {});
    if (m_greeting)
        return m_greeting->recognized == true;
    return m_isInsideKelvra;
}

ordered_json CrewMCPServer::initializeResult(const json& params) {
    std::string version = defaultProtocolVersion;
    if (auto it = params.find("protocolVersion"); it != params.end() && it->is_string())
        for (const char* supported : kSupportedProtocolVersions)
            if (it->get<std::string>() == supported)
                version = supported;
    const bool active = isActive();
    std::string instructions = kInactiveInstructions;
    if (active)
        instructions = m_greeting && m_greeting->instructions ? *m_greeting->instructions : kActiveInstructions;
    return ordered_json{{"protocolVersion", version},
                        {"capabilities", ordered_json{{"tools", ordered_json{{"listChanged", false}}}}},
                        {"serverInfo", ordered_json{{"name", serverName}, {"title", "Kelvra Crew"}, {"version", serverVersion}}},
                        {"instructions", instructions}};
}

ordered_json CrewMCPServer::toolCallResult(const json& params) {
    auto name = params.find("name");
    if (name == params.end() || !name->is_string())
        throw JsonRpcError(JsonRpcError::invalidParams, "tools/call requires a tool name");
    const auto tool = operations().find(name->get<std::string>());
    if (tool == operations().end())
        throw JsonRpcError(JsonRpcError::invalidParams, "Unknown tool: " + name->get<std::string>());
    const auto arguments = params.find("arguments");
    const auto response =
        m_backend(tool->second, arguments != params.end() ? flatten(*arguments) : CrewArgs{});
    if (!response)
        return toolText(CrewTransport::unreachableText, true);
    return toolText(response->text, !response->ok);
}

} // namespace kelvra::crew
