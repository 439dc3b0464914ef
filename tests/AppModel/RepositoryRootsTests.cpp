#include "AppModelFixture.h"

#include "support/GitRepoFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kelvra::test {
namespace {

namespace fs = std::filesystem;

// The folders a row's panes stand in: one repository with nested folders, a linked worktree of
// it, a second repository, and plain folders beside them.
struct Folders {
    GitRepoFixture repo;
    GitRepoFixture other;
    TempDir plain{"kelvra-plain"};

    Folders() {
        repo.commitFile("a/b/c/deep.txt", "deep\n", "nested");
        other.commitFile("readme.txt", "other\n", "first");
        fs::create_directories(plain.path() / "sub");
        fs::create_directory_symlink(plain.path() / "sub", repo.path() / "a" / "linked");
    }
    std::string worktree() const { return (plain.path() / "worktree").string(); }
    std::string gone() const { return (plain.path() / "gone").string(); }
};

// One pane of a row: a terminal session in a folder (container path when isolated on a host
// folder), or a git review pane on a repository.
struct PaneSpec {
    enum class Kind { terminal, isolated, review } kind = Kind::terminal;
    std::function<std::string(const Folders&)> folder;
    std::function<std::string(const Folders&)> hostFolder; // isolated only
};

struct RootsRow {
    const char* name;
    std::vector<std::vector<PaneSpec>> workspaces;
    std::function<std::vector<std::string>(const Folders&)> expected;
};

std::string repoAt(const Folders& f, const char* relative) {
    return (f.repo.path() / relative).string();
}

PaneSpec terminalIn(std::function<std::string(const Folders&)> folder) {
    return {PaneSpec::Kind::terminal, std::move(folder), {}};
}

class RepositoryRootsTest : public AppModelTest, public testing::WithParamInterface<RootsRow> {};

TEST_P(RepositoryRootsTest, OpenRepositories) {
    Folders folders;
    folders.repo.git({"worktree", "add", "-q", folders.worktree()});
    fs::create_directory(folders.gone());

    for (const auto& specs : GetParam().workspaces) {
        std::vector<PaneLeaf> leaves;
        for (const PaneSpec& spec : specs) {
            const Uuid pane = Uuid::random();
            const std::string folder = spec.folder(folders);
            switch (spec.kind) {
            case PaneSpec::Kind::terminal:
                addSession(pane, folder);
                leaves.push_back({pane, PaneKind::terminal, std::nullopt});
                break;
            case PaneSpec::Kind::isolated:
                model->terminalSessions().insert(
                    pane, std::make_unique<TerminalSession>(
                              pane, folder, TerminalEnginePreference::automatic, false,
                              IsolationSpec{"kelvra-iso-0123456789ab", "default", spec.hostFolder(folders)}));
                leaves.push_back({pane, PaneKind::terminal, std::nullopt});
                break;
            case PaneSpec::Kind::review:
                model->gitReviewModels().insert(pane, std::make_unique<GitReviewModel>(folder));
                leaves.push_back({pane, PaneKind::gitReview, std::nullopt});
                break;
            }
        }
        model->addWorkspace(workspaceOf({paneTabOf(leaves)}));
    }
    // A folder deleted after its pane went there.
    fs::remove(folders.gone());

    EXPECT_EQ(model->workspaceRepoRoots(), GetParam().expected(folders));
}

const auto kRoot = [](const Folders& f) { return std::vector<std::string>{f.repo.pathString()}; };
const auto kNothing = [](const Folders&) { return std::vector<std::string>{}; };

INSTANTIATE_TEST_SUITE_P(
    Panes, RepositoryRootsTest,
    testing::Values(
        RootsRow{"TwoDepthsAndReviewPaneGiveTheRepositoryOnce",
                 {{terminalIn([](const Folders& f) { return repoAt(f, "a"); }),
                   terminalIn([](const Folders& f) { return repoAt(f, "a/b/c"); })},
                  {{PaneSpec::Kind::review, [](const Folders& f) { return f.repo.pathString(); }, {}}}},
                 kRoot},
        RootsRow{"FolderOutsideAnyRepository",
                 {{terminalIn([](const Folders& f) { return (f.plain.path() / "sub").string(); })}},
                 kNothing},
        RootsRow{"DeletedFolder", {{terminalIn([](const Folders& f) { return f.gone(); })}}, kNothing},
        RootsRow{"LinkedWorktreeWhoseGitIsAFile",
                 {{terminalIn([](const Folders& f) { return f.worktree() + "/a/b"; })}},
                 [](const Folders& f) { return std::vector<std::string>{f.worktree()}; }},
        RootsRow{"SymlinkedFolderInsideARepository",
                 {{terminalIn([](const Folders& f) { return repoAt(f, "a/linked"); })}},
                 kRoot},
        RootsRow{"IsolatedPaneMapsTheContainerFolderToTheHostRepository",
                 {{{PaneSpec::Kind::isolated, [](const Folders&) { return std::string("/workspace/a/b"); },
                    [](const Folders& f) { return f.repo.pathString(); }}}},
                 kRoot},
        RootsRow{"IsolatedPaneOutsideTheContainerFolderGivesTheHostRepository",
                 {{{PaneSpec::Kind::isolated, [](const Folders&) { return std::string("/usr"); },
                    [](const Folders& f) { return f.repo.pathString(); }}}},
                 kRoot},
        RootsRow{"SortedAcrossWorkspaces",
                 {{terminalIn([](const Folders& f) { return f.other.pathString(); })},
                  {terminalIn([](const Folders& f) { return repoAt(f, "a/b"); })},
                  {terminalIn([](const Folders& f) { return f.other.pathString() + "/"; })}},
                 [](const Folders& f) {
                     std::vector<std::string> roots{f.repo.pathString(), f.other.pathString()};
                     std::sort(roots.begin(), roots.end());
                     return roots;
                 }},
        RootsRow{"NoWorkspace", {}, kNothing}),
    [](const testing::TestParamInfo<RootsRow>& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra::test
