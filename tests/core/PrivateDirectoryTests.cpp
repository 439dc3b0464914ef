#include "core/DataPaths.h"
#include "core/FileError.h"
#include "core/PrivateDirectory.h"

#include "support/FileMode.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kelvra;
using kelvra::test::modeOf;
using kelvra::test::ScopedEnv;
using kelvra::test::TempDir;
namespace fs = std::filesystem;

namespace {

struct ModeCase {
    const char* name;
    mode_t mode;
};

class DataFolderMode : public ::testing::TestWithParam<ModeCase> {
protected:
    TempDir home;
    ScopedEnv homeEnv{"HOME", home.path().c_str()};
};

} // namespace

TEST_P(DataFolderMode, IsNarrowedToOwnerOnly) {
    const fs::path data = home.path() / ".kelvra-ide";
    const fs::path sessions = data / "sessions";
    fs::create_directories(sessions);
    ::chmod(data.c_str(), GetParam().mode);
    ::chmod(sessions.c_str(), GetParam().mode);

    EXPECT_EQ(DataPaths::sessionsDirectory(), sessions);
    EXPECT_EQ(modeOf(data), 0700u);
    EXPECT_EQ(modeOf(sessions), 0700u);
}

INSTANTIATE_TEST_SUITE_P(Modes, DataFolderMode,
                         ::testing::Values(ModeCase{"ReadableByAll", 0755}, ModeCase{"WritableByAll", 0777},
                                           ModeCase{"GroupShared", 02770}, ModeCase{"AlreadyPrivate", 0700},
                                           ModeCase{"OwnerCannotWrite", 0500}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PrivateDirectory, CreatesMissingFoldersPrivateAndLeavesExistingOnesAlone) {
    TempDir dir;
    const fs::path project = dir.path() / "project";
    fs::create_directory(project);
    ::chmod(project.c_str(), 0755);

    PrivateDirectory::create(project / ".kelvra/memory");

    EXPECT_EQ(modeOf(project), 0755u) << "a user's folder must keep its mode";
    EXPECT_EQ(modeOf(project / ".kelvra"), 0700u);
    EXPECT_EQ(modeOf(project / ".kelvra/memory"), 0700u);

    ::chmod((project / ".kelvra/memory").c_str(), 0750);
    PrivateDirectory::create(project / ".kelvra/memory");
    EXPECT_EQ(modeOf(project / ".kelvra/memory"), 0750u);
}

TEST(PrivateDirectory, AFileInTheWayFailsNamingIt) {
    TempDir dir;
    const fs::path blocker = dir.write("blocker", "x");
    try {
        PrivateDirectory::create(blocker / "inner");
        FAIL() << "expected FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), blocker);
    }
    EXPECT_THROW(PrivateDirectory::createOwned(blocker / "inner"), FileError);
}
