#include "Isolation/IsolatedWorkspace.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using W = IsolatedWorkspace;

struct SubpathCase {
    const char* name;
    const char* path;
    const char* base;
    bool expected;
};

class IsolatedWorkspaceSubpath : public ::testing::TestWithParam<SubpathCase> {};

TEST_P(IsolatedWorkspaceSubpath, ComparesStandardisedText) {
    EXPECT_EQ(W::isLexicalSubpath(GetParam().path, GetParam().base), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, IsolatedWorkspaceSubpath,
    ::testing::Values(SubpathCase{"Itself", "/workspace", "/workspace", true},
                      SubpathCase{"BackAndForth", "/workspace/a/../b", "/workspace", true},
                      SubpathCase{"TrailingSlash", "/workspace/a/", "/workspace/", true},
                      SubpathCase{"SiblingWithSamePrefix", "/workspace2/a", "/workspace", false},
                      SubpathCase{"ClimbsOut", "/workspace/../etc", "/workspace", false},
                      SubpathCase{"EverythingBelowRoot", "/etc/passwd", "/", true},
                      SubpathCase{"RelativeNotBelowRoot", "etc", "/", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(IsolatedWorkspace, WorkspacePathsMustStayInside) {
    EXPECT_EQ(W::resolvedWorkspacePath("/workspace/src/./x/.."), "/workspace/src");
    EXPECT_EQ(W::resolvedWorkspacePath("/workspace/../etc"), std::nullopt);
    EXPECT_EQ(W::resolvedWorkspacePath("workspace/src"), std::nullopt);
}

TEST(IsolatedWorkspace, HostPathFollowsTheMountAndRefusesEscapes) {
    test::TempDir root;
    const fs::path host = root.path() / "project";
    fs::create_directories(host / "src");
    fs::create_directories(root.path() / "outside");
    fs::create_directory_symlink(root.path() / "outside", host / "escape");
    root.write("project/file.txt", "x");
    const std::string folder = host.string();

    EXPECT_EQ(W::hostPath("/workspace", folder), fs::canonical(host).string());
    EXPECT_EQ(W::hostPath("/workspace/src", folder), fs::canonical(host / "src").string());
    EXPECT_EQ(W::hostPath("/workspace/../etc", folder), std::nullopt);
    EXPECT_EQ(W::hostPath("workspace/src", folder), std::nullopt);
    EXPECT_EQ(W::hostPath("/workspace/escape", folder), std::nullopt) << "a link out of the mount";
    EXPECT_EQ(W::hostPath("/workspace/file.txt", folder), std::nullopt);
    EXPECT_EQ(W::resolvedHostDirectory((host / "file.txt").string()), std::nullopt);
    EXPECT_EQ(W::resolvedHostDirectory(std::string("/tmp\0x", 6)), std::nullopt);
}

TEST(IsolatedWorkspace, ContainerNamesAndProfiles) {
    EXPECT_TRUE(W::isValidContainerName("kelvra-iso-0123456789ab"));
    EXPECT_FALSE(W::isValidContainerName("kelvra-iso-0123456789AB"));
    EXPECT_FALSE(W::isValidContainerName("kelvra-iso-0123456789a"));
    EXPECT_FALSE(W::isValidContainerName("kelvra-iso-0123456789abc"));
    EXPECT_EQ(W::sanitizedProfile("My Team!"), "my-team");
    EXPECT_EQ(W::sanitizedProfile("a _b"), "a--b");
    EXPECT_EQ(W::sanitizedProfile("---"), "business");
    EXPECT_EQ(W::sanitizedProfile(""), "business");
    EXPECT_EQ(W::sanitizedProfile("Équipe"), "équipe");
    EXPECT_EQ(W::sanitizedProfile(std::string(40, 'x')), std::string(32, 'x'));
}

TEST(IsolatedWorkspace, HostFolderCheckExpandsTildeOnly) {
    EXPECT_EQ(W::validatedHostFolder("~"), test::testHome().string());
    EXPECT_EQ(W::validatedHostFolder(""), std::nullopt);
    test::TempDir root;
    root.write("plain.txt", "x");
    EXPECT_EQ(W::validatedHostFolder((root.path() / "plain.txt").string()), std::nullopt);
    EXPECT_EQ(W::validatedHostFolder(root.path().string() + "/"), root.path().string() + "/");
}

TEST(IsolatedWorkspace, LaunchSpecCarriesTheTerminalVariables) {
    const auto spec = W::launchSpec({"kelvra-iso-0123456789ab", "business", "/tmp"}, false);
    EXPECT_EQ(spec.executable, "/bin/bash");
    EXPECT_EQ(spec.environment.at("TERM"), "xterm-256color");
    EXPECT_EQ(spec.environment.at("WARP_CLI_AGENT_PROTOCOL_VERSION"), "1");
    EXPECT_FALSE(spec.integrated);
}

} // namespace
} // namespace kelvra
