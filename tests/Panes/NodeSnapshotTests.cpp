#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "Panes/NodeSnapshot.h"
#include "TreeNotation.h"

namespace kelvra {
namespace {

using test::describe;
using test::letterId;
using test::A;
using test::B;
using test::C;
using test::tree;


std::string leafJson(char letter, const std::string& kind, const std::string& extra = "") {
    return R"({"leaf": {"_0": {"id": ")" + letterId(letter).toString() + R"(", "kind": ")" + kind + "\"" +
           extra + "}}}";
}

std::string branchJson(const std::string& axis, const std::vector<std::pair<double, std::string>>& children) {
    std::string text = R"({"branch": {"axis": ")" + axis + R"(", "children": [)";
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i > 0)
            text += ", ";
        text +=
            R"({"flex": )" + std::to_string(children[i].first) + R"(, "node": )" + children[i].second + "}";
    }
    return text + "]}}";
}

std::optional<PaneNode> restoreText(const std::string& text) {
    PaneTreeRestorer restorer;
    return restorer.restore(NodeSnapshot::fromJson(Json::parse(text)));
}

TEST(NodeSnapshot, RoundTripKeepsPanesWeightsAndAxes) {
    const PaneNode original = tree("h(A 2.5, v(B 1, C 3) 1)")
                                  .updatingLeaf(B,
                                                [](PaneLeaf& leaf) {
                                                    leaf.kind = PaneKind::fileViewer;
                                                    leaf.customTitle = "notes / ideas";
                                                })
                                  .updatingLeaf(A, [](PaneLeaf& leaf) { leaf.kind = PaneKind::claudeChat; });
    const std::string bytes = encodeStoreJson(NodeSnapshot::of(original).toJson());

    PaneTreeRestorer restorer;
    const std::optional<PaneNode> restored = restorer.restore(NodeSnapshot::fromJson(Json::parse(bytes)));
    ASSERT_TRUE(restored);
    EXPECT_EQ(describe(*restored), describe(original));
    EXPECT_EQ(restored->leaves(), original.leaves());
    EXPECT_NE(restored->id(), original.id()); // branch ids are not stored
}

TEST(NodeSnapshot, WritesTheStoredForm) {
    const PaneNode node = tree("v(A 1, B 2)").updatingLeaf(B, [](PaneLeaf& leaf) {
        leaf.kind = PaneKind::browser;
        leaf.customTitle = "Docs";
    });
    const Json expected = Json::parse(R"({"branch": {"axis": "vertical", "children": [
        {"flex": 1.0, "node": {"leaf": {"_0": {"id": "00000000-0000-4000-8000-000000000041", "kind": "terminal"}}}},
        {"flex": 2.0, "node": {"leaf": {"_0": {"id": "00000000-0000-4000-8000-000000000042", "kind": "browser",
                                               "customTitle": "Docs"}}}}]}})");
    EXPECT_EQ(NodeSnapshot::of(node).toJson(), expected);
}

TEST(NodeSnapshot, PaneRecordCarriesTheLayoutFilesOwnFields) {
    const PaneNode node = tree("A");
    const NodeSnapshot snapshot = NodeSnapshot::of(node, [](const PaneLeaf& leaf) {
        PaneSnapshot pane = PaneSnapshot::of(leaf);
        pane.kind = paneKindLayoutName(leaf.kind, true);
        pane.fields["workingDirectory"] = "/srv/app";
        return pane;
    });
    const Json written = snapshot.toJson();
    EXPECT_EQ(written["leaf"]["_0"]["kind"], "plainTerminal");
    EXPECT_EQ(written["leaf"]["_0"]["workingDirectory"], "/srv/app");

    std::vector<std::string> seenDirectories;
    PaneTreeRestorer restorer;
    const auto restored = restorer.restore(
        NodeSnapshot::fromJson(written), [&](const PaneLeaf& leaf, const PaneSnapshot& record) {
            EXPECT_EQ(leaf.kind, PaneKind::terminal);
            EXPECT_EQ(record.kind, nativeTerminalLayoutName);
            seenDirectories.push_back(record.fields.value("workingDirectory", ""));
        });
    ASSERT_TRUE(restored);
    EXPECT_EQ(seenDirectories, std::vector<std::string>{"/srv/app"});
}

struct KindNameCase {
    std::string name;
    std::string stored;
    std::optional<PaneKind> kind;
};

class PaneKindReading : public testing::TestWithParam<KindNameCase> {};

TEST_P(PaneKindReading, MapsStoredName) {
    EXPECT_EQ(paneKindFromLayoutName(GetParam().stored), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Rows, PaneKindReading,
                         testing::Values(KindNameCase{"Terminal", "terminal", PaneKind::terminal},
                                         KindNameCase{"PlainTerminal", "plainTerminal", PaneKind::terminal},
                                         KindNameCase{"Browser", "browser", PaneKind::browser},
                                         KindNameCase{"GitReview", "gitReview", PaneKind::gitReview},
                                         KindNameCase{"PullRequest", "pullRequest", PaneKind::pullRequest},
                                         KindNameCase{"FileViewer", "fileViewer", PaneKind::fileViewer},
                                         KindNameCase{"Automations", "automations", PaneKind::automations},
                                         KindNameCase{"Swarm", "swarm", PaneKind::swarm},
                                         KindNameCase{"Race", "race", PaneKind::race},
                                         KindNameCase{"ClaudeChat", "claudeChat", PaneKind::claudeChat},
                                         KindNameCase{"TaskBoardIsDropped", "taskBoard", std::nullopt},
                                         KindNameCase{"UnknownIsTerminal", "spreadsheet", PaneKind::terminal},
                                         KindNameCase{"CaseMattersBrowser", "Browser", PaneKind::terminal},
                                         KindNameCase{"EmptyIsTerminal", "", PaneKind::terminal}),
                         [](const testing::TestParamInfo<KindNameCase>& row) { return row.param.name; });

TEST(PaneKindWriting, EveryKindReadsBackAsItself) {
    for (PaneKind kind : allPaneKinds)
        EXPECT_EQ(paneKindFromLayoutName(paneKindLayoutName(kind)), kind);
    EXPECT_EQ(paneKindLayoutName(PaneKind::terminal, true), "plainTerminal");
    EXPECT_EQ(paneKindLayoutName(PaneKind::browser, true), "browser");
}

struct RestoreCase {
    std::string name;
    std::string json;
    std::string tree; // describe() of the restored tree, or "nothing"
};

class LayoutRestore : public testing::TestWithParam<RestoreCase> {};

TEST_P(LayoutRestore, FollowsReadingRules) {
    EXPECT_EQ(describe(restoreText(GetParam().json)), GetParam().tree);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LayoutRestore,
    testing::Values(
        RestoreCase{
            "TaskBoardLeavesOtherPaneAlone",
            branchJson("horizontal", {{1, leafJson('A', "taskBoard")}, {1, leafJson('B', "terminal")}}), "B"},
        RestoreCase{
            "OnlyTaskBoardsGiveNothing",
            branchJson("vertical", {{1, leafJson('A', "taskBoard")}, {1, leafJson('B', "taskBoard")}}),
            "nothing"},
        RestoreCase{"EmptyBranchGivesNothing", branchJson("vertical", {}), "nothing"},
        RestoreCase{"EmptyInnerBranchIsDropped",
                    branchJson("vertical", {{1, leafJson('A', "terminal")},
                                            {2, branchJson("horizontal", {})},
                                            {3, leafJson('B', "terminal")}}),
                    "v(A 1, B 3)"},
        RestoreCase{"OneChildBranchGivesWayWithItsPlaceWeight",
                    branchJson("vertical", {{2, leafJson('A', "terminal")},
                                            {3, branchJson("horizontal", {{5, leafJson('B', "browser")}})}}),
                    "v(A 2, B 3)"},
        RestoreCase{
            "CollapseThenNormalize",
            branchJson("horizontal",
                       {{1, leafJson('A', "terminal")},
                        {1, branchJson("vertical",
                                       {{4, branchJson("horizontal", {{1, leafJson('B', "swarm")},
                                                                      {2, leafJson('C', "race")}})}})}}),
            "h(A 1, B 1, C 1)"},
        RestoreCase{"VerticalAxis",
                    branchJson("vertical", {{1, leafJson('A', "terminal")}, {1, leafJson('B', "terminal")}}),
                    "v(A 1, B 1)"},
        RestoreCase{"CapitalisedAxisReadsHorizontal",
                    branchJson("Vertical", {{1, leafJson('A', "terminal")}, {1, leafJson('B', "terminal")}}),
                    "h(A 1, B 1)"},
        RestoreCase{"EmptyAxisReadsHorizontal",
                    branchJson("", {{1, leafJson('A', "terminal")}, {2, leafJson('B', "terminal")}}),
                    "h(A 1, B 2)"},
        RestoreCase{"NonPositiveWeightsReadAsOne",
                    branchJson("horizontal", {{0, leafJson('A', "terminal")},
                                              {-3, leafJson('B', "terminal")},
                                              {2.5, leafJson('C', "terminal")}}),
                    "h(A 1, B 1, C 2.5)"},
        RestoreCase{"LowerCaseIdIsRead",
                    R"({"leaf": {"_0": {"id": "00000000-0000-4000-8000-00000000004a", "kind": "race"}}})",
                    "J"}),
    [](const testing::TestParamInfo<RestoreCase>& row) { return row.param.name; });

TEST(LayoutRestore, NonFiniteWeightsReadAsOneAndAreNeverWritten) {
    NodeSnapshot::Branch branch{"horizontal", {}};
    branch.children.push_back({std::numeric_limits<double>::infinity(), NodeSnapshot::of(tree("A"))});
    branch.children.push_back({std::nan(""), NodeSnapshot::of(tree("B"))});
    branch.children.push_back({2, NodeSnapshot::of(tree("C"))});
    const NodeSnapshot snapshot(std::move(branch));

    PaneTreeRestorer restorer;
    EXPECT_EQ(describe(restorer.restore(snapshot)), "h(A 1, B 1, C 2)");
    // JSON has no infinity or NaN; writing them would leave a file that can never be read again.
    const Json written = Json::parse(encodeStoreJson(snapshot.toJson()));
    EXPECT_EQ(describe(PaneTreeRestorer().restore(NodeSnapshot::fromJson(written))), "h(A 1, B 1, C 2)");
}

TEST(LayoutRestore, RepeatedPaneIdKeepsFirstPaneOnly) {
    const std::string text =
        branchJson("horizontal", {{1, leafJson('A', "terminal")},
                                  {1, leafJson('B', "terminal")},
                                  {1, leafJson('A', "browser", R"(, "customTitle": "copy")")}});
    std::vector<PaneLeaf> told;
    PaneTreeRestorer restorer;
    const auto restored =
        restorer.restore(NodeSnapshot::fromJson(Json::parse(text)),
                         [&](const PaneLeaf& leaf, const PaneSnapshot&) { told.push_back(leaf); });
    ASSERT_TRUE(restored);
    EXPECT_EQ(describe(*restored), "h(A 1, B 1, * 1)");
    const std::vector<PaneLeaf> leaves = restored->leaves();
    EXPECT_EQ(leaves[0].kind, PaneKind::terminal);
    EXPECT_EQ(leaves[2].kind, PaneKind::browser);
    EXPECT_EQ(leaves[2].customTitle, "copy");
    EXPECT_EQ(told, leaves); // the caller makes sessions under the ids the tree really has

    // One restorer spans the whole file: a later tree cannot take an id an earlier one holds.
    const auto second = restorer.restore(NodeSnapshot::fromJson(Json::parse(leafJson('B', "terminal"))));
    ASSERT_TRUE(second);
    EXPECT_NE(second->id(), B);
}

TEST(LayoutRestore, DroppedPanesAreNotAnnounced) {
    const std::string text =
        branchJson("horizontal", {{1, leafJson('A', "taskBoard")}, {1, leafJson('B', "terminal")}});
    std::vector<Uuid> told;
    PaneTreeRestorer().restore(NodeSnapshot::fromJson(Json::parse(text)),
                               [&](const PaneLeaf& leaf, const PaneSnapshot&) { told.push_back(leaf.id); });
    EXPECT_EQ(told, std::vector<Uuid>{B});
}

TEST(LayoutRestore, NullTitleAndUnknownKeysAreIgnored) {
    const auto restored = restoreText(
        R"({"leaf": {"_0": {"id": "00000000-0000-4000-8000-000000000041", "kind": "terminal", "customTitle": null, "zoom": 3}}})");
    ASSERT_TRUE(restored);
    EXPECT_FALSE(restored->asLeaf()->customTitle);
}

struct RefusalCase {
    std::string name;
    std::string json;
    std::string message;
};

class LayoutRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(LayoutRefusal, FailsWholeDecode) {
    try {
        NodeSnapshot::fromJson(Json::parse(GetParam().json));
        FAIL() << "decoded";
    } catch (const DecodeError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

const std::string aId = R"("00000000-0000-4000-8000-000000000041")";

INSTANTIATE_TEST_SUITE_P(
    Rows, LayoutRefusal,
    testing::Values(
        RefusalCase{"BothKeys",
                    R"({"leaf": {"_0": {"id": )" + aId +
                        R"(, "kind": "terminal"}}, "branch": {"axis": "vertical", "children": []}})",
                    "Invalid number of keys found, expected one."},
        RefusalCase{"NeitherKey", R"({"pane": {}})", "Invalid number of keys found, expected one."},
        RefusalCase{"LeafWithoutWrapper", R"({"leaf": {"id": )" + aId + R"(, "kind": "terminal"}})",
                    "No value associated with key \"_0\"."},
        RefusalCase{"MissingKind", R"({"leaf": {"_0": {"id": )" + aId + "}}}",
                    "No value associated with key \"kind\"."},
        RefusalCase{"MissingId", R"({"leaf": {"_0": {"kind": "terminal"}}})",
                    "No value associated with key \"id\"."},
        RefusalCase{"IdNotUuid", R"({"leaf": {"_0": {"id": "pane-1", "kind": "terminal"}}})",
                    "Expected a UUID for key \"id\"."},
        RefusalCase{"KindNotString", R"({"leaf": {"_0": {"id": )" + aId + R"(, "kind": 3}}})",
                    "Expected a string for key \"kind\"."},
        RefusalCase{"MissingAxis", R"({"branch": {"children": []}})",
                    "No value associated with key \"axis\"."},
        RefusalCase{"MissingChildren", R"({"branch": {"axis": "vertical"}})",
                    "No value associated with key \"children\"."},
        RefusalCase{"ChildrenNotArray", R"({"branch": {"axis": "vertical", "children": {}}})",
                    "Expected an array for key \"children\"."},
        RefusalCase{"MissingFlex",
                    R"({"branch": {"axis": "vertical", "children": [{"node": {"leaf": {"_0": {"id": )" + aId +
                        R"(, "kind": "terminal"}}}}]}})",
                    "No value associated with key \"flex\"."},
        RefusalCase{"FlexNotNumber",
                    R"({"branch": {"axis": "vertical", "children": [{"flex": "1", "node": {}}]}})",
                    "Expected a number for key \"flex\"."},
        RefusalCase{"MissingNode", R"({"branch": {"axis": "vertical", "children": [{"flex": 1}]}})",
                    "No value associated with key \"node\"."},
        RefusalCase{
            "BadNodeDeepInside",
            R"({"branch": {"axis": "vertical", "children": [{"flex": 1, "node": {"leaf": {"_0": {"id": )" +
                aId + R"(, "kind": "terminal"}}, "branch": {}}}]}})",
            "Invalid number of keys found, expected one."}),
    [](const testing::TestParamInfo<RefusalCase>& row) { return row.param.name; });

} // namespace
} // namespace kelvra
