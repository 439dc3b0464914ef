// Opening the settings: which page, and what closes first.
#include "LockAndAccountFixture.h"

namespace kelvra {
namespace {

using Kind = AccountPhase::Kind;
using C = SettingsCategory;

struct OpenRow {
    std::string name;
    Kind account;
    std::optional<C> shown;
    C last;
    std::optional<C> requested;
    C opened;
};

class OpenSettings : public test::LockAndAccountTest, public testing::WithParamInterface<OpenRow> {};

TEST_P(OpenSettings, ChoosesThePageAndRemembersIt) {
    const OpenRow& row = GetParam();
    install(AccountPhase::of(row.account), test::LockState::unlocked);
    model->setSettingsCategory(row.shown);
    model->setLastSettingsCategory(row.last);
    model->setCommandPaletteOpen(true);
    model->openSettings(row.requested);
    EXPECT_EQ(model->settingsCategory(), row.opened);
    EXPECT_EQ(model->lastSettingsCategory(), row.opened);
    EXPECT_FALSE(model->isCommandPaletteOpen());
}

INSTANTIATE_TEST_SUITE_P(
    AppModel, OpenSettings,
    testing::Values(OpenRow{"RequestedPage", Kind::signedIn, std::nullopt, C::keyboard, C::usage, C::usage},
                    OpenRow{"NoneKeepsThePageShown", Kind::signedIn, C::panes, C::keyboard, std::nullopt, C::panes},
                    OpenRow{"NoneElseTheLastShown", Kind::signedIn, std::nullopt, C::keyboard, std::nullopt,
                            C::keyboard},
                    OpenRow{"AccountPageWhileSignedIn", Kind::signedIn, std::nullopt, C::keyboard, C::account,
                            C::account},
                    OpenRow{"AccountPageWhileSignedOut", Kind::signedOut, std::nullopt, C::keyboard, C::account,
                            C::account},
                    OpenRow{"AccountPageWithoutACloudFallsBack", Kind::disabled, std::nullopt, C::keyboard,
                            C::account, C::appearance}),
    [](const auto& row) { return row.param.name; });

} // namespace
} // namespace kelvra
