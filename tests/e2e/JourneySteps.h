#pragma once

// Steps several journeys share, each made of the gestures a person would use.

#include <QRect>
#include <QString>

#include <optional>

#include "E2eSession.h"

namespace kelvra::e2e::steps {

// Starts the application on a fresh home and closes the setup wizard a first start opens over
// the window, leaving the main window focused. False (with the reason) when something failed.
bool startFirstRun(E2eSession& session, std::string* failure);

// Finds `phrase` on the window (within `area` when given) and clicks its middle with `button`.
// Where it clicked, or none when the phrase never showed.
std::optional<QRect> clickText(E2eSession& session, const QString& phrase, int button = 1, QRect area = {});

// The empty state's "Plain terminal": a workspace with one native shell. Its shell's pid.
std::optional<pid_t> openPlainTerminal(E2eSession& session);

// A workspace whose terminal shows commands as blocks: the active workspace's card gets a group
// ("New group with workspace" on its menu), whose menu then opens "New workspace in project".
// Needs a workspace already. The new workspace's shell's pid.
std::optional<pid_t> openBlocksWorkspace(E2eSession& session);

// Waits until a pane shows focused (its accent border): the shell starts before its pane shows,
// and a person types once it is there.
bool waitForFocusedPane(E2eSession& session);

// The pane shell that was not there before: waits for one whose pid is not in `before`.
std::optional<ProcessInfo> waitForNewShell(E2eSession& session, const std::vector<ProcessInfo>& before);

} // namespace kelvra::e2e::steps
