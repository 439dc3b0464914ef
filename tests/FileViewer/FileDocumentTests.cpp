// Open files of a file viewer against real files: the read's limits and checks, edits and dirty
// state, reloads that overtake each other, and saves (kept permissions, files the user may not
// write).
#include "FileViewer/FileDocument.h"
#include "FileViewer/FileViewerModel.h"

#include "support/QtWait.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using Status = FileDocument::Status;

// Sets or clears the file's immutable flag; false where the file system has none.
bool setImmutable(const fs::path& file, bool immutable) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

bool settled(const FileDocument& document) {
    return document.status() != Status::loading();
}

std::unique_ptr<FileDocument> loaded(const fs::path& path) {
    auto document = std::make_unique<FileDocument>(path.string());
    EXPECT_TRUE(test::waitUntil([&] { return settled(*document); }));
    return document;
}

TEST(FileDocument, ReadOutcomes) {
    test::TempDir dir;
    std::string atLimit(FileDocument::maxFileBytes, 'a');
    std::string zeroAfterProbe(FileDocument::binaryProbeBytes, 'b');
    zeroAfterProbe.push_back('\0');
    std::string zeroInProbe = "text";
    zeroInProbe.push_back('\0');
    fs::create_directory(dir.path() / "folder");
    struct Case {
        std::string name;
        std::optional<std::string> content; // none: nothing written
        Status status;
    };
    const std::vector<Case> cases{
        {"limit.txt", atLimit, Status::loaded()},
        {"over.txt", atLimit + "a", Status::error("File is larger than 4 MB")},
        {"late-zero.txt", zeroAfterProbe, Status::loaded()},
        {"zero.bin", zeroInProbe, Status::binary()},
        {"empty.txt", std::string(), Status::loaded()},
        {"latin1.txt", std::string("caf\xe9"), Status::error("Not UTF-8 text")},
        {"missing.txt", std::nullopt, Status::error("File not found")},
        {"folder", std::nullopt, Status::error("File not found")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        if (item.content)
            dir.write(item.name, *item.content);
        const auto document = loaded(dir.path() / item.name);
        EXPECT_EQ(document->status(), item.status);
        EXPECT_TRUE(document->isWritable());
        EXPECT_FALSE(document->isDirty());
        if (item.status == Status::loaded())
            EXPECT_EQ(document->text(), *item.content);
        else
            EXPECT_EQ(document->text(), "");
    }
}

TEST(FileDocument, LineEndingsStayAsTheyAre) {
    test::TempDir dir;
    const auto document = loaded(dir.write("crlf.txt", "one\r\ntwo\n"));
    EXPECT_EQ(document->text(), "one\r\ntwo\n");
}

TEST(FileDocument, DirtyWhileTheTextDiffersFromTheSavedText) {
    test::TempDir dir;
    const auto document = loaded(dir.write("a.txt", "abc"));
    int dirtyAnnouncements = 0;
    QObject::connect(document.get(), &FileDocument::isDirtyChanged, [&] { ++dirtyAnnouncements; });
    document->editorTextChanged("abcd");
    document->editorTextChanged("abcde");
    EXPECT_TRUE(document->isDirty());
    EXPECT_EQ(dirtyAnnouncements, 1);
    document->editorTextChanged("abc");
    EXPECT_FALSE(document->isDirty());
    EXPECT_EQ(dirtyAnnouncements, 2);
}

TEST(FileDocument, SaveWritesTheTextKeepingTheFileMode) {
    test::TempDir dir;
    const fs::path script = dir.write("run.sh", "echo one\n");
    fs::permissions(script, fs::perms(0755));
    const auto document = loaded(script);
    document->editorTextChanged("echo two\n");
    EXPECT_EQ(document->save(), std::nullopt);
    EXPECT_FALSE(document->isDirty());
    EXPECT_EQ(test::readFile(script), "echo two\n");
    EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, fs::perms(0755));
    // Typing back what was saved is clean again.
    document->editorTextChanged("echo three\n");
    document->editorTextChanged("echo two\n");
    EXPECT_FALSE(document->isDirty());
}

TEST(FileDocument, OnlyALoadedDocumentSaves) {
    test::TempDir dir;
    std::string binary = "x";
    binary.push_back('\0');
    for (const fs::path& path : {dir.write("b.bin", binary), dir.path() / "missing.txt"}) {
        const auto document = loaded(path);
        document->editorTextChanged("typed");
        EXPECT_EQ(document->save(), "Nothing to save");
    }
    EXPECT_FALSE(fs::exists(dir.path() / "missing.txt"));
    EXPECT_EQ(test::readFile(dir.path() / "b.bin"), binary);

    FileDocument loading(dir.write("c.txt", "c").string());
    ASSERT_EQ(loading.status(), Status::loading());
    EXPECT_EQ(loading.save(), "Nothing to save");
}

// A file the user may not write is not replaced through its folder. Root may write anything, so
// there the file is made immutable as well.
TEST(FileDocument, AReadOnlyFileReportsItsFailureAndKeepsTheEdits) {
    test::TempDir dir;
    const fs::path file = dir.write("locked.txt", "original");
    fs::permissions(file, fs::perms(0444));
    const bool root = ::geteuid() == 0;
    if (root && !setImmutable(file, true))
        GTEST_SKIP() << "root writes any file, and this file system cannot make one immutable";
    // The folder can go with the test even when an expectation fails.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> unlock(
        root ? &file : nullptr, [](const fs::path* locked) { setImmutable(*locked, false); });
    const auto document = loaded(file);
    EXPECT_FALSE(document->isWritable());
    document->editorTextChanged("changed");
    const auto failure = document->save();
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->empty());
    EXPECT_TRUE(document->isDirty());
    EXPECT_EQ(test::readFile(file), "original");
}

TEST(FileDocument, AFailedWriteKeepsTheDocumentDirty) {
    test::TempDir dir;
    const fs::path file = dir.write("gone/file.txt", "x");
    const auto document = loaded(file);
    fs::remove_all(dir.path() / "gone");
    document->editorTextChanged("y");
    const auto failure = document->save();
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(document->isDirty());
}

TEST(FileDocument, ReloadDropsEditsAndOnlyTheLatestReadApplies) {
    test::TempDir dir;
    const fs::path file = dir.write("a.txt", "first");
    const auto document = loaded(file);
    document->editorTextChanged("edited");
    dir.write("a.txt", "second");
    document->reload();
    EXPECT_EQ(document->status(), Status::loading());
    EXPECT_EQ(document->text(), "edited"); // kept while loading
    dir.write("a.txt", "third");
    document->reload();
    ASSERT_TRUE(test::waitUntil([&] { return settled(*document); }));
    EXPECT_EQ(document->text(), "third");
    EXPECT_FALSE(document->isDirty());
    // The earlier read, whenever it ends, changes nothing any more.
    QCoreApplication::processEvents();
    EXPECT_EQ(document->text(), "third");
}

TEST(FileDocument, AReadEndingAfterTheDocumentWentChangesNothing) {
    test::TempDir dir;
    const fs::path file = dir.write("a.txt", std::string(FileDocument::maxFileBytes, 'a'));
    auto document = std::make_unique<FileDocument>(file.string());
    auto watcher = std::make_unique<FileDocument>(file.string());
    document.reset();
    EXPECT_TRUE(test::waitUntil([&] { return settled(*watcher); }));
}

TEST(FileViewerModel, SelectionAtCreation) {
    test::TempDir dir;
    const std::string a = dir.write("a.txt", "a").string();
    const std::string b = dir.write("b.txt", "b").string();
    FileViewerModel empty({}, a);
    EXPECT_EQ(empty.selectedDocument(), nullptr);
    EXPECT_EQ(empty.selectedID(), std::nullopt);

    FileViewerModel chosen({a, b}, b);
    ASSERT_NE(chosen.selectedDocument(), nullptr);
    EXPECT_EQ(chosen.selectedDocument()->path(), b);

    FileViewerModel unknown({a, b}, dir.path().string() + "/c.txt");
    EXPECT_EQ(unknown.selectedDocument()->path(), a);
    FileViewerModel none({a, b}, std::nullopt);
    EXPECT_EQ(none.selectedDocument()->path(), a);
    EXPECT_EQ(none.editorHandle().textView(), nullptr);
}

TEST(FileViewerModel, ClosingTabs) {
    test::TempDir dir;
    std::vector<std::string> paths;
    for (const char* name : {"0.txt", "1.txt", "2.txt"})
        paths.push_back(dir.write(name, name).string());
    struct Case {
        int selected;
        int closed;
        int selectedAfter; // index into the original list
    };
    for (const Case item : {Case{1, 1, 2}, Case{2, 2, 1}, Case{0, 2, 0}, Case{0, 0, 1}}) {
        SCOPED_TRACE(std::to_string(item.selected) + " closing " + std::to_string(item.closed));
        FileViewerModel viewer(paths, paths[std::size_t(item.selected)]);
        const FileDocument& closed = *viewer.documents()[std::size_t(item.closed)];
        const Uuid expected = viewer.documents()[std::size_t(item.selectedAfter)]->id();
        EXPECT_FALSE(viewer.close(closed));
        EXPECT_EQ(viewer.documents().size(), 2u);
        EXPECT_EQ(viewer.selectedID(), expected);
    }

    FileViewerModel single({paths[0]}, std::nullopt);
    FileViewerModel other({paths[1]}, std::nullopt);
    EXPECT_FALSE(single.close(*other.documents().front())); // not in the list: nothing changes
    EXPECT_EQ(single.documents().size(), 1u);
    EXPECT_TRUE(single.close(*single.documents().front()));
    EXPECT_EQ(single.selectedID(), std::nullopt);
    EXPECT_TRUE(single.close(*other.documents().front()));
}

} // namespace
} // namespace kelvra
