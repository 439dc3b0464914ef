#include "memory-kit/MemoryPaths.h"
#include "memory-kit/MemoryToolEntry.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace kelvra::memory;
using kelvra::test::TempDir;
namespace fs = std::filesystem;

namespace {

class EntryTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path home = dir.path() / "home";
    fs::path repo = dir.path() / "work/repo";
    std::map<std::string, std::string> environment;

    void SetUp() override {
        fs::create_directories(home);
        fs::create_directories(repo / ".git");
        fs::create_directories(repo / "src");
    }

    MemoryToolEntry::Context context(std::vector<std::string> arguments, fs::path cwd) {
        return {std::move(arguments), std::move(cwd), home, [this](const char* name) -> std::optional<std::string> {
                    auto it = environment.find(name);
                    return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
                }};
    }

    struct Run {
        int status;
        std::string out;
        std::string err;
    };
    Run run(std::vector<std::string> arguments, const std::string& input, fs::path cwd = {}) {
        std::istringstream in(input);
        std::ostringstream out, err;
        const int status = MemoryToolEntry::run(context(std::move(arguments), cwd.empty() ? repo / "src" : cwd), in, out, err);
        return {status, out.str(), err.str()};
    }
};

TEST_F(EntryTest, InsideARepositoryServesItsStoreWithoutSessions) {
    const Run r = run({}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kelvra-memory-mcp: serving memory root " + (repo / ".kelvra/memory").string() + "\n");
}

TEST_F(EntryTest, OutsideARepositoryServesTheGlobalStoreAndIgnoresSessions) {
    fs::create_directories(dir.path() / "elsewhere");
    const Run r = run({"--sessions", "/s"}, "", dir.path() / "elsewhere");
    EXPECT_EQ(r.err, "kelvra-memory-mcp: serving memory root " + (home / ".kelvra-ide/memory/global").string() + "\n");
}

TEST_F(EntryTest, SessionRootsGetTheRepositoryKey) {
    const std::string key = MemoryPaths::repoKey(repo.string());
    const auto setup = [&] {
        std::ostringstream out, err;
        return *MemoryToolEntry::setUp(context({"--sessions", "~/a::/b"}, repo / "src"), out, err);
    }();
    EXPECT_EQ(setup.sessionsDirs, (std::vector<fs::path>{home / "a" / key, fs::path("/b") / key}));
    const Run r = run({"--sessions", "~/a::/b"}, "");
    EXPECT_EQ(r.err, "kelvra-memory-mcp: serving memory root " + (repo / ".kelvra/memory").string() + ", sessions " +
                         (home / "a" / key).string() + ", /b/" + key + "\n");
}

struct RootCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> environmentRoot;
    std::string expectedRelativeToHome; // empty: the repository's store
};

class RootTable : public EntryTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(RootTable, ChoosesTheMemoryRoot) {
    if (GetParam().environmentRoot)
        environment["KELVRA_MEMORY_ROOT"] = *GetParam().environmentRoot;
    std::ostringstream out, err;
    const auto setup = MemoryToolEntry::setUp(context(GetParam().arguments, repo / "src"), out, err);
    ASSERT_TRUE(setup);
    const fs::path expected =
        GetParam().expectedRelativeToHome.empty() ? repo / ".kelvra/memory" : home / GetParam().expectedRelativeToHome;
    EXPECT_EQ(setup->memoryRoot, expected);
}

INSTANTIATE_TEST_SUITE_P(MemoryToolEntry, RootTable,
                         ::testing::Values(RootCase{"EmptyEnvironmentIgnored", {}, "", ""},
                                           RootCase{"EnvironmentWithTilde", {}, "~/notes", "notes"},
                                           RootCase{"RootBeatsEnvironment", {"--root", "~/mine"}, "~/notes", "mine"},
                                           RootCase{"TrailingRootClearsEarlierValue", {"--root", "~/x", "--root"}, std::nullopt, ""},
                                           RootCase{"LaterRootWins", {"--root", "~/x", "--root", "~/y"}, std::nullopt, "y"}),
                         [](const auto& row) { return row.param.name; });

TEST_F(EntryTest, RelativeRootIsTakenFromTheCurrentFolder) {
    std::ostringstream out, err;
    EXPECT_EQ(MemoryToolEntry::setUp(context({"--root", "notes"}, repo / "src"), out, err)->memoryRoot,
              repo / "src/notes");
}

TEST_F(EntryTest, VersionAndUnknownArguments) {
    Run r = run({"-v", "--version", "--bogus"}, "{\"id\":1,\"method\":\"ping\"}\n");
    EXPECT_EQ(r.out, "kelvra-memory-mcp 1.1.0\n");
    EXPECT_EQ(r.err, "kelvra-memory-mcp: ignoring unknown argument -v\n");

    r = run({"--root", "--version"}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kelvra-memory-mcp: serving memory root " + (repo / "src/--version").string() + "\n");
}

TEST_F(EntryTest, ServeLoopHandlesBlankLinesCrLfAndAMissingLastNewline) {
    const Run r = run({}, "\n   \t \n \u3000 \n  {\"id\":1,\"method\":\"ping\"}  \r\n"
                          "{\"method\":\"notifications/initialized\"}\n"
                          "not json\n"
                          "{\"id\":2,\"method\":\"ping\"}");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
                     "{\"error\":{\"code\":-32700,\"message\":\"Parse error\"},\"id\":null,\"jsonrpc\":\"2.0\"}\n"
                     "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

} // namespace
