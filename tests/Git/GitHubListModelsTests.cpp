#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "Git/GitHubIssuesModel.h"
#include "Git/GitHubPullRequestsModel.h"
#include "Git/GitReviewModel.h"
#include "support/GitRepoFixture.h"

namespace kelvra {
namespace {

void settle(const GitReviewModel& model) {
    QElapsedTimer timer;
    timer.start();
    while ((model.isLoading() || model.isLoadingCommits()) && timer.elapsed() < 60000) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// The two GitHub lists exist only once something reads them, stay the same objects after that,
// and go with the review model.
TEST(GitReviewModelGitHubLists, MadeOnFirstReadKeptAndReleasedWithTheModel) {
    test::GitRepoFixture repo;
    repo.commitFile("a.txt", "a\n", "first");
    auto* model = new GitReviewModel(repo.pathString());
    settle(*model);
    EXPECT_TRUE(model->findChildren<GitHubIssuesModel*>().isEmpty());
    EXPECT_TRUE(model->findChildren<GitHubPullRequestsModel*>().isEmpty());

    GitHubIssuesModel& issues = model->githubIssues();
    EXPECT_EQ(issues.repoPath(), repo.pathString());
    EXPECT_TRUE(model->findChildren<GitHubPullRequestsModel*>().isEmpty());
    GitHubPullRequestsModel& pullRequests = model->githubPullRequests();
    EXPECT_EQ(pullRequests.repoPath(), repo.pathString());

    EXPECT_EQ(&model->githubIssues(), &issues);
    EXPECT_EQ(&model->githubPullRequests(), &pullRequests);
    EXPECT_EQ(model->findChildren<GitHubIssuesModel*>().size(), 1);
    EXPECT_EQ(model->findChildren<GitHubPullRequestsModel*>().size(), 1);

    // A refresh replaces the repository state, never the lists.
    model->refresh();
    settle(*model);
    EXPECT_EQ(&model->githubIssues(), &issues);

    const QPointer<GitHubIssuesModel> issuesAlive(&issues);
    const QPointer<GitHubPullRequestsModel> pullRequestsAlive(&pullRequests);
    delete model;
    EXPECT_TRUE(issuesAlive.isNull());
    EXPECT_TRUE(pullRequestsAlive.isNull());
}

// Each review model has lists of its own repository.
TEST(GitReviewModelGitHubLists, EachReviewModelHasItsOwn) {
    test::GitRepoFixture first, second;
    first.commitFile("a.txt", "a\n", "first");
    second.commitFile("b.txt", "b\n", "second");
    GitReviewModel one(first.pathString()), two(second.pathString());
    settle(one);
    settle(two);
    EXPECT_NE(&one.githubIssues(), &two.githubIssues());
    EXPECT_EQ(two.githubPullRequests().repoPath(), second.pathString());
    EXPECT_NE(one.githubIssues().id(), two.githubIssues().id());
}

} // namespace
} // namespace kelvra
