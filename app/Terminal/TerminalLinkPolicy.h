#pragma once

#include <QUrl>
#include <Qt>

#include <optional>
#include <string_view>

#include "core/StoreJson.h"
#include "core/Uuid.h"

namespace kelvra {

// Where a clicked link opens. The two targets share their raw values with the two policies that
// are not "ask", so a choice the user asks to remember becomes the policy of the same raw value.
enum class TerminalLinkTarget { kelvraBrowser, systemBrowser };

// The `terminalLinkPolicy` setting: ask every time, or open in one of the two targets.
enum class TerminalLinkPolicy { ask, kelvraBrowser, systemBrowser };

// "kelvra", "system".
std::string_view rawValue(TerminalLinkTarget target);
std::optional<TerminalLinkTarget> terminalLinkTargetFromRawValue(std::string_view raw);
// "ask", "kelvra", "system".
std::string_view rawValue(TerminalLinkPolicy policy);
std::optional<TerminalLinkPolicy> terminalLinkPolicyFromRawValue(std::string_view raw);
Json toJson(TerminalLinkPolicy policy);
// Throws DecodeError for anything but one of the three raw values.
TerminalLinkPolicy terminalLinkPolicyFromJson(const Json& json);

// The target of a click under the policy; Shift picks the other browser, every other modifier is
// ignored. None when the user must be asked.
std::optional<TerminalLinkTarget> resolve(TerminalLinkPolicy policy, Qt::KeyboardModifiers modifiers);

// What a click on a link in a terminal pane leads to. Only web links (http, https) may open
// without asking; a file link or any other scheme always asks first, since text in a terminal
// comes from programs and can point anywhere.
struct TerminalLinkDecision final {
    // Set when the link opens at once; none: present the open-link dialog.
    std::optional<TerminalLinkTarget> target;

    bool operator==(const TerminalLinkDecision&) const = default;
};
bool isWebLink(const QUrl& url);
TerminalLinkDecision decideLinkOpen(const QUrl& url, TerminalLinkPolicy policy, Qt::KeyboardModifiers modifiers);

// A clicked link waiting for the user's choice in the open-link dialog.
struct TerminalLinkRequest final {
    Uuid id = Uuid::random();
    QUrl url;
    Uuid paneID;

    bool operator==(const TerminalLinkRequest&) const = default;
};

} // namespace kelvra
