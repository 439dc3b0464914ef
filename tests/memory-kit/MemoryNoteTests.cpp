#include "memory-kit/MemoryNote.h"

#include <gtest/gtest.h>

using namespace kelvra;
using namespace kelvra::memory;

namespace {

const Date kNow = *IsoDate::parse("2030-01-01T00:00:00Z");
const Date kCreated = *IsoDate::parse("2025-03-04T17:05:09Z");

MemoryNote sampleNote() {
    MemoryNote note;
    note.name = "login-retry-loop";
    note.description = "Retry loop: after token refresh";
    note.type = MemoryNote::NoteType::gotcha;
    note.created = kCreated;
    note.updated = *IsoDate::parse("2025-03-05T08:00:00Z");
    note.source = "agent";
    note.body = "First line\n\n---\nlast line";
    return note;
}

TEST(MemoryNote, WritesTheExactFileText) {
    EXPECT_EQ(sampleNote().fileText(), "---\n"
                                       "name: login-retry-loop\n"
                                       "description: Retry loop: after token refresh\n"
                                       "type: gotcha\n"
                                       "created: 2025-03-04T17:05:09Z\n"
                                       "updated: 2025-03-05T08:00:00Z\n"
                                       "source: agent\n"
                                       "---\n"
                                       "\n"
                                       "First line\n\n---\nlast line");
}

TEST(MemoryNote, RoundTripsAndFlattensDescriptionLineFeeds) {
    const MemoryNote note = sampleNote();
    EXPECT_EQ(MemoryNote::parse(note.fileText(), "other", kNow), note);

    MemoryNote plain = sampleNote();
    plain.updated.reset();
    plain.body.clear();
    plain.description = "two\nlines";
    EXPECT_TRUE(plain.fileText().ends_with("source: agent\n---\n\n"));
    const auto read = MemoryNote::parse(plain.fileText(), "other", kNow);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->description, "two lines");
    EXPECT_FALSE(read->updated);
    EXPECT_EQ(read->body, "");
}

struct ParseCase {
    const char* name;
    std::string text;
    std::string expectedName;
    std::string expectedDescription;
    MemoryNote::NoteType expectedType;
    Date expectedCreated;
    std::optional<Date> expectedUpdated;
    std::string expectedSource;
    std::string expectedBody;
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, ReadsTolerantly) {
    const auto& c = GetParam();
    const auto note = MemoryNote::parse(c.text, "fallback", kNow);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->name, c.expectedName);
    EXPECT_EQ(note->description, c.expectedDescription);
    EXPECT_EQ(note->type, c.expectedType);
    EXPECT_EQ(note->created, c.expectedCreated);
    EXPECT_EQ(note->updated, c.expectedUpdated);
    EXPECT_EQ(note->source, c.expectedSource);
    EXPECT_EQ(note->body, c.expectedBody);
}

using T = MemoryNote::NoteType;

INSTANTIATE_TEST_SUITE_P(
    MemoryNote, ParseTable,
    ::testing::Values(
        ParseCase{"NoHeader", "\n  Just some text\n", "fallback", "", T::note, kNow, std::nullopt, "kelvra",
                  "Just some text"},
        ParseCase{"UnclosedHeaderStaysBody", "---\nname: x\nbody", "fallback", "", T::note, kNow, std::nullopt,
                  "kelvra", "---\nname: x\nbody"},
        ParseCase{"OnlyDashes", "---", "fallback", "", T::note, kNow, std::nullopt, "kelvra", "---"},
        ParseCase{"KindInOtherCaseIsNote", "---\ntype: Decision\n---\nb", "fallback", "", T::note, kNow,
                  std::nullopt, "kelvra", "b"},
        ParseCase{"KindMatchesExactly", "---\ntype: fix\n---\nb", "fallback", "", T::fix, kNow, std::nullopt,
                  "kelvra", "b"},
        ParseCase{"FractionalSecondsRefused",
                  "---\ncreated: 2025-03-04T17:05:09.250Z\nupdated: 2025-03-04T17:05:09.5Z\n---\nb", "fallback", "",
                  T::note, kNow, std::nullopt, "kelvra", "b"},
        ParseCase{"ValueKeepsLaterColons", "---\ndescription:  a: b: c \n---\nb", "fallback", "a: b: c", T::note,
                  kNow, std::nullopt, "kelvra", "b"},
        ParseCase{"FourDashesOpenAndIndentedCloses", "----\nname: n\n  ---\t\nbody", "n", "", T::note, kNow,
                  std::nullopt, "kelvra", "body"},
        ParseCase{"EmptyNameIsKept", "---\nname:\n---\nb", "", "", T::note, kNow, std::nullopt, "kelvra", "b"},
        ParseCase{"LaterKeyWinsOtherCaseKeyIgnored", "---\nsource: a\nsource: b\nName: X\nno colon\n---\nb",
                  "fallback", "", T::note, kNow, std::nullopt, "b", "b"},
        ParseCase{"BodyDashLineStaysInBody", "---\ncreated: 2025-03-04T17:05:09Z\n---\n\nx\n---\ny\n", "fallback",
                  "", T::note, kCreated, std::nullopt, "kelvra", "x\n---\ny"}),
    [](const auto& row) { return row.param.name; });

TEST(MemoryNote, BlankTextIsNoNote) {
    EXPECT_FALSE(MemoryNote::parse(" \n\t\r\n", "x", kNow));
    EXPECT_FALSE(MemoryNote::parse("", "x", kNow));
}

} // namespace
