#include <gtest/gtest.h>

#include "Git/GitRemoteURL.h"

namespace kelvra {
namespace {

struct RemoteCase {
    const char* name;
    const char* remote;
    std::optional<std::string> web;
};

class GitRemoteURLTest : public ::testing::TestWithParam<RemoteCase> {};

TEST_P(GitRemoteURLTest, WebAddress) {
    EXPECT_EQ(GitRemoteURL::web(GetParam().remote), GetParam().web);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, GitRemoteURLTest,
    ::testing::Values(
        RemoteCase{"ScpForm", "git@host.example:owner/repo.git", "https://host.example/owner/repo"},
        RemoteCase{"ScpFormTrailingNewline", "git@host.example:owner/repo.git\n",
                   "https://host.example/owner/repo"},
        RemoteCase{"ScpFormWithoutSuffix", "git@host.example:owner/repo", "https://host.example/owner/repo"},
        RemoteCase{"ScpAbsolutePath", "user@host:/srv/repo", "https://host//srv/repo"},
        RemoteCase{"SshWithUser", "ssh://git@host/owner/repo.git", "https://host/owner/repo"},
        RemoteCase{"SshWithoutUser", "ssh://host/owner/repo", "https://host/owner/repo"},
        RemoteCase{"SshWithPort", "ssh://git@host:2222/owner/repo.git", "https://host:2222/owner/repo"},
        RemoteCase{"Https", "https://host/owner/repo.git", "https://host/owner/repo"},
        RemoteCase{"HttpKeepsScheme", "http://host/owner/repo", "http://host/owner/repo"},
        RemoteCase{"HttpsUserDropped", "https://user@host/owner/repo", "https://host/owner/repo"},
        RemoteCase{"HttpsTokenDropped", "https://user:tok@en@host:8443/o/r.git", "https://host:8443/o/r"},
        RemoteCase{"AtInPathKept", "https://host/o/r@v1", "https://host/o/r@v1"},
        RemoteCase{"NoUserInScpForm", "host:owner/repo", std::nullopt},
        RemoteCase{"NoColon", "user@host/owner/repo", std::nullopt},
        RemoteCase{"ColonBeforeAt", "host:path@x", std::nullopt},
        RemoteCase{"LocalPath", "/srv/git/repo.git", std::nullopt},
        RemoteCase{"FileAddress", "file:///srv/repo", std::nullopt},
        RemoteCase{"Blank", "  \n", std::nullopt},
        RemoteCase{"SuffixFollowedBySlash", "https://host/o/r.git/", "https://host/o/r.git/"},
        RemoteCase{"CapitalSuffixKept", "https://host/o/r.GIT", "https://host/o/r.GIT"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kelvra
