#include "core/DataPaths.h"

#include <nlohmann/json.hpp>
#include "core/FileError.h"
#include "core/OrderedFileWriter.h"
#include "core/StoreFile.h"

#include "support/FileMode.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kelvra;
using kelvra::test::modeOf;
using kelvra::test::readFile;
using kelvra::test::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

// Every entry below `dir` with a file's content, a link's target or "<folder>": what a failed
// write must leave exactly as it found.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        if (entry.is_symlink())
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[name] = "<folder>";
        else
            entries[name] = readFile(entry.path());
    }
    return entries;
}

// The store document writer `writer` saves in round `round`: large enough that two saves sharing
// a temporary file would interleave their bytes.
std::string storeContent(int writer, int round) {
    return encodeStoreJson(
        Json{{"writer", writer}, {"round", round}, {"payload", std::string(48 * 1024, char('a' + writer))}});
}

struct ChildOutcome {
    int exitCode = -1;
    std::string message; // what() of the FileError the child caught
};

// Runs `write` in a forked child after `prepare` (limits, identity), so neither outlives the test.
// Exit 0: FileError thrown (message sent back); 1: no error; 2: another exception.
ChildOutcome runInChild(const std::function<void()>& prepare, const std::function<void()>& write) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        prepare();
        int code = 1;
        try {
            write();
        } catch (const FileError& error) {
            const std::string text = error.what();
            code = ::write(fds[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 3;
        } catch (...) {
            code = 2;
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    ChildOutcome outcome;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        outcome.message.append(buffer, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Any write past 16 bytes fails (EFBIG), as on a full disk.
void limitFileSize() {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

enum class Fault { readOnlyFolder, fileSizeLimit, destinationIsAFolder };

struct FailureCase {
    const char* name;
    Fault fault;
};

class FailedWrite : public ::testing::TestWithParam<FailureCase> {
protected:
    TempDir dir;
    fs::path file = dir.path() / "store.json";

    // Sets the fault up on disk and returns what the child must do before writing.
    std::function<void()> arrange(Fault fault) {
        switch (fault) {
        case Fault::readOnlyFolder:
            dir.write("store.json", "old");
            ::chmod(dir.path().c_str(), 0555);
            if (::geteuid() != 0)
                return [] {};
            // Root writes anywhere: the child gives up its privileges, the folder is its own.
            if (::chown(dir.path().c_str(), kNobody, kNobody) != 0)
                ADD_FAILURE() << "chown failed";
            return [] {
                if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                    ::_exit(4);
            };
        case Fault::fileSizeLimit:
            dir.write("store.json", "old");
            return limitFileSize;
        case Fault::destinationIsAFolder:
            dir.write("store.json/inner", "kept");
            return [] {};
        }
        return [] {};
    }
};

} // namespace

TEST_P(FailedWrite, LeavesTheDestinationAsItWasAndNoTemporary) {
    const auto prepare = arrange(GetParam().fault);
    const auto before = snapshot(dir.path());

    const ChildOutcome outcome =
        runInChild(prepare, [&] { DataPaths::writeAtomically(std::string(4096, 'n'), file); });

    ASSERT_EQ(outcome.exitCode, 0) << "the write did not fail with a FileError";
    EXPECT_NE(outcome.message.find(file.string()), std::string::npos) << outcome.message;
    EXPECT_EQ(snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedWrite,
                         ::testing::Values(FailureCase{"ReadOnlyFolder", Fault::readOnlyFolder},
                                           FailureCase{"WriteStopsPartWay", Fault::fileSizeLimit},
                                           FailureCase{"DestinationIsAFolder", Fault::destinationIsAFolder}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(AtomicWrite, TwoProcessesSavingOneFileNeverMixTheirContent) {
    constexpr int kRounds = 1000;
    TempDir dir;
    const fs::path file = dir.path() / "store.json";
    DataPaths::writeAtomically(storeContent(0, 0), file);

    std::vector<pid_t> writers;
    for (int writer : {1, 2}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            try {
                for (int round = 0; round < kRounds; ++round)
                    DataPaths::writeAtomically(storeContent(writer, round), file);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ASSERT_GT(pid, 0);
        writers.push_back(pid);
    }

    // Read while they write: every read must be one writer's complete document.
    std::string failure;
    auto check = [&](const std::optional<std::string>& bytes) {
        if (!bytes) {
            failure = "the file was missing or unreadable";
            return;
        }
        try {
            const Json document = StoreFile::parse(*bytes);
            const int writer = document.at("writer").get<int>();
            const int round = document.at("round").get<int>();
            if (*bytes != storeContent(writer, round))
                failure = "a document that is not one save's content";
        } catch (const std::exception& error) {
            failure = std::string("a mixed or partial file: ") + error.what();
        }
    };
    int running = int(writers.size());
    std::vector<int> statuses;
    while (running > 0 && failure.empty()) {
        check(DataPaths::readBounded(file, 1 << 20));
        for (pid_t& pid : writers) {
            int status = 0;
            if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
                statuses.push_back(status);
                pid = 0;
                --running;
            }
        }
    }
    for (pid_t pid : writers) {
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
            statuses.push_back(status);
    }
    EXPECT_EQ(failure, "");
    for (int status : statuses)
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";

    const auto last = DataPaths::readBounded(file, 1 << 20);
    EXPECT_TRUE(last == storeContent(1, kRounds - 1) || last == storeContent(2, kRounds - 1));
    EXPECT_EQ(snapshot(dir.path()).size(), 1u) << "temporary files were left behind";
    EXPECT_EQ(modeOf(file), 0600u);
}

struct OccupiedCase {
    const char* name;
    std::function<void(const TempDir&, const fs::path&)> occupy;
};

class ExclusiveWrite : public ::testing::TestWithParam<OccupiedCase> {};

TEST_P(ExclusiveWrite, RefusesAnyExistingEntryAndTouchesNothing) {
    TempDir dir;
    const fs::path file = dir.path() / "note.md";
    GetParam().occupy(dir, file);
    const auto before = snapshot(dir.path());

    EXPECT_FALSE(DataPaths::writeExclusively("new", file));
    EXPECT_EQ(snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Occupied, ExclusiveWrite,
    ::testing::Values(
        OccupiedCase{"File", [](const TempDir& dir, const fs::path&) { dir.write("note.md", "old"); }},
        OccupiedCase{"EmptyFile", [](const TempDir& dir, const fs::path&) { dir.write("note.md", ""); }},
        OccupiedCase{"DanglingLink",
                     [](const TempDir& dir, const fs::path& file) {
                         fs::create_symlink(dir.path() / "elsewhere.md", file);
                     }},
        OccupiedCase{"Folder", [](const TempDir&, const fs::path& file) { fs::create_directory(file); }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ExclusiveWriteFree, PutsThePrivateFileInPlace) {
    TempDir dir;
    const fs::path file = dir.path() / "note.md";
    EXPECT_TRUE(DataPaths::writeExclusively("content", file));
    EXPECT_EQ(readFile(file), "content");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(snapshot(dir.path()).size(), 1u);
}

TEST(ExclusiveWriteFree, AFailedWriteTakesItsClaimBack) {
    TempDir dir;
    const fs::path file = dir.path() / "note.md";
    const ChildOutcome outcome =
        runInChild(limitFileSize, [&] { (void)DataPaths::writeExclusively(std::string(4096, 'n'), file); });
    ASSERT_EQ(outcome.exitCode, 0) << "the write did not fail with a FileError";
    EXPECT_NE(outcome.message.find(file.string()), std::string::npos) << outcome.message;
    EXPECT_TRUE(snapshot(dir.path()).empty());
}

struct KeptModeCase {
    const char* name;
    std::optional<mode_t> existing; // none: no file yet
    mode_t umaskValue;
    mode_t expected;
};

class KeepingModeWrite : public ::testing::TestWithParam<KeptModeCase> {};

TEST_P(KeepingModeWrite, KeepsAnExistingFilesBitsAndGivesANewOneTheDefault) {
    const auto& row = GetParam();
    TempDir dir;
    const fs::path file = dir.path() / "settings.toml";
    if (row.existing) {
        dir.write("settings.toml", "old");
        fs::permissions(file, fs::perms(*row.existing));
    }
    const mode_t previous = ::umask(row.umaskValue);
    DataPaths::writeKeepingMode("new", file);
    ::umask(previous);

    EXPECT_EQ(readFile(file), "new");
    EXPECT_EQ(modeOf(file), row.expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "a temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, KeepingModeWrite,
    ::testing::Values(KeptModeCase{"NewFileUmask022", std::nullopt, 022, 0644},
                      KeptModeCase{"NewFileUmask077", std::nullopt, 077, 0600},
                      KeptModeCase{"ReadOnlyStaysReadOnly", 0444, 077, 0444},
                      KeptModeCase{"GroupWritableKept", 0664, 022, 0664},
                      KeptModeCase{"SetIdBitsDropped", 04755, 022, 0755}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(KeepingModeWriteLinks, ReplacesALinkAtTheTargetWithoutWritingThroughIt) {
    TempDir dir;
    const fs::path elsewhere = dir.write("elsewhere/credentials", "secret");
    const fs::path repo = dir.path() / "repo";
    fs::create_directories(repo);
    fs::create_symlink(elsewhere, repo / ".mcp.json");
    // A planted entry under the old fixed temporary name must not redirect the write either.
    fs::create_symlink(elsewhere, repo / ".mcp.json.tmp");

    DataPaths::writeKeepingMode("{}", repo / ".mcp.json");

    EXPECT_EQ(readFile(elsewhere), "secret");
    EXPECT_FALSE(fs::is_symlink(repo / ".mcp.json"));
    EXPECT_EQ(readFile(repo / ".mcp.json"), "{}");
}

// Saves handed to the background writer land in order, the newest bytes of a file win, and
// nothing handed in is lost when the writer goes.
TEST(OrderedFileWriterTest, WritesTheNewestBytesOfEachFileAndDrainsOnDestruction) {
    TempDir dir;
    const fs::path first = dir.path() / "first.json";
    const fs::path second = dir.path() / "second.json";
    {
        OrderedFileWriter writer;
        for (int round = 0; round < 200; ++round) {
            writer.write(first, storeContent(1, round));
            writer.write(second, storeContent(2, round));
        }
        writer.waitUntilWritten();
        EXPECT_EQ(readFile(first), storeContent(1, 199));
        EXPECT_EQ(readFile(second), storeContent(2, 199));
        EXPECT_EQ(modeOf(first), 0600u);
        writer.write(first, "last");
    }
    EXPECT_EQ(readFile(first), "last");
}

TEST(OrderedFileWriterTest, AFailedWriteIsSilentAndLaterWritesGoOn) {
    TempDir dir;
    OrderedFileWriter writer;
    writer.write(dir.path() / "missing-folder" / "file.json", "lost");
    writer.write(dir.path() / "file.json", "kept");
    writer.waitUntilWritten();
    EXPECT_EQ(readFile(dir.path() / "file.json"), "kept");
}
