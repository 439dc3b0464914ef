#include "core/DataPaths.h"
#include "core/FileError.h"

#include "support/FileMode.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvra;
using kelvra::test::modeOf;
using kelvra::test::ScopedEnv;
using kelvra::test::TempDir;
namespace fs = std::filesystem;

TEST(DataPaths, DirectoryWithoutProfileIsDotKelvraIde) {
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        ScopedEnv profile("KELVRA_DATA_PROFILE", value);
        EXPECT_FALSE(DataPaths::activeProfile());
        EXPECT_EQ(DataPaths::configDirectory(), test::testHome() / ".kelvra-ide");
    }
}

TEST(DataPaths, DirectoryWithProfileTakesTheNameAsGiven) {
    ScopedEnv profile("KELVRA_DATA_PROFILE", " Work");
    EXPECT_EQ(DataPaths::activeProfile(), " Work");
    EXPECT_EQ(DataPaths::configDirectory(), test::testHome() / ".kelvra-ide- Work");
}

TEST(DataPaths, SubdirectoriesAreCreatedPrivate) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    const fs::path sessions = DataPaths::sessionsDirectory();
    EXPECT_EQ(sessions, home.path() / ".kelvra-ide" / "sessions");
    EXPECT_TRUE(fs::is_directory(sessions));
    EXPECT_EQ(modeOf(home.path() / ".kelvra-ide"), 0700u);
    EXPECT_EQ(modeOf(sessions), 0700u);
    for (auto dir : {DataPaths::inspectorDirectory(), DataPaths::checkpointsDirectory(), DataPaths::usageDirectory()})
        EXPECT_TRUE(fs::is_directory(dir)) << dir;
}

TEST(DataPaths, ReadBoundedAcceptsExactlyTheLimit) {
    TempDir dir;
    const auto file = dir.write("f.json", std::string(100, 'x'));
    EXPECT_EQ(DataPaths::readBounded(file, 100), std::string(100, 'x'));
    EXPECT_FALSE(DataPaths::readBounded(file, 99));
    EXPECT_FALSE(DataPaths::readBounded(dir.path() / "missing.json", 100));
    EXPECT_FALSE(DataPaths::readBounded(dir.path(), 1 << 20));
    EXPECT_EQ(DataPaths::readBounded(dir.write("empty", ""), 0), std::string());
}

TEST(DataPaths, WriteAtomicallyReplacesAndLeavesNoTemporary) {
    TempDir dir;
    const auto file = dir.write("settings.json", "old");
    ::chmod(file.c_str(), 0644);
    DataPaths::writeAtomically("new", file);
    EXPECT_EQ(test::readFile(file), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(modeOf(file), 0600u);

    const auto fresh = dir.path() / "fresh.json";
    DataPaths::writeAtomically("{}", fresh);
    EXPECT_EQ(modeOf(fresh), 0600u);
}

TEST(DataPaths, WriteAtomicallyIntoMissingDirectoryFailsWithThePath) {
    TempDir dir;
    const auto file = dir.path() / "nope" / "x.json";
    try {
        DataPaths::writeAtomically("data", file);
        FAIL() << "expected FileError";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find((dir.path() / "nope").string()), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "nope"));
}

TEST(DataPaths, WriteAtomicallyKeepsDestinationWhenReplaceFails) {
    TempDir dir;
    // A directory in the destination's place makes the rename fail after the temporary is written.
    fs::create_directories(dir.path() / "target.json" / "inner");
    EXPECT_THROW(DataPaths::writeAtomically("data", dir.path() / "target.json"), FileError);
    EXPECT_TRUE(fs::is_directory(dir.path() / "target.json" / "inner"));
}

TEST(DataPaths, SetAsideRenamesWithUnixSeconds) {
    TempDir dir;
    const auto file = dir.write("swarms.json", "garbage");
    const auto moved = DataPaths::setAside(file, IsoDate::fromUnixSeconds(1700000000));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->filename(), "swarms.json.unreadable-1700000000");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(test::readFile(*moved), "garbage");
}

TEST(DataPaths, SetAsideNeverReplacesAnEarlierFileOfTheSameSecond) {
    TempDir dir;
    const Date now = IsoDate::fromUnixSeconds(1700000000);
    const auto file = dir.write("swarms.json", "first");
    ASSERT_TRUE(DataPaths::setAside(file, now));
    dir.write("swarms.json", "second");

    EXPECT_EQ(DataPaths::setAside(file, now), std::nullopt);
    EXPECT_EQ(test::readFile(file), "second");
    EXPECT_EQ(test::readFile(dir.path() / "swarms.json.unreadable-1700000000"), "first");

    EXPECT_EQ(DataPaths::setAsideUnderFreeName(file, now).filename(), "swarms.json.unreadable-1700000000-1");
    dir.write("swarms.json", "third");
    const auto third = DataPaths::setAsideUnderFreeName(file, now);
    EXPECT_EQ(third.filename(), "swarms.json.unreadable-1700000000-2");
    EXPECT_EQ(test::readFile(third), "third");
    EXPECT_EQ(test::readFile(dir.path() / "swarms.json.unreadable-1700000000-1"), "second");
    EXPECT_FALSE(fs::exists(file));
}

TEST(DataPaths, SetAsideUnderFreeNameFailsWithThePathWhenTheMoveFails) {
    TempDir dir;
    const auto file = dir.path() / "missing.json";
    try {
        DataPaths::setAsideUnderFreeName(file, IsoDate::fromUnixSeconds(5));
        FAIL() << "expected FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), file);
        EXPECT_EQ(error.errorNumber(), ENOENT);
    }
}

struct HomeCase {
    const char* name;
    const char* path;
    const char* shown;
};

class AbbreviatingHome : public ::testing::TestWithParam<HomeCase> {};

TEST_P(AbbreviatingHome, OnlyAtComponentBoundary) {
    ScopedEnv home("HOME", "/home/al");
    EXPECT_EQ(DataPaths::abbreviatingHome(GetParam().path), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Paths, AbbreviatingHome,
                         ::testing::Values(HomeCase{"Below", "/home/al/src", "~/src"},
                                           HomeCase{"HomeItself", "/home/al", "~"},
                                           HomeCase{"Elsewhere", "/tmp", "/tmp"},
                                           HomeCase{"SiblingWithSamePrefix", "/home/alice", "/home/alice"},
                                           HomeCase{"TrailingSlash", "/home/al/", "~/"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DataPaths, ReadBoundedRefusesAFifoWithoutBlocking) {
    TempDir dir;
    const auto fifo = dir.path() / "settings.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(DataPaths::readBounded(fifo, 1 << 20));
}
