#include <gtest/gtest.h>

#include <filesystem>

#include "Git/GitSnapshotLoader.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

std::string numberedLines(int count, bool finalNewline) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + (i < count || finalNewline ? "\n" : "");
    return text;
}

struct PreviewCase {
    const char* name;
    std::string content;
    std::size_t lines;
    std::int64_t additions;
    bool isLarge;
};

class UntrackedPreviewTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(UntrackedPreviewTest, Shape) {
    test::TempDir repo;
    repo.write("file.txt", GetParam().content);
    const auto preview = GitSnapshotLoader::untrackedPreview("file.txt", repo.path().string());
    EXPECT_EQ(preview.status, GitFileStatus::untracked());
    EXPECT_FALSE(preview.isBinary);
    ASSERT_EQ(preview.hunks.size(), 1u);
    const auto& hunk = preview.hunks[0];
    EXPECT_EQ(hunk.header, "@@ new file @@");
    EXPECT_EQ(hunk.lines.size(), GetParam().lines);
    EXPECT_EQ(hunk.newCount, static_cast<std::int64_t>(GetParam().lines));
    EXPECT_EQ(preview.additions, GetParam().additions);
    EXPECT_EQ(preview.isLarge, GetParam().isLarge);
    for (std::size_t i = 0; i < hunk.lines.size(); ++i) {
        EXPECT_EQ(hunk.lines[i].type(), DiffLineType::add);
        EXPECT_EQ(hunk.lines[i].newLineNumber(), static_cast<std::int64_t>(i + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, UntrackedPreviewTest,
    ::testing::Values(
        PreviewCase{"Empty", "", 0, 0, false}, PreviewCase{"OneLineNoNewline", "hello", 1, 1, false},
        PreviewCase{"Exactly400LinesEndingWithNewline", numberedLines(400, true), 400, 400, true},
        PreviewCase{"Exactly400LinesNoFinalNewline", numberedLines(400, false), 400, 400, false},
        PreviewCase{"Lines401EndingWithNewline", numberedLines(401, true), 400, 401, true},
        PreviewCase{"ExactlyOneMebibyteIsRead", std::string(1048575, 'a') + "\n", 1, 1, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UntrackedPreview, TooBigBinaryDirectoryAndGone) {
    test::TempDir repo;
    repo.write("big.txt", std::string(1048577, 'a'));
    repo.write("bin.dat", std::string(7999, 'a') + '\0');
    repo.write("late-zero.txt", std::string(8000, 'a') + '\0');
    std::filesystem::create_directories(repo.path() / "folder");
    const auto path = repo.path().string();

    const auto big = GitSnapshotLoader::untrackedPreview("big.txt", path);
    EXPECT_TRUE(big.hunks.empty());
    EXPECT_TRUE(big.isLarge);
    EXPECT_FALSE(big.isBinary);

    const auto binary = GitSnapshotLoader::untrackedPreview("bin.dat", path);
    EXPECT_TRUE(binary.isBinary);
    EXPECT_TRUE(binary.hunks.empty());
    EXPECT_FALSE(binary.isLarge);

    EXPECT_FALSE(GitSnapshotLoader::untrackedPreview("late-zero.txt", path).isBinary);

    const auto folder = GitSnapshotLoader::untrackedPreview("folder/", path);
    EXPECT_TRUE(folder.hunks.empty());
    EXPECT_TRUE(folder.isLarge);
    EXPECT_FALSE(folder.isBinary);

    const auto gone = GitSnapshotLoader::untrackedPreview("gone.txt", path);
    EXPECT_TRUE(gone.hunks.empty());
    EXPECT_FALSE(gone.isLarge);
}

TEST(UntrackedPreview, LongLinesCutAndInvalidBytesReplaced) {
    test::TempDir repo;
    repo.write("f.txt", std::string(6000, 'x') + "\nbad \xff byte\n");
    const auto preview = GitSnapshotLoader::untrackedPreview("f.txt", repo.path().string());
    const auto& lines = preview.hunks.at(0).lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text(), std::string(5000, 'x'));
    EXPECT_EQ(lines[1].text(), "bad \uFFFD byte");
}

} // namespace
} // namespace kelvra
