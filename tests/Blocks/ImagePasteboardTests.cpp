#include "Blocks/ImagePasteboard.h"

#include "support/TempDir.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace kelvra {
namespace {

namespace fs = std::filesystem;

QByteArray encoded(const char* format) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

std::size_t fileCount(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++n;
    return n;
}

class ImagePasteboardTest : public ::testing::Test {
protected:
    test::TempDir dir{"kelvra-paste"};
    fs::path folder = dir.path() / "images";
    void SetUp() override { fs::create_directory(folder); }
    fs::path imageFile(const std::string& name) const {
        const auto path = dir.path() / name;
        const QByteArray png = encoded("PNG");
        return dir.write(name, std::string(png.constData(), std::size_t(png.size()))), path;
    }
};

TEST_F(ImagePasteboardTest, ImageFilesPasteTheirEscapedPathsAndWriteNothing) {
    const auto shot = imageFile("My Shot (1).png");
    const auto other = imageFile("b.png");
    const auto text = dir.write("notes.txt", "plain words\n");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(shot.string())), QUrl::fromLocalFile(QString::fromStdString(text.string())),
                  QUrl::fromLocalFile(QString::fromStdString(other.string()))});
    const QString base = ImagePasteboard::shellEscaped(QString::fromStdString(dir.path().string()));
    EXPECT_EQ(ImagePasteboard::pathPaste(data, folder), base + "/My\\ Shot\\ \\(1\\).png " + base + "/b.png");
    EXPECT_EQ(fileCount(folder), 0u);
}

TEST_F(ImagePasteboardTest, ABitmapIsWrittenPrivatelyAsPngAndItsPathPasted) {
    QMimeData data;
    data.setData("image/bmp", encoded("BMP")); // no PNG offered: re-encoded
    const auto answer = ImagePasteboard::pathPaste(data, folder);
    ASSERT_TRUE(answer);
    ASSERT_EQ(fileCount(folder), 1u);
    const fs::path written = fs::directory_iterator(folder)->path();
    EXPECT_TRUE(QRegularExpression("^pasted-[0-9A-F]{8}\\.png$").match(QString::fromStdString(written.filename().string())).hasMatch())
        << written;
    EXPECT_EQ(*answer, ImagePasteboard::shellEscaped(QString::fromStdString(written.string())));
    struct stat info {};
    ASSERT_EQ(::stat(written.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QImage back;
    EXPECT_TRUE(back.load(QString::fromStdString(written.string()), "PNG"));
    EXPECT_EQ(back.size(), QSize(4, 3));
}

struct PayloadCase {
    const char* name;
    bool png;
    std::optional<QString> text;
    bool image;
};

class BitmapPayload : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(BitmapPayload, TellsACopiedImageFromARenditionOfText) {
    const PayloadCase& c = GetParam();
    QMimeData data;
    if (c.png)
        data.setData("image/png", encoded("PNG"));
    else
        data.setData("image/tiff", encoded("TIFF"));
    if (c.text)
        data.setText(*c.text);
    EXPECT_EQ(ImagePasteboard::bitmapIsThePayload(data), c.image);
}

INSTANTIATE_TEST_SUITE_P(
    Clipboards, BitmapPayload,
    ::testing::Values(PayloadCase{"Screenshot", true, std::nullopt, true},
                      PayloadCase{"BlankText", true, QString("  \n"), true},
                      PayloadCase{"WebAddress", true, QString("https://example.com/a.png"), true},
                      PayloadCase{"DataUrl", false, QString("data:image/png;base64,AAAA"), true},
                      PayloadCase{"RichTextWithTiff", false, QString("some copied words"), false},
                      PayloadCase{"FileNameWithoutSpaces", true, QString("report.pdf"), false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ImagePasteboardText, PlainTextAndNonImageFilesAreNoImagePaste) {
    test::TempDir dir{"kelvra-paste"};
    QMimeData text;
    text.setText("hello");
    EXPECT_FALSE(ImagePasteboard::pathPaste(text, dir.path()));
    QMimeData file;
    const auto pdf = dir.write("report.pdf", "%PDF-1.4\n");
    file.setUrls({QUrl::fromLocalFile(QString::fromStdString(pdf.string()))});
    file.setText("report.pdf");
    EXPECT_FALSE(ImagePasteboard::pathPaste(file, dir.path()));
}

TEST(ImagePasteboardFolder, PrivateUnderTheRuntimeDirectoryAndNeverThroughALink) {
    test::TempDir runtime{"kelvra-runtime"};
    fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

    const auto folder = ImagePasteboard::pastedImagesFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, runtime.path() / "kelvra-pasted-images");
    EXPECT_EQ(fs::status(*folder).permissions() & fs::perms::all, fs::perms::owner_all);

    fs::remove(*folder);
    test::TempDir elsewhere{"kelvra-elsewhere"};
    fs::create_directory_symlink(elsewhere.path(), *folder);
    EXPECT_FALSE(ImagePasteboard::pastedImagesFolder());

    if (saved)
        ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
} // namespace kelvra
