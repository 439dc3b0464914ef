#include "memory-kit/MemoryNoteStore.h"
#include "support/FileMode.h"

#include "core/FileError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvra;
using namespace kelvra::memory;
using kelvra::test::readFile;
using kelvra::test::TempDir;
namespace fs = std::filesystem;

namespace {

const Date kDay1 = *IsoDate::parse("2025-03-04T10:00:00Z");
const Date kDay2 = *IsoDate::parse("2025-03-05T11:00:00Z");

using kelvra::test::modeOf;

MemoryNote note(const std::string& name, const std::string& description = "", const std::string& body = "",
                MemoryNote::NoteType type = MemoryNote::NoteType::note) {
    MemoryNote n;
    n.name = name;
    n.description = description;
    n.body = body;
    n.type = type;
    n.created = kDay1;
    n.source = "agent";
    return n;
}

class MemoryNoteStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    MemoryNoteStore store{dir.path() / "repo/.kelvra/memory"};
    fs::path file(const std::string& name) const { return store.root() / name; }
};

TEST_F(MemoryNoteStoreTest, MissingFolderIsAnEmptyStore) {
    EXPECT_TRUE(store.list().empty());
    EXPECT_EQ(store.indexText(), "No memories yet.");
    EXPECT_TRUE(store.search("anything", 8).empty());
    EXPECT_FALSE(store.read("anything"));
    EXPECT_FALSE(fs::exists(store.root()));
}

TEST_F(MemoryNoteStoreTest, FirstCreateMakesPrivateFoldersAndFiles) {
    fs::create_directories(dir.path() / "repo");
    store.create(note("a", "first"));
    EXPECT_EQ(modeOf(dir.path() / "repo/.kelvra"), 0700u);
    EXPECT_EQ(modeOf(store.root()), 0700u);
    EXPECT_EQ(modeOf(file("a.md")), 0600u);
    EXPECT_EQ(modeOf(file("INDEX.md")), 0600u);
    EXPECT_EQ(readFile(file("a.md")), note("a", "first").fileText());
}

TEST_F(MemoryNoteStoreTest, ListsOnlyNoteFilesInFileNameOrder) {
    store.ensureRoot();
    dir.write("repo/.kelvra/memory/a.md", "body a");
    dir.write("repo/.kelvra/memory/a-b.md", "body a-b");
    dir.write("repo/.kelvra/memory/a0.md", "body a0");
    dir.write("repo/.kelvra/memory/.hidden.md", "hidden");
    dir.write("repo/.kelvra/memory/index.md", "lower-case index is a note");
    dir.write("repo/.kelvra/memory/INDEX.md", "# Memory index");
    dir.write("repo/.kelvra/memory/upper.MD", "ignored");
    dir.write("repo/.kelvra/memory/notes.txt", "ignored");
    dir.write("repo/.kelvra/memory/blank.md", "  \n");
    dir.write("repo/.kelvra/memory/binary.md", std::string("\xff\xfe", 2));
    fs::create_directories(store.root() / "folder.md");
    std::vector<std::string> names;
    for (const auto& n : store.list())
        names.push_back(n.name);
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a-b", "a", "a0", "index"}));
}

TEST_F(MemoryNoteStoreTest, IndexLinksEveryNoteByFileNameAndFallsBackToTheKind) {
    store.create(note("login-retry-loop", "Retry loop after token refresh."));
    store.create(note("db-choice", "", "", MemoryNote::NoteType::decision));
    EXPECT_EQ(readFile(file("INDEX.md")), "# Memory index\n"
                                          "- [db-choice](db-choice.md) \u2014 decision\n"
                                          "- [login-retry-loop](login-retry-loop.md) \u2014 Retry loop after token "
                                          "refresh.");
}

TEST_F(MemoryNoteStoreTest, IndexLinkUsesTheFileNameWhenTheHeaderNamesAnother) {
    store.ensureRoot();
    dir.write("repo/.kelvra/memory/by-hand.md", "---\nname: Something Else\n---\nbody");
    store.create(note("other"));
    const std::string index = readFile(file("INDEX.md"));
    EXPECT_NE(index.find("(by-hand.md)"), std::string::npos) << index;
}

TEST_F(MemoryNoteStoreTest, CreateRefusesATakenNameAndLeavesTheFile) {
    store.create(note("taken", "old"));
    try {
        store.create(note("taken", "new"));
        FAIL() << "expected alreadyExists";
    } catch (const MemoryStoreError& error) {
        EXPECT_EQ(error.kind(), MemoryStoreError::Kind::alreadyExists);
        EXPECT_STREQ(error.what(), "A memory named \"taken\" already exists.");
        ASSERT_TRUE(error.existing());
        EXPECT_EQ(error.existing()->description, "old");
    }
    EXPECT_EQ(store.read("taken")->description, "old");
}

TEST_F(MemoryNoteStoreTest, CreateNeverReplacesABlankOrUnreadableFile) {
    store.ensureRoot();
    for (const std::string& content : {std::string("   \n"), std::string("\xff\xfe", 2)}) {
        dir.write("repo/.kelvra/memory/hand.md", content);
        try {
            store.create(note("hand", "new"));
            FAIL() << "expected fileExists";
        } catch (const MemoryStoreError& error) {
            EXPECT_EQ(error.kind(), MemoryStoreError::Kind::fileExists);
        }
        EXPECT_EQ(readFile(file("hand.md")), content);
    }
    // No claim or temporary file is left behind.
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(store.root()))
        entries.push_back(entry.path().filename().string());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{".memory.lock", "hand.md"}));
}

TEST_F(MemoryNoteStoreTest, InvalidNamesAreRefusedWithoutTouchingTheDisk) {
    try {
        store.create(note("../escape"));
        FAIL();
    } catch (const MemoryStoreError& error) {
        EXPECT_EQ(error.kind(), MemoryStoreError::Kind::invalidName);
        EXPECT_STREQ(error.what(),
                     "Invalid memory name \"../escape\" \u2014 use kebab-case (a-z, 0-9, dashes), max 64 chars.");
    }
    EXPECT_FALSE(fs::exists(store.root()));
    EXPECT_FALSE(store.noteURL("Fix"));
}

TEST_F(MemoryNoteStoreTest, ReplaceKeepsCreationAndStampsTheUpdate) {
    MemoryNote fresh = note("r", "v1");
    store.replace(fresh, kDay2);
    EXPECT_EQ(store.read("r"), fresh) << "a new name is written unchanged";

    MemoryNote second = note("r", "v2", "new body");
    second.created = kDay2;
    store.replace(second, kDay2);
    const auto read = store.read("r");
    EXPECT_EQ(read->created, kDay1);
    EXPECT_EQ(read->updated, kDay2);
    EXPECT_EQ(read->description, "v2");
    EXPECT_EQ(read->body, "new body");
}

TEST_F(MemoryNoteStoreTest, AppendAddsDatedSections) {
    store.create(note("empty", "desc"));
    store.append("empty", "  first  \n", std::nullopt, kDay1);
    const MemoryNote written = store.append("empty", "second", std::string(" \n "), kDay1);
    EXPECT_EQ(written.body, "## Update 2025-03-04\n\nfirst\n\n## Update 2025-03-04\n\nsecond");
    EXPECT_EQ(written.description, "desc");
    EXPECT_EQ(written.updated, kDay1);
    EXPECT_EQ(store.read("empty"), written);

    store.create(note("full", "old", "Body"));
    const MemoryNote refreshed = store.append("full", "more", std::string("  new summary \n"), kDay2);
    EXPECT_EQ(refreshed.body, "Body\n\n## Update 2025-03-05\n\nmore");
    EXPECT_EQ(refreshed.description, "new summary");
    EXPECT_EQ(refreshed.created, kDay1);
}

TEST_F(MemoryNoteStoreTest, AppendRefusalsComeInOrder) {
    const auto kindOf = [&](std::string_view name, std::string_view body) {
        try {
            store.append(name, body, std::nullopt, kDay1);
        } catch (const MemoryStoreError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "append did not refuse";
        return MemoryStoreError::Kind::fileExists;
    };
    EXPECT_EQ(kindOf("missing", " \n "), MemoryStoreError::Kind::notFound);
    store.create(note("there"));
    EXPECT_EQ(kindOf("there", " \n "), MemoryStoreError::Kind::emptyBody);
    EXPECT_EQ(store.read("there"), note("there"));
}

TEST_F(MemoryNoteStoreTest, WriteIntoAnUncreatableFolderThrowsTheFileError) {
    dir.write("blocker", "a file where the folder should be");
    MemoryNoteStore blocked(dir.path() / "blocker/memory");
    EXPECT_THROW(blocked.create(note("x")), FileError);
}

// Agents run one memory tool each; appends from several processes must all land.
TEST_F(MemoryNoteStoreTest, ConcurrentAppendsFromSeveralProcessesLoseNothing) {
    store.create(note("shared"));
    constexpr int kProcesses = 4;
    constexpr int kAppends = 15;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0; i < kAppends; ++i)
                MemoryNoteStore(store.root()).append("shared", "p" + std::to_string(p) + "-" + std::to_string(i),
                                                     std::nullopt, kDay1);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string body = store.read("shared")->body + "\n";
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < kAppends; ++i)
            EXPECT_NE(body.find("\n\np" + std::to_string(p) + "-" + std::to_string(i) + "\n"), std::string::npos)
                << "lost p" << p << "-" << i;
}

struct RankCase {
    const char* name;
    std::string query;
    std::vector<std::pair<std::string, int>> expected; // note name, score
};

class RankTable : public ::testing::TestWithParam<RankCase> {};

TEST_P(RankTable, ScoresAndOrdersHits) {
    const std::vector<MemoryNote> notes = {
        note("db-choice", "", "nothing here"),
        note("auth-flow", "", "uses the db pool"),
        note("zeta", "About DB tuning", "x"),
        note("alpha", "", "Db mentioned"),
    };
    std::vector<std::pair<std::string, int>> got;
    for (const auto& hit : MemoryNoteStore::rank(notes, GetParam().query, 8))
        got.emplace_back(hit.note.name, hit.score);
    EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    MemoryNoteStore, RankTable,
    ::testing::Values(
        RankCase{"DuplicateTermCountsTwice", "db db",
                 {{"db-choice", 8}, {"zeta", 6}, {"alpha", 2}, {"auth-flow", 2}}},
        RankCase{"NameAndBodyTerms", "auth pool", {{"auth-flow", 5}}},
        RankCase{"SingleCharactersAndPunctuationFindNothing", "a b ! ?", {}},
        RankCase{"EmptyQuery", "", {}},
        RankCase{"TermInsideAWord", "HOIC", {{"db-choice", 4}}}),
    [](const auto& row) { return row.param.name; });

TEST(MemoryNoteStoreRank, MatchLineComesFromTheFirstBodyTermAndKeepsItsCapitals) {
    MemoryNote n = note("n", "", "intro\n\t  The Cache is cold  \nPool line\nsecond cache");
    const auto hits = MemoryNoteStore::rank({n}, "pool cache", 8);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].matchLine, "Pool line");
    EXPECT_EQ(MemoryNoteStore::rank({n}, "cache", 8)[0].matchLine, "The Cache is cold");
    EXPECT_FALSE(MemoryNoteStore::rank({note("cache")}, "cache", 8)[0].matchLine);
}

TEST(MemoryNoteStoreRank, LimitCutsTheFront) {
    const std::vector<MemoryNote> notes = {note("aa-1"), note("aa-2"), note("aa-3")};
    EXPECT_TRUE(MemoryNoteStore::rank(notes, "aa", 0).empty());
    const auto two = MemoryNoteStore::rank(notes, "aa", 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].note.name, "aa-2");
}

TEST(MemoryNoteStoreRank, UnicodeTermsAreLowerCasedAndSplitAtNonLetters) {
    const auto hits = MemoryNoteStore::rank({note("x", "Über café-Größe")}, "ÜBER,GRÖSSE größe", 8);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].score, 6) << "über and größe match; grösse does not";
}

} // namespace
