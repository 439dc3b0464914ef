#pragma once

#include <string>
#include <string_view>

namespace kelvra {

// Why the waiting crew mail of a pane is not typed in yet, in this order of precedence: a message
// is held for the person, the person is writing in the pane's prompt, or the agent cannot take a
// prompt yet.
enum class CrewMailWait { held, personWriting, agentBusy };

// The sentence the crew mail views show for a member named `name`.
std::string explanation(CrewMailWait wait, std::string_view name);

} // namespace kelvra
