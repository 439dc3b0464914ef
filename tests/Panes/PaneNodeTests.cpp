#include <gtest/gtest.h>

#include <functional>

#include "Panes/PaneNode.h"
#include "TreeNotation.h"

namespace kelvra {
namespace {

using test::describe;
using test::letterId;
using test::A;
using test::B;
using test::C;
using test::tree;

const Uuid Z = letterId('Z'); // never in a tree

PaneLeaf newPane() {
    return {letterId('N'), PaneKind::browser, std::nullopt};
}

struct OperationCase {
    std::string name;
    std::string before;
    std::function<std::optional<PaneNode>(const PaneNode&)> operation;
    std::string after;
};

class PaneTreeOperation : public testing::TestWithParam<OperationCase> {};

TEST_P(PaneTreeOperation, GivesExpectedTree) {
    const OperationCase& row = GetParam();
    const PaneNode input = tree(row.before);
    const std::string inputText = describe(input);
    EXPECT_EQ(describe(row.operation(input)), row.after);
    // Trees are values: the operation must not have touched its input.
    EXPECT_EQ(describe(input), inputText);
}

auto split(Uuid target, SplitDirection direction) {
    return [=](const PaneNode& node) -> std::optional<PaneNode> {
        return node.splitting(target, direction, newPane());
    };
}
auto remove(Uuid id) {
    return [=](const PaneNode& node) { return node.removing(id); };
}
auto swap(Uuid a, Uuid b) {
    return [=](const PaneNode& node) -> std::optional<PaneNode> { return node.swapping(a, b); };
}
auto move(Uuid id, Uuid onto, SplitDirection direction) {
    return [=](const PaneNode& node) -> std::optional<PaneNode> { return node.moving(id, onto, direction); };
}
auto dock(Uuid id, SplitDirection direction) {
    return
        [=](const PaneNode& node) -> std::optional<PaneNode> { return node.movingToRootEdge(id, direction); };
}
std::optional<PaneNode> normalize(const PaneNode& node) {
    return node.normalizedAxes();
}
std::optional<PaneNode> equalize(const PaneNode& node) {
    return node.equalized();
}

using D = SplitDirection;

INSTANTIATE_TEST_SUITE_P(
    Rows, PaneTreeOperation,
    testing::Values(
        OperationCase{"SplitLoneLeafRight", "A", split(A, D::right), "h(A 1, N 1)"},
        OperationCase{"SplitLoneLeafUpPutsNewFirst", "A", split(A, D::up), "v(N 1, A 1)"},
        OperationCase{"SplitIntoSameAxisRowResetsWeights", "h(A 3, B 1)", split(B, D::right),
                      "h(A 1, B 1, N 1)"},
        OperationCase{"SplitLeftInsertsBeforeTarget", "h(A 3, B 1)", split(B, D::left), "h(A 1, N 1, B 1)"},
        OperationCase{"SplitAcrossAxisNestsKeepingWeights", "h(A 3, B 1)", split(B, D::down),
                      "h(A 3, v(B 1, N 1) 1)"},
        OperationCase{"SplitInsideNestedBranch", "h(A 2, v(B 1, C 1) 1)", split(C, D::right),
                      "h(A 2, v(B 1, h(C 1, N 1) 1) 1)"},
        OperationCase{"SplitDeepTargetOfRootAxis", "v(A 1, h(B 1, C 1) 1)", split(B, D::down),
                      "v(A 1, h(v(B 1, N 1) 1, C 1) 1)"},
        OperationCase{"SplitMissingTargetAddsNothing", "h(A 2, B 1)", split(Z, D::right), "h(A 2, B 1)"},
        OperationCase{"RemoveLoneLeafGivesNothing", "A", remove(A), "nothing"},
        OperationCase{"RemoveMiddleKeepsOtherWeights", "h(A 1, B 2, C 1)", remove(B), "h(A 1, C 1)"},
        OperationCase{"RemoveFirstDoesNotRescale", "h(A 1, B 2, C 1)", remove(A), "h(B 2, C 1)"},
        OperationCase{"RemoveCollapsesTwoPaneBranchToLeaf", "h(A 1, B 3)", remove(A), "B"},
        OperationCase{"RemoveCollapseThenFlatten", "h(A 1, v(B 1, h(C 1, D 2) 1) 3)", remove(B),
                      "h(A 1, C 1, D 1)"},
        OperationCase{"RemoveAbsentChangesNothing", "h(A 2, v(B 1, C 3) 1)", remove(Z),
                      "h(A 2, v(B 1, C 3) 1)"},
        OperationCase{"SwapKeepsWeightsWithPlaces", "h(A 2, v(B 1, C 3) 1)", swap(A, C),
                      "h(C 2, v(B 1, A 3) 1)"},
        OperationCase{"SwapWithItselfChangesNothing", "h(A 2, B 1)", swap(A, A), "h(A 2, B 1)"},
        OperationCase{"SwapWithAbsentChangesNothing", "h(A 2, B 1)", swap(A, Z), "h(A 2, B 1)"},
        OperationCase{"MoveRightOfSibling", "h(A, B, C)", move(A, B, D::right), "h(B 1, A 1, C 1)"},
        OperationCase{"MoveBelowSiblingNests", "h(A, B, C)", move(A, B, D::down), "h(v(B 1, A 1) 1, C 1)"},
        OperationCase{"MoveOntoItselfChangesNothing", "h(A 2, B 1)", move(A, A, D::left), "h(A 2, B 1)"},
        OperationCase{"MoveOntoAbsentChangesNothing", "h(A 2, B 1)", move(A, Z, D::left), "h(A 2, B 1)"},
        OperationCase{"MoveOutOfNestedBranchCollapsesIt", "h(A 1, v(B 1, C 1) 2)", move(B, A, D::left),
                      "h(B 1, A 1, C 1)"},
        OperationCase{"DockAtLeftEdge", "h(A, B)", dock(B, D::left), "h(B 1, A 1)"},
        OperationCase{"DockJoiningSameAxisRoot", "v(A 1, h(B 2, C 1) 1)", dock(A, D::right),
                      "h(B 1, C 1, A 1)"},
        OperationCase{"DockAcrossAxisTakesHalf", "h(A 1, B 2, C 1)", dock(C, D::down),
                      "v(h(A 1, B 2) 1, C 1)"},
        OperationCase{"DockLonePaneChangesNothing", "A", dock(A, D::left), "A"},
        OperationCase{"DockAbsentChangesNothing", "h(A 2, B 1)", dock(Z, D::left), "h(A 2, B 1)"},
        OperationCase{"NormalizeFlattensSameAxis", "h(A 2, h(B 1, C 1) 1)", normalize, "h(A 1, B 1, C 1)"},
        OperationCase{"NormalizeFlattensDeepNesting", "v(A 1, h(B 1, h(C 1, D 3) 2) 2)", normalize,
                      "v(A 1, h(B 1, C 1, D 1) 2)"},
        OperationCase{"NormalizeWithoutNestingKeepsWeights", "h(A 2, v(B 3, C 1) 1)", normalize,
                      "h(A 2, v(B 3, C 1) 1)"},
        OperationCase{"EqualizeLeafIsIdentity", "A", equalize, "A"},
        OperationCase{"EqualizeOnlyTopLevel", "h(A 3, v(B 5, C 1) 1)", equalize, "h(A 1, v(B 5, C 1) 1)"}),
    [](const testing::TestParamInfo<OperationCase>& row) { return row.param.name; });

TEST(PaneTree, LayoutSignatureWritesAxesAndUpperCaseIds) {
    const PaneNode node = tree("h(A 2, v(B, C) 1)");
    EXPECT_EQ(node.layoutSignature(),
              "horizontal(" + A.toString() + ",vertical(" + B.toString() + "," + C.toString() + "))");
    EXPECT_EQ(A.toString(), "00000000-0000-4000-8000-000000000041");
}

TEST(PaneTree, SignatureIgnoresWeightsAndBranchIds) {
    EXPECT_EQ(tree("h(A 2, v(B 1, C 9) 1)").layoutSignature(),
              tree("h(A 1, v(B 4, C 1) 3)").layoutSignature());
    EXPECT_NE(tree("h(A, B)").layoutSignature(), tree("v(A, B)").layoutSignature());
    EXPECT_NE(tree("h(A, B)").layoutSignature(), tree("h(B, A)").layoutSignature());
}

TEST(PaneTree, QueriesFollowTreeOrder) {
    const PaneNode node = tree("v(h(C, A) 1, B 1)");
    EXPECT_EQ(node.leafIds(), (std::vector<Uuid>{C, A, B}));
    ASSERT_TRUE(node.leaf(A));
    EXPECT_EQ(node.leaf(A)->id, A);
    EXPECT_FALSE(node.leaf(Z));
}

TEST(PaneTree, SwapMovesWholeRecords) {
    PaneNode node = tree("h(A, B)")
                        .updatingLeaf(A, [](PaneLeaf& leaf) { leaf.customTitle = "logs"; })
                        .updatingLeaf(B, [](PaneLeaf& leaf) { leaf.kind = PaneKind::browser; });
    const PaneNode swapped = node.swapping(A, B);
    const std::vector<PaneLeaf> leaves = swapped.leaves();
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[0], (PaneLeaf{B, PaneKind::browser, std::nullopt}));
    EXPECT_EQ(leaves[1], (PaneLeaf{A, PaneKind::terminal, "logs"}));
    EXPECT_EQ(swapped.id(), node.id());
}

TEST(PaneTree, UpdatingLeafTouchesOnlyThatPane) {
    const PaneNode node = tree("h(A, v(B, C) 2)");
    const PaneNode renamed = node.updatingLeaf(C, [](PaneLeaf& leaf) { leaf.customTitle = "server"; });
    EXPECT_EQ(renamed.leaf(C)->customTitle, "server");
    EXPECT_FALSE(renamed.leaf(A)->customTitle);
    EXPECT_EQ(describe(renamed), describe(node));
    EXPECT_EQ(test::branchAt(renamed, {1}).id, test::branchAt(node, {1}).id);
}

TEST(PaneTree, SplittingLoneLeafMakesFreshBranch) {
    const PaneNode node = tree("A");
    const PaneNode split = node.splitting(A, SplitDirection::right, newPane());
    ASSERT_TRUE(split.isBranch());
    EXPECT_NE(split.id(), A);
    EXPECT_FALSE(split.id().isNull());
    EXPECT_EQ(split.leaf(letterId('N'))->kind, PaneKind::browser);
}

TEST(PaneTree, RemoveCollapseKeepsRootId) {
    const PaneNode node = tree("h(A 1, v(B 1, h(C 1, D 2) 1) 3)");
    EXPECT_EQ(node.removing(B)->id(), node.id());
}

TEST(PaneTree, DockingIdsFollowTheirRules) {
    const PaneNode pair = tree("h(A, B)");
    const PaneNode docked = pair.movingToRootEdge(B, SplitDirection::left);
    EXPECT_NE(docked.id(), pair.id()); // the old root collapsed to A, so a new root was made

    const PaneNode nested = tree("v(A 1, h(B 2, C 1) 1)");
    const PaneNode joined = nested.movingToRootEdge(A, SplitDirection::right);
    EXPECT_EQ(joined.id(), test::branchAt(nested, {1}).id);
}

TEST(PaneTree, MoveBesideCurrentNeighbourKeepsSignature) {
    // Drag and drop relies on this to offer a swap instead of a no-op move.
    const PaneNode node = tree("h(A, B)");
    EXPECT_EQ(node.moving(A, B, SplitDirection::left).layoutSignature(), node.layoutSignature());
    EXPECT_NE(node.moving(A, B, SplitDirection::right).layoutSignature(), node.layoutSignature());
}

TEST(PaneTree, OperationsNeverDuplicateOrLosePanes) {
    const PaneNode node = tree("h(A 1, v(B 1, h(C 1, D 2) 1) 3, E 1)");
    const std::vector<std::function<PaneNode(const PaneNode&)>> operations = {
        [](const PaneNode& n) { return n.moving(letterId('D'), A, SplitDirection::up); },
        [](const PaneNode& n) { return n.moving(A, letterId('E'), SplitDirection::down); },
        [](const PaneNode& n) { return n.movingToRootEdge(C, SplitDirection::down); },
        [](const PaneNode& n) { return n.swapping(B, letterId('E')); },
    };
    for (const auto& operation : operations) {
        std::vector<Uuid> ids = operation(node).leafIds();
        std::sort(ids.begin(), ids.end());
        std::vector<Uuid> expected = node.leafIds();
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ids, expected);
    }
}

} // namespace
} // namespace kelvra
