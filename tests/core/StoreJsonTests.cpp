#include "core/StoreFile.h"

#include <nlohmann/json.hpp>
#include "core/StoreJson.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace kelvra;
namespace fs = std::filesystem;

TEST(StoreJson, ByteFormMatchesStoreFixture) {
    Json doc = {
        {"version", 1},
        {"url", "https://example.com/a"},
        {"when", IsoDate::format(IsoDate::fromUnixSeconds(1741064767))},
        {"nested", {{"b", true}, {"a", Json::array({1, 2.5, nullptr})}, {"empty", Json::object()}}},
        {"list", Json::array()},
        {"text", "quote \" back \\ tab \t nl \n bell \x07 é"},
    };
    const std::string expected = R"({
  "list" : [],
  "nested" : {
    "a" : [
      1,
      2.5,
      null
    ],
    "b" : true,
    "empty" : {}
  },
  "text" : "quote \" back \\ tab \t nl \n bell \u0007 é",
  "url" : "https:\/\/example.com\/a",
  "version" : 1,
  "when" : "2025-03-04T05:06:07Z"
})";
    EXPECT_EQ(encodeStoreJson(doc), expected);
    EXPECT_EQ(Json::parse(encodeStoreJson(doc)), doc);
}

TEST(IsoDate, FormatDropsSubSecondsAndParsesStrictly) {
    const Date date = IsoDate::fromUnixSeconds(1741064767) + std::chrono::milliseconds(900);
    EXPECT_EQ(IsoDate::format(date), "2025-03-04T05:06:07Z");
    EXPECT_EQ(IsoDate::parse("2025-03-04T05:06:07Z"), IsoDate::fromUnixSeconds(1741064767));
    EXPECT_EQ(IsoDate::parse("2025-03-04T07:06:07+02:00"), IsoDate::fromUnixSeconds(1741064767));
    for (const char* bad : {"2025-03-04T05:06:07.5Z", "2025-03-04 05:06:07Z", "2025-03-04T05:06:07", "2025-02-30T00:00:00Z",
                            "2025-03-04T24:00:00Z", "", "2025-3-4T05:06:07Z"})
        EXPECT_FALSE(IsoDate::parse(bad)) << bad;
}

TEST(Uuid, UpperCaseTextAndEitherCaseParse) {
    const auto uuid = Uuid::parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    ASSERT_TRUE(uuid);
    EXPECT_EQ(uuid->toString(), "6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    EXPECT_EQ(Uuid::parse(uuid->toString()), uuid);
    EXPECT_FALSE(Uuid::parse("6ba7b810-9dad-11d1-80b4-00c04fd430c"));
    EXPECT_FALSE(Uuid::parse("6ba7b810x9dad-11d1-80b4-00c04fd430c8"));
    EXPECT_NE(Uuid::random(), Uuid::random());
    EXPECT_EQ(Uuid::random().toString()[14], '4');
}

TEST(JsonRead, EnumCaseNeedsExactlyOneKnownKey) {
    EXPECT_EQ(JsonRead::enumCase(Json::parse(R"({"b":{}})"), {"a", "b"}), 1u);
    EXPECT_EQ(JsonRead::enumCase(Json::parse(R"({"a":{},"other":1})"), {"a", "b"}), 0u);
    for (const char* bad : {R"({})", R"({"a":{},"b":{}})"}) {
        try {
            JsonRead::enumCase(Json::parse(bad), {"a", "b"});
            FAIL() << bad;
        } catch (const DecodeError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
}

TEST(StoreFile, UnreadableFileIsSetAsideNotOverwritten) {
    test::TempDir dir;
    const auto file = dir.write("races.json", "{not json");
    auto decode = [](const std::string& bytes) { return JsonRead::integer(StoreFile::parse(bytes), "version"); };

    auto result = StoreFile::load<std::int64_t>(file, 1 << 20, decode, IsoDate::fromUnixSeconds(42));
    EXPECT_EQ(result.status, StoreFile::LoadStatus::setAside);
    ASSERT_TRUE(result.setAsidePath);
    EXPECT_EQ(result.setAsidePath->filename(), "races.json.unreadable-42");
    EXPECT_EQ(test::readFile(*result.setAsidePath), "{not json");
    EXPECT_FALSE(fs::exists(file));

    StoreFile::save(file, Json{{"version", 3}});
    auto reread = StoreFile::load<std::int64_t>(file, 1 << 20, decode);
    EXPECT_EQ(reread.status, StoreFile::LoadStatus::loaded);
    EXPECT_EQ(reread.value, 3);

    dir.write("big.json", std::string(2000, ' '));
    EXPECT_EQ(StoreFile::load<std::int64_t>(dir.path() / "big.json", 1000, decode).status,
              StoreFile::LoadStatus::setAside);
    EXPECT_EQ(StoreFile::load<std::int64_t>(dir.path() / "none.json", 1000, decode).status,
              StoreFile::LoadStatus::missing);
}
