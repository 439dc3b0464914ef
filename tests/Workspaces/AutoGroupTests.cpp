#include <gtest/gtest.h>

#include "RowName.h"
#include "Workspaces/AutoGroup.h"

namespace kelvra {
namespace {

struct ResolveRow {
    std::string name;
    std::string path;
    std::string homePath;
    std::optional<AutoGroup::Resolution> expected;
};

class Resolve : public testing::TestWithParam<ResolveRow> {};

TEST_P(Resolve, NamesAndColoursAProjectDirectory) {
    const ResolveRow& row = GetParam();
    EXPECT_EQ(AutoGroup::resolve(row.path, row.homePath), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Resolve,
    testing::Values(
        // Coloured by the trimmed whole path (6), not by the name (api gives 3).
        ResolveRow{"TrailingSlashesTrimmed", "/Users/dev/api///", "/Users/dev",
                   AutoGroup::Resolution{"api", 6}},
        ResolveRow{"RelativePathIsItsOwnName", "api", "/Users/dev", AutoGroup::Resolution{"api", 3}},
        ResolveRow{"Root", "/", "/Users/dev", std::nullopt},
        ResolveRow{"DoubleSlashTrimsToRoot", "//", "/Users/dev", std::nullopt},
        ResolveRow{"Empty", "", "/Users/dev", std::nullopt},
        ResolveRow{"Home", "/Users/dev", "/Users/dev", std::nullopt},
        ResolveRow{"HomeWithTrailingSlash", "/Users/dev/", "/Users/dev", std::nullopt},
        // The home path is compared as given: a home ending in "/" never equals a trimmed path.
        ResolveRow{"HomeGivenWithTrailingSlashIsNotTrimmed", "/Users/dev/", "/Users/dev/",
                   AutoGroup::Resolution{"dev", AutoGroup::auraColorIndex("/Users/dev")}}),
    test::rowName<ResolveRow>);

struct ColourRow {
    std::string name;
    std::string text;
    int expected;
};

class AuraColour : public testing::TestWithParam<ColourRow> {};

TEST_P(AuraColour, HashesTheUtf8BytesOntoThePalette) {
    EXPECT_EQ(AutoGroup::auraColorIndex(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AuraColour,
    testing::Values(ColourRow{"EmptyLeavesRemainderOne", "", 3},
                    ColourRow{"AbcLeavesRemainderThree", "abc", 5},
                    // The accumulator ends at 9995227015179019389, above 2^63: only an unsigned
                    // reduction gives remainder 4.
                    ColourRow{"AccumulatorAboveTwoToThe63", "/Users/dev/api", 6},
                    // U+00E9 is the bytes C3 A9; read as signed chars they would give remainder 4.
                    ColourRow{"BytesCountUnsigned", "\xC3\xA9", 5}),
    test::rowName<ColourRow>);

struct UniqueNameRow {
    std::string name;
    std::vector<std::string> existing;
    std::string expected;
};

class UniqueName : public testing::TestWithParam<UniqueNameRow> {};

TEST_P(UniqueName, NumbersTheBaseWithAMiddleDot) {
    EXPECT_EQ(AutoGroup::uniqueName("api", GetParam().existing), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, UniqueName,
                         testing::Values(UniqueNameRow{"FreeBaseKept", {"web"}, "api"},
                                         UniqueNameRow{"TakenBaseGetsTwo", {"api"}, "api \xC2\xB7 2"},
                                         UniqueNameRow{"FirstFreeNumber",
                                                       {"api", "api \xC2\xB7 2", "api \xC2\xB7 3"},
                                                       "api \xC2\xB7 4"},
                                         UniqueNameRow{"OnlyANumberedOneTaken", {"api \xC2\xB7 2"}, "api"},
                                         UniqueNameRow{"ComparedCaseSensitively", {"API"}, "api"},
                                         UniqueNameRow{"NothingInUse", {}, "api"}),
                         test::rowName<UniqueNameRow>);

} // namespace
} // namespace kelvra
