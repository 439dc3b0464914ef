// Removing a closed workspace's container: only names this application made, through
// "/usr/bin/env docker" with the container tool folders in front of the search path.
#include "Isolation/IsolatedWorkspace.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kelvra {
namespace {

struct RemovalRow {
    const char* name;
    std::string container;
    bool removed;
};

class ContainerRemoval : public ::testing::TestWithParam<RemovalRow> {};

TEST_P(ContainerRemoval, OnlyForTheApplicationsOwnNames) {
    const test::ScopedEnv path("PATH", "/opt/tools/bin:/usr/bin");
    const auto request = IsolatedWorkspace::containerRemoval(GetParam().container);
    ASSERT_EQ(request.has_value(), GetParam().removed);
    if (!request)
        return;
    EXPECT_EQ(request->executable, "/usr/bin/env");
    EXPECT_EQ(request->arguments, (std::vector<std::string>{"docker", "rm", "-f", GetParam().container}));
    EXPECT_EQ(request->environment.variables().at("PATH"), "/usr/local/bin:/opt/homebrew/bin:/opt/tools/bin:/usr/bin");
    EXPECT_FALSE(request->standardInput.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Names, ContainerRemoval,
    ::testing::Values(RemovalRow{"Own", "kelvra-iso-0123456789ab", true},
                      RemovalRow{"UpperCaseHex", "kelvra-iso-0123456789AB", false},
                      RemovalRow{"ElevenDigits", "kelvra-iso-0123456789a", false},
                      RemovalRow{"ThirteenDigits", "kelvra-iso-0123456789abc", false},
                      RemovalRow{"SomeoneElses", "postgres-0123456789ab", false},
                      RemovalRow{"OptionSmuggled", "kelvra-iso-0123456789ab --volumes", false},
                      RemovalRow{"CommandSmuggled", "kelvra-iso-01234567;rm -rf", false},
                      RemovalRow{"Empty", "", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ContainerRemovalPath, WithoutAPathTheSystemFolders) {
    const test::ScopedEnv path("PATH", nullptr);
    const auto request = IsolatedWorkspace::containerRemoval("kelvra-iso-0123456789ab");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->environment.variables().at("PATH"), "/usr/local/bin:/opt/homebrew/bin:/usr/bin:/bin");
}

// The built command reaches a docker command line as separate arguments, with no shell between.
// The fake goes before the container tool folders here because a real docker may live in
// /usr/local/bin on the machine running the tests.
TEST(ContainerRemovalPath, ReachesDockerWithTheNameAsOneArgument) {
    const test::TempDir tools;
    const auto record = tools.path() / "arguments";
    const auto docker = tools.write("docker", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() + "'\n");
    std::filesystem::permissions(docker, std::filesystem::perms::owner_all);
    auto request = IsolatedWorkspace::containerRemoval("kelvra-iso-0123456789ab");
    ASSERT_TRUE(request);
    request->environment.set("PATH", tools.path().string() + ":" + request->environment.variables().at("PATH"));
    EXPECT_TRUE(ProcessRunner::runBlocking(*request).succeeded());
    EXPECT_EQ(test::readFile(record), "rm\n-f\nkelvra-iso-0123456789ab\n");
}

} // namespace
} // namespace kelvra
