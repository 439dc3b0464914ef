#include <gtest/gtest.h>

#include "RowName.h"
#include "Workspaces/WorkspaceDragPayload.h"

namespace kelvra {
namespace {

using Item = WorkspaceSidebarDrag::Item;

constexpr const char* upperID = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
constexpr const char* lowerID = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

Uuid sampleID() {
    return *Uuid::parse(upperID);
}

TEST(WorkspaceDragPayload, WritesTheIdUpperCaseAfterItsPrefix) {
    EXPECT_EQ(WorkspaceDragPayload::encode(Item::workspace(sampleID())),
              std::string("kelvra-workspace:") + upperID);
    EXPECT_EQ(WorkspaceDragPayload::encode(Item::group(sampleID())),
              std::string("kelvra-workspace-group:") + upperID);
}

struct DecodeRow {
    std::string name;
    std::string text;
    std::optional<Item> expected;
};

class DecodePayload : public testing::TestWithParam<DecodeRow> {};

TEST_P(DecodePayload, GivesTheItemOrNothing) {
    EXPECT_EQ(WorkspaceDragPayload::decodeItem(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DecodePayload,
    testing::Values(
        DecodeRow{"Workspace", std::string("kelvra-workspace:") + upperID, Item::workspace(sampleID())},
        DecodeRow{"WorkspaceLowerCase", std::string("kelvra-workspace:") + lowerID,
                  Item::workspace(sampleID())},
        DecodeRow{"GroupNeverAWorkspace", std::string("kelvra-workspace-group:") + upperID,
                  Item::group(sampleID())},
        DecodeRow{"GroupLowerCase", std::string("kelvra-workspace-group:") + lowerID,
                  Item::group(sampleID())},
        DecodeRow{"MalformedWorkspaceId", "kelvra-workspace:0F1E2D3C-4B5A-6978-8796", std::nullopt},
        DecodeRow{"MalformedGroupId", "kelvra-workspace-group:not-an-id", std::nullopt},
        DecodeRow{"PrefixAlone", "kelvra-workspace:", std::nullopt},
        DecodeRow{"TrailingText", std::string("kelvra-workspace:") + upperID + "\n", std::nullopt},
        DecodeRow{"OtherPrefix", std::string("kelvra-pane:") + upperID, std::nullopt},
        DecodeRow{"BareId", upperID, std::nullopt},
        DecodeRow{"PrefixInOtherCase", std::string("Kelvra-Workspace:") + upperID, std::nullopt},
        DecodeRow{"Empty", "", std::nullopt}),
    test::rowName<DecodeRow>);

} // namespace
} // namespace kelvra
