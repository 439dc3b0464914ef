#include "Git/CommitPromptComposer.h"

#include "Git/CommitMenuLogic.h"

namespace kelvra {

std::string CommitPromptComposer::explainPrompt(const GitCommit& commit, const std::string& repoPath) {
    return "Explain commit " + CommitMenuLogic::shortHash(commit.id) + " \u2014 \u201C" +
           withoutControlCharacters(commit.subject) + "\u201D (by " + withoutControlCharacters(commit.author) +
           ") in this repository (" + withoutControlCharacters(repoPath) + "). Run `git show " + withoutControlCharacters(commit.id) +
           "` to read the full message and diff, then summarize what changed and why, point out anything risky or "
           "incomplete, and suggest follow-ups if any. Do not modify files.";
}

std::string CommitPromptComposer::withoutControlCharacters(const std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            continue;
        // U+0080 to U+009F are encoded as C2 80 to C2 9F.
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            ++i;
            continue;
        }
        kept += text[i];
    }
    return kept;
}

} // namespace kelvra
