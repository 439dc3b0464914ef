#include "Git/GitBlobBatch.h"

#include <gtest/gtest.h>

#include "Workspaces/RowName.h"

namespace kelvra {
namespace {

using namespace std::string_literals;

constexpr const char* kId = "9daeafb9864cf43055ae93beb0afd6c7d144bfa4";

std::string record(const std::string& header, const std::string& bytes) { return header + "\n" + bytes + "\n"; }

struct BatchRow {
    std::string name;
    std::string output;
    std::size_t count;
    std::optional<std::vector<std::string>> contents;
};

class GitBlobBatchTable : public testing::TestWithParam<BatchRow> {};

TEST_P(GitBlobBatchTable, ReadsExactlyTheAskedBlobs) {
    const auto& row = GetParam();
    const auto contents = GitBlobBatch::contents(row.output, row.count);
    if (!row.contents) {
        EXPECT_EQ(contents, std::nullopt);
        return;
    }
    ASSERT_TRUE(contents.has_value());
    EXPECT_EQ(std::vector<std::string>(contents->begin(), contents->end()), *row.contents);
}

const std::string id(kId);

INSTANTIATE_TEST_SUITE_P(
    Rows, GitBlobBatchTable,
    testing::Values(
        BatchRow{"TwoBlobsWithLineFeedsAndNul", record(id + " blob 4", "a\nb\0"s) + record(id + " blob 1", "\n"), 2,
                 std::vector<std::string>{"a\nb\0"s, "\n"}},
        BatchRow{"EmptyBlob", record(id + " blob 0", ""), 1, std::vector<std::string>{""}},
        BatchRow{"NothingAsked", "", 0, std::vector<std::string>{}},
        BatchRow{"MissingObject", id + " some/path missing\n", 1, std::nullopt},
        BatchRow{"PathLookingLikeAHeader", id + " a blob 3 missing\n", 1, std::nullopt},
        BatchRow{"TreeInsteadOfBlob", record(id + " tree 2", "xx"), 1, std::nullopt},
        BatchRow{"SizeOverrunsTheOutput", record(id + " blob 9", "short"), 1, std::nullopt},
        BatchRow{"ConvertedBytesLongerThanTheSize", record(id + " blob 3", "a\r\nb"), 1, std::nullopt},
        BatchRow{"FewerThanAsked", record(id + " blob 1", "x"), 2, std::nullopt},
        BatchRow{"MoreThanAsked", record(id + " blob 1", "x") + record(id + " blob 1", "y"), 1, std::nullopt}),
    [](const auto& row) { return test::rowName(row); });

} // namespace
} // namespace kelvra
