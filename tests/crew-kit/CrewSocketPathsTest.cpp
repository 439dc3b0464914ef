#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include "crew-kit/CrewSocketPaths.h"
#include "support/TempDir.h"

namespace kelvra::crew {
namespace {

namespace fs = std::filesystem;

class CrewSocketPathsTest : public ::testing::Test {
protected:
    fs::path addSocketFile(const std::string& directory) {
        return m_home.write(fs::path(directory) / "crew.sock", "");
    }
    test::TempDir m_home{"crew-home"};
};

TEST_F(CrewSocketPathsTest, DataDirectoriesInSortedOrderAfterTheVariable) {
    const auto plain = addSocketFile(".kelvra-ide");
    const auto dev = addSocketFile(".kelvra-ide-dev");
    const auto bare = addSocketFile(".kelvra-ide-");
    addSocketFile(".kelvra-idea");   // not a data directory: no dash
    addSocketFile("kelvra-ide-x");   // no leading dot
    fs::create_directories(m_home.path() / ".kelvra-ide-empty"); // no socket file

    EXPECT_EQ(CrewSocketPaths::candidates({}, m_home.path()),
              (std::vector<std::string>{plain.string(), bare.string(), dev.string()}));

    const CrewEnvironment environment{{"KELVRA_CREW_SOCKET", dev.string()}};
    EXPECT_EQ(CrewSocketPaths::candidates(environment, m_home.path()),
              (std::vector<std::string>{dev.string(), plain.string(), bare.string()}));
}

TEST_F(CrewSocketPathsTest, VariableIsTakenUncheckedButNotWhenEmpty) {
    EXPECT_EQ(CrewSocketPaths::candidates({{"KELVRA_CREW_SOCKET", "/nowhere/crew.sock"}}, m_home.path()),
              (std::vector<std::string>{"/nowhere/crew.sock"}));
    EXPECT_TRUE(CrewSocketPaths::candidates({{"KELVRA_CREW_SOCKET", ""}}, m_home.path()).empty());
}

TEST_F(CrewSocketPathsTest, UnlistableHomeGivesOnlyTheVariable) {
    addSocketFile(".kelvra-ide");
    EXPECT_EQ(CrewSocketPaths::candidates({{"KELVRA_CREW_SOCKET", "/x.sock"}}, m_home.path() / "missing"),
              (std::vector<std::string>{"/x.sock"}));
}

TEST(CrewSocketPaths, SocketPathIsCrewSockInTheDataDirectory) {
    EXPECT_EQ(CrewSocketPaths::socketPath("/home/a/.kelvra-ide"), "/home/a/.kelvra-ide/crew.sock");
}

} // namespace
} // namespace kelvra::crew
