#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "RowName.h"
#include "Workspaces/WorkspaceGroup.h"

namespace kelvra {
namespace {

constexpr const char* groupIDText = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

WorkspaceGroup automaticGroup() {
    return {*Uuid::parse(groupIDText), "api", 4, true, "/Users/dev/api/"};
}

TEST(WorkspaceGroupRecord, RoundTripsThroughTheStoreForm) {
    for (const WorkspaceGroup& group :
         {automaticGroup(), WorkspaceGroup{Uuid::random(), "Group 1", std::nullopt, false, std::nullopt}}) {
        const std::string text = encodeStoreJson(group.toJson());
        EXPECT_EQ(WorkspaceGroup::fromJson(Json::parse(text)), group) << text;
    }
}

TEST(WorkspaceGroupRecord, WritesTheIdUpperCaseAndEveryPresentField) {
    EXPECT_EQ(encodeStoreJson(automaticGroup().toJson()),
              "{\n"
              "  \"autoProjectPath\" : \"\\/Users\\/dev\\/api\\/\",\n"
              "  \"colorIndex\" : 4,\n"
              "  \"id\" : \"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\n"
              "  \"isCollapsed\" : true,\n"
              "  \"name\" : \"api\"\n"
              "}");
}

TEST(WorkspaceGroupRecord, LeavesAbsentColourAndPathOutRatherThanNull) {
    WorkspaceGroup group = automaticGroup();
    group.colorIndex.reset();
    group.autoProjectPath.reset();
    const Json json = group.toJson();
    EXPECT_FALSE(json.contains("colorIndex"));
    EXPECT_FALSE(json.contains("autoProjectPath"));
    EXPECT_EQ(json.size(), 3u);
}

TEST(WorkspaceGroupRecord, ReadsNullAsAbsentAndIgnoresOtherKeys) {
    const Json json = Json::parse(R"({"id": "6f9619ff-8b86-d011-b42d-00c04fc964ff", "name": "web",
        "colorIndex": null, "isCollapsed": false, "autoProjectPath": null, "members": [1, 2]})");
    const WorkspaceGroup expected{*Uuid::parse(groupIDText), "web", std::nullopt, false, std::nullopt};
    EXPECT_EQ(WorkspaceGroup::fromJson(json), expected);
}

struct BadRecordRow {
    std::string name;
    std::string key;
    Json value; // null here removes the key
    std::string message;
};

class BadRecord : public testing::TestWithParam<BadRecordRow> {};

TEST_P(BadRecord, FailsToTheCaller) {
    const BadRecordRow& row = GetParam();
    Json json = automaticGroup().toJson();
    if (row.value.is_null())
        json.erase(row.key);
    else
        json[row.key] = row.value;
    try {
        WorkspaceGroup::fromJson(json);
        FAIL() << "read " << json.dump();
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.what(), row.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BadRecord,
    testing::Values(
        BadRecordRow{"MissingIsCollapsedHasNoDefault", "isCollapsed", nullptr,
                     "No value associated with key \"isCollapsed\"."},
        BadRecordRow{"MissingId", "id", nullptr, "No value associated with key \"id\"."},
        BadRecordRow{"MissingName", "name", nullptr, "No value associated with key \"name\"."},
        BadRecordRow{"IdNotAUuid", "id", "6F9619FF-8B86-D011-B42D", "Expected a UUID for key \"id\"."},
        BadRecordRow{"IsCollapsedAsText", "isCollapsed", "false",
                     "Expected a boolean for key \"isCollapsed\"."},
        BadRecordRow{"NameAsNumber", "name", 5, "Expected a string for key \"name\"."},
        BadRecordRow{"ColourAsText", "colorIndex", "4", "Expected an integer for key \"colorIndex\"."},
        BadRecordRow{"ColourAsFraction", "colorIndex", 4.5, "Expected an integer for key \"colorIndex\"."},
        BadRecordRow{"PathAsNumber", "autoProjectPath", 7, "Expected a string for key \"autoProjectPath\"."}),
    test::rowName<BadRecordRow>);

} // namespace
} // namespace kelvra
