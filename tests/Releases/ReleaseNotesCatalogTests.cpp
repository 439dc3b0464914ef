#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "Bundle/ApplicationBundle.h"
#include "Releases/ReleaseNotesCatalog.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

// A note object with the required keys; `internal` adds "internalOnly" when given.
nlohmann::json catalogNote(const std::string& version, const std::string& title,
                           std::optional<bool> internal = std::nullopt) {
    nlohmann::json note = {{"version", version},
                           {"date", "2026-03-14"},
                           {"title", title},
                           {"summary", "What changed."},
                           {"highlights", {{{"icon", "star"}, {"title", "New"}, {"body", "Something new."}}}}};
    if (internal)
        note["internalOnly"] = *internal;
    return note;
}

QByteArray catalogFile(const std::vector<nlohmann::json>& notes) {
    return QByteArray::fromStdString(nlohmann::json{{"releases", notes}}.dump());
}

std::vector<std::string> catalogTitles(const std::vector<ReleaseNote>& notes) {
    std::vector<std::string> titles;
    for (const ReleaseNote& note : notes)
        titles.push_back(note.title.toStdString());
    return titles;
}

struct CatalogOrderRow {
    std::string name;
    std::vector<std::pair<std::string, std::string>> fileOrder; // version, title
    std::vector<std::string> titlesNewestFirst;
};

class ReleaseNotesOrderTest : public testing::TestWithParam<CatalogOrderRow> {};

TEST_P(ReleaseNotesOrderTest, ListsNewestFirst) {
    std::vector<nlohmann::json> notes;
    for (const auto& [version, title] : GetParam().fileOrder)
        notes.push_back(catalogNote(version, title));
    EXPECT_EQ(catalogTitles(ReleaseNotesCatalog::parse(catalogFile(notes))), GetParam().titlesNewestFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReleaseNotesOrderTest,
    testing::Values(CatalogOrderRow{"NumericNotTextual", {{"1.2", "a"}, {"1.10", "b"}, {"1.9", "c"}}, {"b", "c", "a"}},
                    CatalogOrderRow{"EqualVersionsKeepFileOrder",
                                    {{"1.4", "first"}, {"2.0", "newest"}, {"v1.4.0", "second"}},
                                    {"newest", "first", "second"}},
                    CatalogOrderRow{"UnreadableVersionsLastInFileOrder",
                                    {{"nightly", "n"}, {"1.0", "one"}, {"x.1", "x"}, {"2.0", "two"}},
                                    {"two", "one", "n", "x"}}),
    [](const auto& row) { return row.param.name; });

TEST(ReleaseNotesNoteTest, FindsTheFirstNoteOfAnEqualVersion) {
    const auto notes = ReleaseNotesCatalog::parse(catalogFile({catalogNote("1.4.0", "first"), catalogNote("v1.4", "second"),
                                                               catalogNote("nightly", "nightly")}));
    const struct {
        QString version;
        std::optional<std::string> title;
    } lookups[] = {{"1.4", "first"}, {"v1.4.0.0", "first"}, {"1.5", std::nullopt}, {"nightly", std::nullopt}, {"", std::nullopt}};
    for (const auto& lookup : lookups) {
        const auto note = ReleaseNotesCatalog::note(lookup.version, notes);
        EXPECT_EQ(note ? std::optional(note->title.toStdString()) : std::nullopt, lookup.title)
            << lookup.version.toStdString();
    }
}

TEST(ReleaseNotesVisibleTest, InternalOnlyNotesNeedInternalFeatures) {
    const auto notes = ReleaseNotesCatalog::parse(catalogFile(
        {catalogNote("3", "internal", true), catalogNote("2", "public", false), catalogNote("1", "unmarked")}));
    EXPECT_EQ(catalogTitles(ReleaseNotesCatalog::visible(notes, false)), (std::vector<std::string>{"public", "unmarked"}));
    EXPECT_EQ(catalogTitles(ReleaseNotesCatalog::visible(notes, true)),
              (std::vector<std::string>{"internal", "public", "unmarked"}));
}

TEST(ReleaseNotesParseTest, DecodesEveryField) {
    nlohmann::json note = catalogNote("1.0", "title", true);
    note["unknown"] = {1, 2};
    const auto notes = ReleaseNotesCatalog::parse(catalogFile({note}));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], (ReleaseNote{"1.0", "2026-03-14", "title", "What changed.",
                                     {ReleaseHighlight{"star", "New", "Something new."}}, true}));
}

struct BrokenCatalogRow {
    std::string name;
    std::string bytes;
};

class ReleaseNotesBrokenTest : public testing::TestWithParam<BrokenCatalogRow> {};

TEST_P(ReleaseNotesBrokenTest, ABrokenFileGivesNoNotes) {
    test::TempDir bundle("kelvra-notes");
    bundle.write("ReleaseNotes.json", GetParam().bytes);
    EXPECT_THROW(ReleaseNotesCatalog::parse(QByteArray::fromStdString(GetParam().bytes)), nlohmann::json::exception);
    EXPECT_TRUE(ReleaseNotesCatalog::load(QString::fromStdString(bundle.path().string()), true).empty());
}

nlohmann::json withoutKey(nlohmann::json note, const std::string& key) {
    note.erase(key);
    return note;
}

std::string brokenCatalog(const nlohmann::json& note) {
    return nlohmann::json{{"releases", {catalogNote("1.0", "good"), note}}}.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReleaseNotesBrokenTest,
    testing::Values(BrokenCatalogRow{"NotJson", "{\"releases\": ["},
                    BrokenCatalogRow{"NoReleasesKey", "{\"notes\": []}"},
                    BrokenCatalogRow{"TopLevelArray", "[]"},
                    BrokenCatalogRow{"NoteWithoutTitle", brokenCatalog(withoutKey(catalogNote("2.0", "t"), "title"))},
                    BrokenCatalogRow{"NoteWithoutHighlights",
                                     brokenCatalog(withoutKey(catalogNote("2.0", "t"), "highlights"))},
                    BrokenCatalogRow{"HighlightWithoutBody", brokenCatalog([] {
                                         nlohmann::json note = catalogNote("2.0", "t");
                                         note["highlights"][0].erase("body");
                                         return note;
                                     }())},
                    BrokenCatalogRow{"VersionAsNumber", brokenCatalog([] {
                                         nlohmann::json note = catalogNote("2.0", "t");
                                         note["version"] = 2;
                                         return note;
                                     }())},
                    BrokenCatalogRow{"InternalOnlyAsText", brokenCatalog([] {
                                         nlohmann::json note = catalogNote("2.0", "t");
                                         note["internalOnly"] = "yes";
                                         return note;
                                     }())}),
    [](const auto& row) { return row.param.name; });

TEST(ReleaseNotesLoadTest, ReadsTheBundlesFileAndNothingWithoutIt) {
    test::TempDir bundle("kelvra-notes");
    const QString folder = QString::fromStdString(bundle.path().string());
    EXPECT_TRUE(ReleaseNotesCatalog::load(std::nullopt, true).empty());
    EXPECT_TRUE(ReleaseNotesCatalog::load(folder, true).empty());
    bundle.write("ReleaseNotes.json",
                 catalogFile({catalogNote("1.0", "old"), catalogNote("1.1", "hidden", true)}).toStdString());
    EXPECT_EQ(catalogTitles(ReleaseNotesCatalog::load(folder, false)), std::vector<std::string>{"old"});
}

TEST(ReleaseNotesLoadTest, TheShippedFileCarriesTheNoteOfThisVersion) {
    const auto notes = ReleaseNotesCatalog::load(QStringLiteral(KELVRA_SHIPPED_NOTES_DIR), false);
    EXPECT_TRUE(ReleaseNotesCatalog::note(QStringLiteral(KELVRA_PROJECT_VERSION), notes));
}

struct NoteDateRow {
    std::string name;
    QString date;
    std::optional<QDate> day;
    QString englishDate;
};

class ReleaseNoteDateTest : public testing::TestWithParam<NoteDateRow> {};

TEST_P(ReleaseNoteDateTest, ReadsTheDayOrShowsTheRawText) {
    ReleaseNote note;
    note.date = GetParam().date;
    EXPECT_EQ(note.day(), GetParam().day);
    EXPECT_EQ(note.displayDate("en_US"), GetParam().englishDate);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ReleaseNoteDateTest,
    testing::Values(NoteDateRow{"Padded", "2026-03-14", QDate(2026, 3, 14), "March 14, 2026"},
                    NoteDateRow{"Unpadded", "2026-3-7", QDate(2026, 3, 7), "March 7, 2026"},
                    NoteDateRow{"EmptyPiecesDropped", "2026--3-7-", QDate(2026, 3, 7), "March 7, 2026"},
                    NoteDateRow{"TwoParts", "2026-03", std::nullopt, "2026-03"},
                    NoteDateRow{"FourNumericParts", "2026-03-07-01", std::nullopt, "2026-03-07-01"},
                    NoteDateRow{"OnlyTwoNumericParts", "2026-03-xx", std::nullopt, "2026-03-xx"},
                    NoteDateRow{"NoSuchDay", "2026-02-30", std::nullopt, "2026-02-30"}),
    [](const auto& row) { return row.param.name; });

TEST(ReleaseNoteLocaleTest, TheLongStyleFollowsTheLocale) {
    ReleaseNote note;
    note.date = QStringLiteral("2026-03-14");
    EXPECT_EQ(note.displayDate("de_DE"), QStringLiteral("14. M\u00E4rz 2026"));
}

struct RunningVersionRow {
    std::string name;
    std::string executable;
    std::optional<std::string> plist; // Contents/Info.plist beside the bundle root
    std::optional<QString> version;
};

std::string plistWithVersion(const std::string& value) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleVersion</key><string>7</string><key>CFBundleShortVersionString</key>" +
           value + "</dict></plist>\n";
}

class RunningVersionTest : public testing::TestWithParam<RunningVersionRow> {};

TEST_P(RunningVersionTest, ComesFromAnInstalledBuildsRecordOnly) {
    const RunningVersionRow& row = GetParam();
    test::TempDir tree("kelvra-running");
    const auto executable = tree.write(row.executable, "");
    const ApplicationBundle application(QString::fromStdString(executable.string()));
    if (row.plist)
        tree.write(std::filesystem::path(application.infoPlistPath().toStdString()).lexically_relative(tree.path()),
                   *row.plist);
    EXPECT_EQ(ReleaseNotesCatalog::runningVersion(application), row.version);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, RunningVersionTest,
    testing::Values(
        RunningVersionRow{"Installed", "KelvraIDE.app/bin/KelvraIDE", plistWithVersion("<string>1.4.2</string>"),
                          QStringLiteral("1.4.2")},
        RunningVersionRow{"NotAnAppFolder", "KelvraIDE/bin/KelvraIDE", plistWithVersion("<string>1.4.2</string>"),
                          std::nullopt},
        RunningVersionRow{"BuildTree", "build/app/KelvraIDE", plistWithVersion("<string>1.4.2</string>"), std::nullopt},
        RunningVersionRow{"EmptyVersion", "KelvraIDE.app/bin/KelvraIDE", plistWithVersion("<string></string>"),
                          std::nullopt},
        RunningVersionRow{"VersionNotText", "KelvraIDE.app/bin/KelvraIDE", plistWithVersion("<integer>2</integer>"),
                          std::nullopt},
        RunningVersionRow{"NoRecord", "KelvraIDE.app/bin/KelvraIDE", std::nullopt, std::nullopt}),
    [](const auto& row) { return row.param.name; });

} // namespace
} // namespace kelvra
