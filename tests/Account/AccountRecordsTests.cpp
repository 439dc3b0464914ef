// The shared rules of the account records: display name, initials, active membership, messages.
#include "Account/KelvraAccountError.h"
#include "Account/KelvraAccountSnapshot.h"
#include "Account/KelvraInitials.h"

#include <gtest/gtest.h>

#include "FakeIdentityProvider.h"

namespace kelvra {
namespace {

using Text = std::optional<QString>;

struct NameRow {
    std::string name;
    Text first;
    Text last;
    Text email;
    QString shown;
};

class DisplayName : public testing::TestWithParam<NameRow> {};

TEST_P(DisplayName, PrefersTrimmedNamesThenTheAddressAsStored) {
    const NameRow& row = GetParam();
    const KelvraUser user{"u", row.email, row.first, row.last, std::nullopt};
    EXPECT_EQ(user.displayName(), row.shown);
}

INSTANTIATE_TEST_SUITE_P(
    KelvraUser, DisplayName,
    testing::Values(NameRow{"FirstNameTrimmed", " Anna\n", std::nullopt, "a@x.io", "Anna"},
                    NameRow{"BothNamesJoinedByOneSpace", "Anna", "Berg", std::nullopt, "Anna Berg"},
                    NameRow{"BlankNamesGiveTheAddressUnchanged", " \t", "\n", " a@x.io ", " a@x.io "},
                    NameRow{"EmptyAddressStillWins", std::nullopt, std::nullopt, "", ""},
                    NameRow{"NothingAtAll", std::nullopt, " ", std::nullopt, "Kelvra account"}),
    [](const auto& row) { return row.param.name; });

struct InitialsRow {
    std::string name;
    std::vector<Text> parts;
    Text fallback;
    QString initials;
};

class Initials : public testing::TestWithParam<InitialsRow> {};

TEST_P(Initials, FirstLettersOfTheFirstTwoWords) {
    EXPECT_EQ(KelvraInitials::make(GetParam().parts, GetParam().fallback), GetParam().initials);
}

INSTANTIATE_TEST_SUITE_P(
    KelvraInitials, Initials,
    testing::Values(InitialsRow{"FirstAndLast", {"Anna", "Berg"}, std::nullopt, "AB"},
                    InitialsRow{"HyphenSplitsTheFirstName", {"Anna-Lena", "Berg"}, std::nullopt, "AL"},
                    InitialsRow{"UnderscoresAroundAWord", {"_ann_", std::nullopt}, std::nullopt, "A"},
                    InitialsRow{"TabIsNoSeparator", {"\tann bo"}, std::nullopt, "\tB"},
                    InitialsRow{"BlankNamesUseTheFallback", {" ", std::nullopt}, "zoe@x.io", "Z"},
                    InitialsRow{"EmptyFallback", {std::nullopt, std::nullopt}, "", "?"},
                    InitialsRow{"NoFallback", {}, std::nullopt, "?"},
                    InitialsRow{"AccentedLetter", {QString::fromUtf8("\xC3\xA9lodie")}, std::nullopt,
                                QString::fromUtf8("\xC3\x89")},
                    InitialsRow{"DecomposedAccentIsOneCharacter", {QString::fromUtf8("e\xCC\x81mile")}, std::nullopt,
                                QString::fromUtf8("E\xCC\x81")},
                    InitialsRow{"SharpSBecomesTwoLetters", {QString::fromUtf8("\xC3\x9F" "ebastian")}, std::nullopt,
                                "SS"},
                    InitialsRow{"OrganisationNameAlone", {"Acme Robotics Inc"}, std::nullopt, "AR"}),
    [](const auto& row) { return row.param.name; });

TEST(KelvraAccountSnapshot, ActiveMembershipIsTheFirstWithTheActiveId) {
    KelvraAccountSnapshot snapshot = test::annaWithTwoOrganizations();
    EXPECT_FALSE(snapshot.activeMembership()) << "personal account";
    snapshot.activeOrganizationID = "org_missing";
    EXPECT_FALSE(snapshot.activeMembership());
    snapshot.memberships.push_back(snapshot.memberships[1]);
    snapshot.memberships.back().roleName = "Second";
    snapshot.activeOrganizationID = "org_b";
    ASSERT_TRUE(snapshot.activeMembership());
    EXPECT_EQ(snapshot.activeMembership()->roleName, "Member");
}

TEST(KelvraAccountSnapshot, MembershipOrderMatters) {
    const KelvraAccountSnapshot a = test::annaWithTwoOrganizations();
    KelvraAccountSnapshot b = a;
    std::swap(b.memberships[0], b.memberships[1]);
    EXPECT_NE(a, b);
}

TEST(KelvraAccountError, CancelledHasNoMessageAndAnEmptyTextIsAMessage) {
    using Kind = KelvraAccountError::Kind;
    EXPECT_FALSE(KelvraAccountError::of(Kind::cancelled).userMessage());
    EXPECT_EQ(KelvraAccountError::withMessage("").userMessage(), QString());
    EXPECT_EQ(KelvraAccountError::of(Kind::rateLimited).userMessage(),
              "Too many attempts. Wait a moment, then try again.");
}

} // namespace
} // namespace kelvra
