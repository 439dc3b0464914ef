#include "Git/CommitMenuLogic.h"

#include <algorithm>

#include <QString>

#include "Git/GitDiffArguments.h"
#include "core/TextTrim.h"

namespace kelvra::CommitMenuLogic {

namespace {

constexpr const char* kOpenQuote = "\u201C";
constexpr const char* kCloseQuote = "\u201D";
constexpr const char* kDash = " \u2014 ";

std::string quoted(const std::string& text) {
    return kOpenQuote + text + kCloseQuote;
}

std::string sentences(const std::vector<std::string>& parts) {
    std::string joined;
    for (const auto& part : parts)
        joined += (joined.empty() ? "" : " ") + part;
    return joined;
}

bool holdsWhiteSpace(const std::string& text) {
    const QString decoded = QString::fromStdString(text);
    return std::any_of(decoded.begin(), decoded.end(), [](QChar character) { return character.isSpace(); });
}

} // namespace

std::string shortHash(const std::string& sha) {
    return sha.substr(0, 7);
}

bool isPlausibleRefName(const std::string& name) {
    const std::string t(TextTrim::spacesAndTabs(name));
    if (t.empty() || t == "@")
        return false;
    if (t.starts_with('-') || t.starts_with('/') || t.ends_with('/') || t.ends_with('.') || t.ends_with(".lock"))
        return false;
    for (const char* sequence : {"..", "//", "@{", "/."})
        if (t.find(sequence) != std::string::npos)
            return false;
    const bool forbiddenCharacter = std::any_of(t.begin(), t.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || std::string_view(" ~^:?*[\\").find(c) != std::string_view::npos;
    });
    return !forbiddenCharacter && !holdsWhiteSpace(t);
}

std::string resetMenuTitle(const CommitMenuContext& context) {
    if (context.currentBranch && !context.currentBranch->empty() && !context.isDetached)
        return "Reset " + *context.currentBranch + " to This Commit";
    return "Reset Current Branch to This Commit";
}

std::optional<std::string> pushedWarning(const CommitMenuContext& context, const std::optional<std::string>& upstream) {
    if (context.isUnpushed != false)
        return std::nullopt;
    return "This commit is already on " + upstream.value_or("the remote") + "; rewriting it will require a force push.";
}

Confirmation resetConfirmation(const CommitMenuContext& context, const GitCommit& commit, GitResetMode mode,
                               const std::optional<std::string>& branch, const std::optional<std::string>& upstream) {
    const std::string sha = shortHash(commit.id);
    std::vector<std::string> parts{branch.value_or("the current branch") + " will point at " + sha + kDash +
                                   quoted(commit.subject) + "."};
    switch (mode) {
    case GitResetMode::soft:
        parts.emplace_back("Changes from the dropped commits stay staged.");
        break;
    case GitResetMode::mixed:
        parts.emplace_back("Changes from the dropped commits stay in the working tree, unstaged.");
        break;
    case GitResetMode::hard:
        parts.emplace_back(std::string("Changes from the dropped commits are discarded") +
                           (context.hasWorkingChanges ? ", along with your uncommitted changes." : "."));
        break;
    }
    if (auto warning = pushedWarning(context, upstream))
        parts.push_back(std::move(*warning));
    std::string label(gitResetModeText(mode));
    label[0] = static_cast<char>(label[0] - 'a' + 'A');
    return {"Reset to " + sha + "?", sentences(parts), label + " Reset", mode == GitResetMode::hard};
}

Confirmation undoConfirmation(const CommitMenuContext& context, const GitCommit& commit,
                              const std::optional<std::string>& upstream) {
    std::vector<std::string> parts{quoted(commit.subject) +
                                   " is removed from history; its changes stay staged so you can amend and recommit."};
    if (auto warning = pushedWarning(context, upstream))
        parts.push_back(std::move(*warning));
    return {"Undo last commit?", sentences(parts), "Undo Commit", context.isUnpushed == false};
}

Confirmation revertConfirmation(const CommitMenuContext& context, const GitCommit& commit) {
    const std::string sha = shortHash(commit.id);
    std::vector<std::string> parts{"A new commit undoing " + sha + kDash + quoted(commit.subject) + kDash +
                                   "is created on the current branch. History is preserved."};
    if (context.isMerge)
        parts.emplace_back("This is a merge commit; the changes it brought in from its second parent are reverted.");
    if (context.hasWorkingChanges)
        parts.emplace_back("Git may refuse if your uncommitted changes overlap the reverted files.");
    return {"Revert " + sha + "?", sentences(parts), "Revert", false};
}

Confirmation checkoutConfirmation(const CommitMenuContext& context, const GitCommit& commit) {
    const std::string sha = shortHash(commit.id);
    std::vector<std::string> parts{"HEAD detaches at " + sha + kDash + quoted(commit.subject) +
                                   ". Commits made here belong to no branch until you create one."};
    if (context.hasWorkingChanges)
        parts.emplace_back("Uncommitted changes are carried over when they don't conflict.");
    return {"Checkout " + sha + "?", sentences(parts), "Checkout", false};
}

std::vector<std::string> revertArguments(const std::string& sha, bool isMerge) {
    std::vector<std::string> arguments{"revert", "--no-edit"};
    if (isMerge)
        arguments.insert(arguments.end(), {"-m", "1"});
    arguments.insert(arguments.end(), {"--end-of-options", sha});
    return arguments;
}

std::vector<std::string> undoLastCommitArguments(const std::string& sha, const std::string& parent) {
    return {"update-ref", "-m", "undo commit: moving to " + parent, "--end-of-options", "HEAD", parent, sha};
}

std::vector<std::string> showChangesArguments(const std::string& sha, bool isRoot, bool numstat) {
    std::vector<std::string> revisions{"--end-of-options", isRoot ? std::string(kEmptyTreeId) : sha + "^", sha};
    return numstat ? GitDiffArguments::numstat(std::move(revisions)) : GitDiffArguments::patch(std::move(revisions));
}

} // namespace kelvra::CommitMenuLogic
