#include "Terminal/TerminalLinkPolicy.h"

#include <nlohmann/json.hpp>

namespace kelvra {

std::string_view rawValue(TerminalLinkTarget target) {
    return target == TerminalLinkTarget::kelvraBrowser ? "kelvra" : "system";
}

std::optional<TerminalLinkTarget> terminalLinkTargetFromRawValue(std::string_view raw) {
    if (raw == "kelvra")
        return TerminalLinkTarget::kelvraBrowser;
    if (raw == "system")
        return TerminalLinkTarget::systemBrowser;
    return std::nullopt;
}

std::string_view rawValue(TerminalLinkPolicy policy) {
    switch (policy) {
    case TerminalLinkPolicy::ask:
        return "ask";
    case TerminalLinkPolicy::kelvraBrowser:
        return "kelvra";
    case TerminalLinkPolicy::systemBrowser:
        return "system";
    }
    return "ask";
}

std::optional<TerminalLinkPolicy> terminalLinkPolicyFromRawValue(std::string_view raw) {
    for (TerminalLinkPolicy policy :
         {TerminalLinkPolicy::ask, TerminalLinkPolicy::kelvraBrowser, TerminalLinkPolicy::systemBrowser})
        if (rawValue(policy) == raw)
            return policy;
    return std::nullopt;
}

Json toJson(TerminalLinkPolicy policy) { return std::string(rawValue(policy)); }

TerminalLinkPolicy terminalLinkPolicyFromJson(const Json& json) {
    if (json.is_string())
        if (const auto policy = terminalLinkPolicyFromRawValue(json.get<std::string>()))
            return *policy;
    throw DecodeError("Cannot initialize TerminalLinkPolicy from invalid String value " + json.dump());
}

std::optional<TerminalLinkTarget> resolve(TerminalLinkPolicy policy, Qt::KeyboardModifiers modifiers) {
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    switch (policy) {
    case TerminalLinkPolicy::ask:
        return std::nullopt;
    case TerminalLinkPolicy::kelvraBrowser:
        return shift ? TerminalLinkTarget::systemBrowser : TerminalLinkTarget::kelvraBrowser;
    case TerminalLinkPolicy::systemBrowser:
        return shift ? TerminalLinkTarget::kelvraBrowser : TerminalLinkTarget::systemBrowser;
    }
    return std::nullopt;
}

bool isWebLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

TerminalLinkDecision decideLinkOpen(const QUrl& url, TerminalLinkPolicy policy, Qt::KeyboardModifiers modifiers) {
    if (!isWebLink(url))
        return {};
    return {resolve(policy, modifiers)};
}

} // namespace kelvra
