#include <gtest/gtest.h>

#include <filesystem>

#include "Process/ToolSearchPath.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

TEST(ToolSearchPath, OrderWithoutDuplicates) {
    TempDir homeDir;
    ScopedEnv homeVariable("HOME", homeDir.path().c_str());
    ScopedEnv path("PATH", "/usr/bin::/custom");
    const std::string home = homeDir.path().string();
    for (const char* version : {"9.0.0", "20.11.1", "22.3.0"})
        fs::create_directories(home + "/.nvm/versions/node/" + version);

    const std::vector<std::string> expected{
        "/usr/bin", "/custom", "/opt/homebrew/bin", "/opt/homebrew/sbin", "/usr/local/bin", "/bin", "/usr/sbin",
        "/sbin", home + "/.local/bin", home + "/.volta/bin", home + "/.bun/bin", home + "/.deno/bin",
        home + "/.asdf/shims", home + "/.local/share/mise/shims", home + "/.yarn/bin", home + "/.cargo/bin",
        home + "/go/bin", home + "/.npm-global/bin", home + "/.kimi-code/bin", home + "/.opencode/bin",
        home + "/.grok/bin", home + "/.nvm/versions/node/9.0.0/bin", home + "/.nvm/versions/node/22.3.0/bin",
        home + "/.nvm/versions/node/20.11.1/bin"};
    EXPECT_EQ(ToolSearchPath::directories(), expected);
}

TEST(ToolSearchPath, NoPathAndNoNvmFolder) {
    TempDir home;
    ScopedEnv homeVariable("HOME", home.path().c_str());
    ScopedEnv path("PATH", nullptr);
    const auto paths = ToolSearchPath::directories();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), "/opt/homebrew/bin");
    EXPECT_EQ(paths.back(), home.path().string() + "/.grok/bin");
}

TEST(ToolSearchPath, FindTakesOnlyPlainNames) {
    TempDir bin;
    for (const char* name : {"tool", "sub/tool"}) {
        const auto file = bin.write(name, "#!/bin/sh\n");
        fs::permissions(file, fs::perms::owner_all);
    }
    ScopedEnv path("PATH", bin.path().c_str());
    EXPECT_EQ(ToolSearchPath::find("tool"), (bin.path() / "tool").string());
    EXPECT_EQ(ToolSearchPath::find("sub/tool"), std::nullopt);
    EXPECT_EQ(ToolSearchPath::find("../" + bin.path().filename().string() + "/tool"), std::nullopt);
    EXPECT_EQ(ToolSearchPath::find(""), std::nullopt);
}

} // namespace
} // namespace kelvra
