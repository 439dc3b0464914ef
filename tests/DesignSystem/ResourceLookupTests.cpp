#include <QDir>
#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLookupBundle = "KelvraIDE_KelvraIDE.bundle";

// A planted tree with a copy of the probe at `executable` (the lookup reads the real path of the
// running program, so a link would not do).
class ResourceLookupTree {
public:
    explicit ResourceLookupTree(const std::string& executable) : m_executable(m_dir.path() / executable) {
        fs::create_directories(m_executable.parent_path());
        fs::copy_file(KELVRA_RESOURCE_PROBE, m_executable);
    }

    void folder(const std::string& relative) const { fs::create_directories(m_dir.path() / relative); }
    void file(const std::string& relative) const { m_dir.write(relative, "not a bundle"); }

    // The probe's lines with the tree's root written as "<root>".
    std::vector<std::string> run(const QStringList& arguments = {}) const {
        QProcess probe;
        probe.start(QString::fromStdString(m_executable.string()), arguments);
        if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
            return {"probe failed: " + probe.readAllStandardError().toStdString()};
        std::vector<std::string> lines;
        const QString root = QString::fromStdString(m_dir.path().string());
        for (const QString& line : QString::fromLocal8Bit(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            lines.push_back(QString(line).replace(root, QStringLiteral("<root>")).toStdString());
        return lines;
    }

private:
    test::TempDir m_dir{"kelvra-resources"};
    fs::path m_executable;
};

struct LookupRow {
    std::string name;
    std::string executable;
    std::vector<std::string> folders; // bundle folders planted
    std::vector<std::string> files;   // plain files planted under the bundle's name
    std::string found;
};

class ResourceLookupTest : public testing::TestWithParam<LookupRow> {};

TEST_P(ResourceLookupTest, FindsTheFirstCandidateThatHoldsTheBundleFolder) {
    const LookupRow& row = GetParam();
    const ResourceLookupTree tree(row.executable);
    for (const std::string& folder : row.folders)
        tree.folder(folder + "/" + kLookupBundle);
    for (const std::string& file : row.files)
        tree.file(file + "/" + kLookupBundle);
    EXPECT_EQ(tree.run(), std::vector<std::string>{row.found});
}

INSTANTIATE_TEST_SUITE_P(
    Places, ResourceLookupTest,
    testing::Values(
        LookupRow{"InstalledResourceFolderWinsOverCopiesBesideTheExecutable",
                  "KelvraIDE.app/bin/KelvraIDE",
                  {"KelvraIDE.app/share/kelvra-ide", "KelvraIDE.app/bin", "KelvraIDE.app"},
                  {},
                  std::string("<root>/KelvraIDE.app/share/kelvra-ide/") + kLookupBundle},
        LookupRow{"BuildTreeFindsItBesideTheExecutable", "build/app/KelvraIDE", {"build/app", "build"}, {},
                  std::string("<root>/build/app/") + kLookupBundle},
        LookupRow{"InstalledRoot", "KelvraIDE.app/bin/KelvraIDE", {"KelvraIDE.app"}, {},
                  std::string("<root>/KelvraIDE.app/") + kLookupBundle},
        LookupRow{"ExecutablesParentFolder", "build/app/KelvraIDE", {"build"}, {},
                  std::string("<root>/build/") + kLookupBundle},
        LookupRow{"FileUnderTheBundlesNameIsSkipped",
                  "KelvraIDE.app/bin/KelvraIDE",
                  {"KelvraIDE.app/bin"},
                  {"KelvraIDE.app/share/kelvra-ide"},
                  std::string("<root>/KelvraIDE.app/bin/") + kLookupBundle},
        LookupRow{"NowhereIsAbsent", "KelvraIDE.app/bin/KelvraIDE", {}, {"KelvraIDE.app"}, "none"}),
    [](const auto& row) { return row.param.name; });

TEST(ResourceLookupOnceTest, ABundleInstalledAfterAFailedLookupStaysUnseenForTheRun) {
    const ResourceLookupTree tree("build/app/KelvraIDE");
    EXPECT_EQ(tree.run({QStringLiteral("--install-late")}), (std::vector<std::string>{"none", "none"}));
    // The next run sees the bundle the previous one left beside the executable.
    EXPECT_EQ(tree.run(), std::vector<std::string>{std::string("<root>/build/app/") + kLookupBundle});
}

} // namespace
} // namespace kelvra
