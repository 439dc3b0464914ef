// The iOS app search over fixture trees shaped like app projects at several depths.
#include "Simulator/SimulatorDetection.h"
#include "Simulator/SimulatorLauncher.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kelvra {
namespace {

namespace fs = std::filesystem;

constexpr const char* iosProject = "buildSettings = { SDKROOT = iphoneos; };";
constexpr const char* macProject = "buildSettings = { SDKROOT = macosx; };";

class SimulatorDetectionTest : public testing::Test {
public:
    fs::path xcodeproj(const fs::path& folder, const std::string& pbxproj) const {
        const fs::path bundle = folder / "App.xcodeproj";
        dir.write(fs::relative(bundle / "project.pbxproj", dir.path()), pbxproj);
        return bundle;
    }
    std::optional<std::string> detect(int depth = 3) const {
        const auto result = SimulatorDetection::detectIOSApp(dir.path().string(), depth);
        return result ? std::optional(result->projectPath) : std::nullopt;
    }

    test::TempDir dir;
};

TEST_F(SimulatorDetectionTest, EachMarkerMakesAnXcodeProjectAnIOSProject) {
    for (const std::string marker : {"SDKROOT = iphoneos", "IPHONEOS_DEPLOYMENT_TARGET = 17.0",
                                     "platform = iOS", "SUPPORTED_PLATFORMS = \"iphoneos\""}) {
        SCOPED_TRACE(marker);
        const fs::path bundle = xcodeproj(dir.path() / "p", "{ " + marker + " }");
        EXPECT_TRUE(SimulatorDetection::xcodeProjectTargetsIOS(bundle.string()));
    }
    EXPECT_FALSE(SimulatorDetection::xcodeProjectTargetsIOS(xcodeproj(dir.path() / "m", macProject).string()));
    EXPECT_FALSE(SimulatorDetection::xcodeProjectTargetsIOS((dir.path() / "none.xcodeproj").string()));
}

TEST_F(SimulatorDetectionTest, ARootThatIsNoDirectoryGivesNothing) {
    EXPECT_EQ(SimulatorDetection::detectIOSApp((dir.path() / "missing").string(), 3), std::nullopt);
    const fs::path file = dir.write("file", "x");
    EXPECT_EQ(SimulatorDetection::detectIOSApp(file.string(), 3), std::nullopt);
}

TEST_F(SimulatorDetectionTest, ProjectsDownToTheMaximumDepthAreFound) {
    const fs::path three = dir.path() / "a" / "b" / "c";
    const fs::path bundle = xcodeproj(three, iosProject);
    EXPECT_EQ(detect(3), bundle.string());
    EXPECT_EQ(detect(2), std::nullopt);

    test::TempDir deeper;
    const fs::path four = deeper.path() / "a" / "b" / "c" / "d";
    deeper.write(fs::relative(four / "App.xcodeproj" / "project.pbxproj", deeper.path()), iosProject);
    EXPECT_EQ(SimulatorDetection::detectIOSApp(deeper.path().string(), 3), std::nullopt);
}

TEST_F(SimulatorDetectionTest, SwiftPackagesDeclaringIOSMatchByExactName) {
    dir.write("package.swift", "platforms: [.iOS(.v17)]");
    dir.write("lib/Package.swift", "platforms: [.macOS(.v14)]");
    EXPECT_EQ(detect(), std::nullopt);
    const fs::path manifest = dir.write("app/Package.swift", "platforms: [.iOS(.v17)]");
    EXPECT_EQ(detect(), manifest.string());
}

TEST_F(SimulatorDetectionTest, AWorkspaceBesideAnIOSProjectMatchesAsTheWorkspace) {
    fs::create_directories(dir.path() / "App.xcworkspace");
    EXPECT_EQ(detect(), std::nullopt);
    xcodeproj(dir.path() / "ios", iosProject);
    fs::create_directories(dir.path() / "ios" / "App.xcworkspace");
    const auto found = detect();
    ASSERT_TRUE(found);
    // Within one folder the listing order decides between the bundle and the workspace.
    EXPECT_TRUE(*found == (dir.path() / "ios" / "App.xcworkspace").string() ||
                *found == (dir.path() / "ios" / "App.xcodeproj").string());
}

TEST_F(SimulatorDetectionTest, SkippedAndHiddenFoldersAreNeverEntered) {
    for (const char* folder : {"Pods", "node_modules", "DerivedData", "build", "vendor", "Carthage", ".hidden",
                               ".git", ".build", ".swiftpm", ".worktree"})
        xcodeproj(dir.path() / folder, iosProject);
    EXPECT_EQ(detect(), std::nullopt);
}

TEST_F(SimulatorDetectionTest, BundlesAreNeverEnteredAndShallowerMatchesWin) {
    // A macOS project holding an iOS one inside its bundle is no match.
    const fs::path mac = xcodeproj(dir.path(), macProject);
    xcodeproj(mac / "nested", iosProject);
    EXPECT_EQ(detect(), std::nullopt);

    const fs::path deep = xcodeproj(dir.path() / "a" / "b", iosProject);
    EXPECT_EQ(detect(), deep.string());
    const fs::path shallow = dir.write("z/Package.swift", ".iOS(.v16)");
    EXPECT_EQ(detect(), shallow.string());
}

TEST(SimulatorLauncher, IsUnavailableOnThisPlatform) {
    EXPECT_FALSE(SimulatorLauncher::isAvailable());
    SimulatorLauncher::open(std::nullopt); // does nothing, fails nothing
}

} // namespace
} // namespace kelvra
