#include "CheckpointTestSupport.h"

#include <gtest/gtest.h>

#include "support/QtWait.h"

namespace kelvra::checkpoints_test {

void useSha256ObjectFormat(const test::GitRepoFixture& repo) {
    std::filesystem::remove_all(repo.path() / ".git");
    repo.git({"init", "-q", "--object-format=sha256", "-b", "main"});
    repo.git({"config", "user.name", "Kelvra Test"});
    repo.git({"config", "user.email", "test@kelvra.invalid"});
    repo.git({"config", "commit.gpgsign", "false"});
}

std::string gitLine(const test::GitRepoFixture& repo, const std::vector<std::string>& arguments) {
    std::string output = repo.git(arguments);
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

void engineTestWait(const QFuture<void>& future) {
    ASSERT_TRUE(test::waitUntil([&] { return future.isFinished(); }));
}

} // namespace kelvra::checkpoints_test
