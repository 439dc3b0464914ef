#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Bundle/ApplicationBundle.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

namespace fs = std::filesystem;

// Records its own path, its argument count and whether the old process still ran when it
// started; written aside and renamed, so the test never reads half a record.
constexpr const char* kStandInLauncher = R"(#!/bin/sh
if /bin/kill -0 "$KELVRA_RELAUNCH_OLD_PID" 2>/dev/null; then state=alive; else state=gone; fi
printf '%s\n%s\n%s\n' "$0" "$#" "$state" > "$KELVRA_RELAUNCH_RECORD.part"
mv "$KELVRA_RELAUNCH_RECORD.part" "$KELVRA_RELAUNCH_RECORD"
)";

struct RelaunchRow {
    std::string name;
    std::string bundle; // below the temporary folder
};

class RelaunchTest : public testing::TestWithParam<RelaunchRow> {};

TEST_P(RelaunchTest, TheInstalledLauncherStartsWithTheExactPathOnceTheOldProcessIsGone) {
    test::TempDir dir("kelvra-relaunch");
    const fs::path bundle = dir.path() / GetParam().bundle;
    const fs::path launcher = dir.write(fs::path(GetParam().bundle) / "bin/KelvraIDE", kStandInLauncher);
    fs::permissions(launcher, fs::perms::owner_all);
    const fs::path record = dir.path() / "record";

    QProcess application;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KELVRA_RELAUNCH_RECORD"), QString::fromStdString(record.string()));
    application.setProcessEnvironment(environment);
    application.start(QStringLiteral(KELVRA_RELAUNCH_HELPER), {QString::fromStdString(bundle.string())});
    ASSERT_TRUE(application.waitForFinished(30000)) << "the application did not quit";
    EXPECT_EQ(application.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(application.exitCode(), 0);

    ASSERT_TRUE(test::waitUntil([&] { return fs::exists(record); })) << "the launcher never ran";
    EXPECT_EQ(test::readFile(record), ApplicationBundle::launcherPath(QString::fromStdString(bundle.string()))
                                              .toStdString() +
                                          "\n0\ngone\n");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RelaunchTest,
    testing::Values(RelaunchRow{"Plain", "KelvraIDE.app"},
                    RelaunchRow{"Spaces", "My Applications/Kelvra IDE.app"},
                    RelaunchRow{"QuotesDollarsAndBackslashes", "it's \"new\" $HOME `id` \\n $(id)/KelvraIDE.app"}),
    [](const auto& row) { return row.param.name; });

} // namespace
} // namespace kelvra
