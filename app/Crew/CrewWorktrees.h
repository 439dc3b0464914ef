#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <variant>

#include <QCoro/QCoroTask>

#include "Crew/CrewWorktree.h"

namespace kelvra {

class SerialGate;

// The worktrees of crew workers: each under ".worktree" at the root of the main checkout, on a new
// branch "kelvra/<leaf>" forked from the commit checked out where the worker starts. Created when
// a worker's pane is prepared; removed again when its pane goes and nothing was done in it.
// Creations and disposals of the whole process run one at a time through one gate, so a creation
// always sees the branch and folder of the one before it. Nothing here throws: failures travel in
// the results.
class CrewWorktrees final {
public:
    CrewWorktrees() = delete;

    static constexpr const char* kFolder = ".worktree";
    static constexpr const char* kBranchPrefix = "kelvra/";

    // Why no worktree was made.
    class CreateError final {
    public:
        enum class Kind { failed, notARepository };

        // One sentence for the user.
        static CreateError failed(std::string message) { return CreateError(Kind::failed, std::move(message)); }
        // Not a folder inside a git repository: the worker shares the checkout without a word.
        static CreateError notARepository() { return CreateError(Kind::notARepository, {}); }

        Kind kind() const { return m_kind; }
        const std::string& message() const { return m_message; }

        bool operator==(const CreateError&) const = default;

    private:
        CreateError(Kind kind, std::string message) : m_kind(kind), m_message(std::move(message)) {}

        Kind m_kind;
        std::string m_message;
    };

    using CreateResult = std::variant<CrewWorktree, CreateError>;

    enum class Disposal { removed, kept };

    static constexpr const char* kNoCommitMessage =
        "The repository has no commit yet, so there is nothing to branch from.";

    // Makes the worker's worktree, named after `name`'s slug ("agent" when it has none), numbered
    // -2, -3… past taken branches and folders. Also keeps ".worktree" out of git's view and seeds
    // ".worktreeinclude", and copies the listed ignored files into the new worktree.
    static QCoro::Task<CreateResult> create(std::string baseDirectory, std::string name);
    // Removes the worktree when nothing was done in it (see isPristine), and its branch when that
    // still points at the base commit.
    static QCoro::Task<Disposal> disposeIfPristine(CrewWorktree worktree);
    // Whether the folder exists, holds no change, no untracked file and no ignored entry other
    // than unchanged copies of ".worktreeinclude" entries, and HEAD is still the base commit.
    // Called from gated jobs only.
    static QCoro::Task<bool> isPristine(CrewWorktree worktree);

private:
    struct Origin {
        std::string repoRoot;
        std::string baseCommit;
        std::filesystem::path commonDirectory; // the git folder shared by all worktrees
        std::set<std::string> crewBranches;     // "kelvra/…" branches that exist
    };

    static SerialGate& gate();
    static QCoro::Task<CreateResult> createLocked(std::string baseDirectory, std::string name);
    // The main checkout's root (through the common git folder, so a linked worktree leads to it)
    // and the commit checked out in `directory` itself.
    static QCoro::Task<std::variant<Origin, CreateError>> resolveOrigin(std::string directory);
};

} // namespace kelvra
