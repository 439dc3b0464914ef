#pragma once

#include <string>

#include "Git/GitCommit.h"

namespace kelvra {

// The request the application types into an agent pane when the user asks an agent to explain
// a commit. Pure.
class CommitPromptComposer final {
public:
    CommitPromptComposer() = delete;

    // One line. The commit's subject and author and the repository path are quoted without
    // their control characters (C0, DEL and C1), so that nothing in them can end the line or
    // steer the terminal it is typed into.
    static std::string explainPrompt(const GitCommit& commit, const std::string& repoPath);

    // UTF-8 text without its C0 controls, DEL and C1 controls (U+0080 to U+009F).
    static std::string withoutControlCharacters(const std::string& text);
};

} // namespace kelvra
