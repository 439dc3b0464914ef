#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "AI/CommitMessageGenerator.h"
#include "AI/RowPrinter.h"
#include "Git/GitReviewModel.h"
#include "ReviewModelHarness.h"
#include "Settings/AppSettings.h"
#include "Workspaces/RowName.h"
#include "support/LoopbackHttpServer.h"

namespace kelvra {
namespace {

using test::PrintTo;
using test::LoopbackHttpServer;

TEST(WorkingTreeOperations, DiscardingAStagedRenameWithAnEditBringsTheOriginalBack) {
    test::GitRepoFixture repo;
    repo.commitFile("-old name.txt", "one\ntwo\nthree\nfour\n", "first");
    repo.git({"mv", "--", "-old name.txt", "-new name.txt"});
    repo.write("-new name.txt", "one\ntwo\nthree\nfour\nfive\n");
    repo.git({"add", "--", "-new name.txt"});
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(test::settled(model));
    const auto& renamed = test::fileNamed(model, "-new name.txt");
    ASSERT_EQ(renamed.status, GitFileStatus::renamed("-old name.txt"));

    EXPECT_EQ(test::awaited(model.discard(renamed)), std::nullopt);
    ASSERT_TRUE(test::settled(model));
    EXPECT_EQ(test::readFile(repo.path() / "-old name.txt"), "one\ntwo\nthree\nfour\n");
    EXPECT_FALSE(std::filesystem::exists(repo.path() / "-new name.txt"));
    EXPECT_TRUE(model.workingEntries().empty());
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

TEST(WorkingTreeOperations, PathsThatLookLikeOptionsAreOnlyEverPaths) {
    test::GitRepoFixture repo;
    repo.commitFile("kept.txt", "k\n", "first");
    repo.write("-n", "dry run?\n");
    repo.write("--force file.txt", "f\n");
    repo.write("new dir/-x.txt", "x\n");
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(test::settled(model));

    EXPECT_EQ(test::awaited(model.stagePaths({"-n", "--force file.txt"})), std::nullopt);
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "--force file.txt\n-n\n");
    EXPECT_EQ(test::awaited(model.unstage("-n")), std::nullopt);
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "--force file.txt\n");
    ASSERT_TRUE(test::settled(model));
    EXPECT_EQ(test::awaited(model.discard(test::fileNamed(model, "-n"))), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(repo.path() / "-n"));
    EXPECT_TRUE(std::filesystem::exists(repo.path() / "new dir/-x.txt"));
    EXPECT_EQ(test::awaited(model.discard(test::fileNamed(model, "--force file.txt"))), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(repo.path() / "--force file.txt"));
}

TEST(WorkingTreeOperations, CommitReportsWhatGitSaid) {
    test::GitRepoFixture repo;
    repo.commitFile("a.txt", "a\n", "first");
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(test::settled(model));
    model.setCommitMessage("the draft");

    // Nothing staged: git explains on standard output alone.
    const auto nothing = test::awaited(model.commit("empty", false));
    ASSERT_TRUE(nothing.has_value());
    EXPECT_TRUE(nothing->starts_with("On branch main")) << *nothing;

    // A failing "add -A" ends the commit before it starts, without a refresh.
    repo.write("b.txt", "b\n");
    repo.write(".git/index.lock", "");
    ASSERT_TRUE(test::settled(model));
    const auto generation = model.loadGeneration();
    const auto locked = test::awaited(model.commit("with b", true));
    ASSERT_TRUE(locked.has_value());
    EXPECT_NE(locked->find("index.lock"), std::string::npos) << *locked;
    EXPECT_EQ(model.loadGeneration(), generation);
    std::filesystem::remove(repo.path() / ".git/index.lock");

    EXPECT_EQ(test::awaited(model.commit("with b", true)), std::nullopt);
    ASSERT_TRUE(test::settled(model));
    EXPECT_EQ(model.commits().front().subject, "with b");
    EXPECT_EQ(model.commitMessage(), "the draft");
}

// gh pr create's answer: the address is the last printed line holding "://".
struct CreatePRRow {
    std::string name;
    std::string standardOutput;
    std::string standardError;
    int status;
    GitReviewModel::PullRequestResult expected;
};

class WorkingTreeCreatePR : public testing::TestWithParam<CreatePRRow> {};

TEST_P(WorkingTreeCreatePR, ReadsGhsAnswer) {
    const auto& row = GetParam();
    test::FakeGh gh;
    gh.answer(row.standardOutput, row.standardError, row.status);
    test::GitRepoFixture repo;
    repo.commitFile("a.txt", "a\n", "first");
    GitReviewModel model(repo.pathString());
    ASSERT_TRUE(test::settled(model));
    const auto generation = model.loadGeneration();
    EXPECT_EQ(test::awaited(model.createPR()), row.expected);
    EXPECT_GT(model.loadGeneration(), generation);
    EXPECT_EQ(gh.createCalls(), std::vector<std::string>{"pr create --fill"});
    ASSERT_TRUE(test::settled(model));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WorkingTreeCreatePR,
    testing::Values(
        CreatePRRow{"LastAddressLine",
                    "Warning: see https://docs.example/notes\nCreating pull request for topic\n\n"
                    "https://code.example/o/r/pull/9 \n",
                    "", 0, {"https://code.example/o/r/pull/9 ", std::nullopt}},
        CreatePRRow{"OnlyNotes", "Nothing to report\n", "", 0, {std::nullopt, std::nullopt}},
        CreatePRRow{"Failure", "https://code.example/o/r/pull/1\n", "\n  a pull request already exists  \n", 1,
                    {std::nullopt, "a pull request already exists"}},
        CreatePRRow{"SilentFailure", "", "", 4, {std::nullopt, ""}}),
    [](const auto& row) { return test::rowName(row); });

// The commit box draft with the real commit message generator against a scripted model server.
class WorkingTreeMessageDraft : public testing::Test {
protected:
    WorkingTreeMessageDraft() {
        ::setenv("OPENAI_BASE_URL", m_server.baseURL().c_str(), 1);
        m_repo.commitFile("notes.txt", "first\n", "docs: start notes");
        m_repo.write("notes.txt", "first\nsecond\n");
    }

    static GitReviewModel::MessageDrafter generator() {
        return [](std::string repo, std::string draft) {
            return CommitMessageGenerator::generate(std::move(repo), std::move(draft), AppSettings{});
        };
    }

    static LoopbackHttpServer::Response answer(const std::string& text) {
        return LoopbackHttpServer::Response::json(
            {{"choices", {{{"message", {{"role", "assistant"}, {"content", text}}}}}}});
    }

    test::GitRepoFixture m_repo;
    LoopbackHttpServer m_server;
};

TEST_F(WorkingTreeMessageDraft, OneDraftAtATimeReplacesTheBox) {
    GitReviewModel model(m_repo.pathString());
    ASSERT_TRUE(test::settled(model));
    model.setCommitMessage("mention the second line");
    m_server.enqueue(answer("```\ndocs: add the second note\n```"));
    m_server.enqueue(answer("never asked"));

    model.generateCommitMessageIntoDraft(generator());
    EXPECT_TRUE(model.isGeneratingMessage());
    model.generateCommitMessageIntoDraft(generator());
    ASSERT_TRUE(test::waitUntil([&] { return !model.isGeneratingMessage(); }));

    EXPECT_EQ(model.commitMessage(), "docs: add the second note");
    EXPECT_EQ(model.messageGenerationError(), std::nullopt);
    ASSERT_EQ(m_server.requests().size(), 1u);
    const auto user = m_server.requests().front().json()["messages"][1]["content"].get<std::string>();
    EXPECT_NE(user.find("User's rough description (the intent to preserve):\nmention the second line"), std::string::npos);
    EXPECT_NE(user.find("+second"), std::string::npos);
}

TEST_F(WorkingTreeMessageDraft, AFailedDraftKeepsTheBox) {
    GitReviewModel model(m_repo.pathString());
    ASSERT_TRUE(test::settled(model));
    model.setCommitMessage("my own words");
    m_server.enqueue(LoopbackHttpServer::Response::json({{"error", {{"message", "Model not found"}}}}, 404));
    model.generateCommitMessageIntoDraft(generator());
    ASSERT_TRUE(test::waitUntil([&] { return !model.isGeneratingMessage(); }));
    EXPECT_EQ(model.messageGenerationError(), "Model not found");
    EXPECT_EQ(model.commitMessage(), "my own words");

    // The next draft starts clean and succeeds.
    m_server.enqueue(answer("docs: second note"));
    model.generateCommitMessageIntoDraft(generator());
    EXPECT_EQ(model.messageGenerationError(), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return !model.isGeneratingMessage(); }));
    EXPECT_EQ(model.commitMessage(), "docs: second note");
}

} // namespace
} // namespace kelvra
