#include "core/StandardizedPath.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelvra;

namespace {

struct PathCase {
    const char* name;
    const char* path;
    const char* standardized;
};

class StandardizedPathTable : public ::testing::TestWithParam<PathCase> {};

} // namespace

TEST_P(StandardizedPathTable, ResolvesByTextAlone) {
    EXPECT_EQ(standardizedPath(GetParam().path), GetParam().standardized);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, StandardizedPathTable,
    ::testing::Values(
        PathCase{"Empty", "", ""}, PathCase{"Root", "/", "/"}, PathCase{"DoubleSlashRoot", "//", "/"},
        PathCase{"Dot", ".", "."}, PathCase{"DotSlash", "./", "."},
        PathCase{"RelativeComingToNothing", "a/..", "."},
        PathCase{"DotAndEmptyComponents", "/a/./b//c", "/a/b/c"}, PathCase{"TrailingSlash", "/a/b/", "/a/b"},
        PathCase{"DotDotResolved", "/a/b/../c", "/a/c"}, PathCase{"NeverAboveTheRoot", "/../a/./b//", "/a/b"},
        PathCase{"RootThroughDotDot", "/..", "/"}, PathCase{"RelativeKeepsItsClimb", "../a/../b", "../b"},
        PathCase{"RelativeClimbsTwice", "a/../../..", "../.."},
        PathCase{"BackAndForthInWorkspace", "/workspace/src/./x/..", "/workspace/src"},
        PathCase{"DotDotInsideName", "/a/..b/c..", "/a/..b/c.."}),
    [](const auto& row) { return std::string(row.param.name); });
