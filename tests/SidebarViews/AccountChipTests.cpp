// The account chip and its menu against the in-process identity provider, with real clicks.
#include "SidebarViews/AccountMenuRow.h"
#include "SidebarViews/SidebarAccountBadgedAvatar.h"
#include "SidebarViews/SidebarAccountChip.h"
#include "SidebarViews/SidebarAccountMenu.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include "AccountViews/KelvraAccountAvatar.h"
#include "AppModel/AppModel.h"
#include "Account/FakeIdentityProvider.h"
#include "Settings/SettingsStore.h"
#include "support/LoopbackHttpServer.h"
#include "support/ManualScheduler.h"
#include "support/QtWait.h"

namespace kelvra {
namespace {

using test::waitUntil;
using Trailing = AccountMenuRow::Trailing;

class AccountChip : public testing::Test {
public:
    AccountChip() {
        provider->state = test::annaWithTwoOrganizations();
        model = std::make_unique<AppModel>(AppSettings{}, std::make_unique<SettingsStore>(), scheduler);
        auto controller = std::make_unique<test::ProviderAccountController>(provider);
        account = controller.get();
        model->setAccount(std::move(controller));
        account->activate();
        window.resize(260, 120);
        chip = new SidebarAccountChip(*model, *account, &window);
        chip->setGeometry(10, 10, 240, int(SidebarAccountChip::chipHeight));
        window.show();
    }

    SidebarAccountMenu& openMenu() {
        QTest::mouseClick(chip, Qt::LeftButton);
        EXPECT_TRUE(chip->isMenuOpen());
        return *chip->menu();
    }
    void click(const QString& title) {
        AccountMenuRow* row = chip->menu()->row(title);
        ASSERT_NE(row, nullptr) << title.toStdString();
        QTest::mouseClick(row, Qt::LeftButton);
    }
    Trailing trailingOf(const QString& title) { return chip->menu()->row(title)->trailing(); }
    std::vector<QString> titles() {
        std::vector<QString> out;
        for (AccountMenuRow* row : chip->menu()->rows())
            out.push_back(row->title());
        return out;
    }

    std::shared_ptr<test::ManualScheduler> scheduler = std::make_shared<test::ManualScheduler>();
    std::shared_ptr<test::FakeIdentityProvider> provider = std::make_shared<test::FakeIdentityProvider>();
    std::unique_ptr<AppModel> model;
    test::ProviderAccountController* account = nullptr;
    QWidget window;
    SidebarAccountChip* chip = nullptr;
};

struct VisibilityRow {
    std::string name;
    AccountPhase phase;
    bool withUser;
    bool shown;
};

class ChipVisibility : public testing::TestWithParam<VisibilityRow> {};

TEST_P(ChipVisibility, OnlySignedInWithAUser) {
    KelvraAccountSnapshot snapshot = test::annaWithTwoOrganizations();
    if (!GetParam().withUser)
        snapshot.user.reset();
    EXPECT_EQ(SidebarAccountChip::isShown(GetParam().phase, snapshot), GetParam().shown);
}

using K = AccountPhase::Kind;
INSTANTIATE_TEST_SUITE_P(
    SidebarAccountChip, ChipVisibility,
    testing::Values(VisibilityRow{"SignedIn", AccountPhase::of(K::signedIn), true, true},
                    VisibilityRow{"SignedInWithoutAUser", AccountPhase::of(K::signedIn), false, false},
                    VisibilityRow{"SignedOut", AccountPhase::of(K::signedOut), true, false},
                    VisibilityRow{"Dormant", AccountPhase::of(K::dormant), true, false},
                    VisibilityRow{"Disabled", AccountPhase::of(K::disabled), true, false},
                    VisibilityRow{"NeedsAttention", AccountPhase::needsAttention("Verify your email."), true, false}),
    [](const auto& row) { return row.param.name; });

TEST(SidebarAccountChipLook, OpenStateWinsOverHover) {
    EXPECT_EQ(SidebarAccountChip::backgroundOpacity(false, false), 0);
    EXPECT_EQ(SidebarAccountChip::backgroundOpacity(true, false), 0.06);
    EXPECT_EQ(SidebarAccountChip::backgroundOpacity(true, true), 0.09);
    EXPECT_EQ(SidebarAccountChip::borderOpacity(false), 0);
    EXPECT_EQ(SidebarAccountChip::borderOpacity(true), 0.10);
    EXPECT_EQ(SidebarAccountChip::chevronOpacity(false, false), 0.42);
    EXPECT_EQ(SidebarAccountChip::chevronOpacity(true, false), 0.70);
    EXPECT_EQ(SidebarAccountChip::chevronOpacity(true, true), 0.70);
    EXPECT_EQ(AccountMenuRow::fillOpacity(true, true), 0.08);
    EXPECT_EQ(AccountMenuRow::fillOpacity(false, true), 0.04);
    EXPECT_EQ(AccountMenuRow::fillOpacity(false, false), 0);
}

TEST(SidebarAccountChipLook, BadgeOfTheTwentySixPointAvatar) {
    const KelvraAccountSnapshot snapshot = test::annaWithTwoOrganizations();
    SidebarAccountBadgedAvatar personal(*snapshot.user, std::nullopt, 26, Theme::named("Dark"));
    EXPECT_FALSE(personal.hasBadge());
    EXPECT_EQ(personal.layoutWidth(), 26);
    SidebarAccountBadgedAvatar badged(*snapshot.user, snapshot.memberships[0].organization, 26, Theme::named("Dark"));
    ASSERT_TRUE(badged.badgeRect());
    EXPECT_DOUBLE_EQ(badged.badgeRect()->width(), 13);
    EXPECT_NEAR(badged.layoutWidth(), 31.2, 1e-9);
    // Bottom-trailing, pushed out by (6.76, 5.72).
    EXPECT_NEAR(badged.ringRect()->right(), 26 + 6.76, 1e-9);
    EXPECT_NEAR(badged.ringRect()->bottom(), 26 + 5.72, 1e-9);
    EXPECT_EQ(badged.userAvatar().initials(), "AB");
}

TEST_F(AccountChip, ShowsTheUserAndTheActiveOrganization) {
    EXPECT_EQ(chip->accessibleName(), "Kelvra account: Anna Berg, Personal");
    EXPECT_FALSE(chip->badgedAvatar()->hasBadge());
    provider->state.activeOrganizationID = "org_missing";
    account->activate();
    EXPECT_EQ(chip->accessibleName(), "Kelvra account: Anna Berg, Personal");
    EXPECT_FALSE(chip->badgedAvatar()->hasBadge());
    provider->state.activeOrganizationID = "org_b";
    account->activate();
    EXPECT_EQ(chip->accessibleName(), "Kelvra account: Anna Berg, Borealis Labs");
    EXPECT_TRUE(chip->badgedAvatar()->hasBadge());
}

TEST_F(AccountChip, MenuListsPersonalAndOrganizationRowsWithTheSelection) {
    openMenu();
    EXPECT_EQ(titles(), (std::vector<QString>{"Personal account", "Acme Robotics", "Borealis Labs", "New organization…",
                                              "Account settings", "Settings", "Sign out"}));
    EXPECT_EQ(chip->menu()->row("Personal account")->caption(), "Only you");
    EXPECT_EQ(chip->menu()->row("Acme Robotics")->caption(), "Admin");
    EXPECT_TRUE(chip->menu()->row("Personal account")->isSelected());
    EXPECT_EQ(trailingOf("Personal account"), Trailing::checkmark);
    EXPECT_EQ(trailingOf("Acme Robotics"), Trailing::none);
}

TEST_F(AccountChip, ClickingTheActiveRowDoesNothing) {
    openMenu();
    click("Personal account");
    EXPECT_TRUE(provider->switches.empty());
    EXPECT_TRUE(chip->isMenuOpen());
    EXPECT_FALSE(chip->menu()->switcher().switchingTo());
}

TEST_F(AccountChip, ASwitchInFlightSpinsAndIgnoresEveryRowThenClosesAndShowsTheOrganization) {
    provider->holdSwitches = true;
    openMenu();
    click("Acme Robotics");
    EXPECT_EQ(trailingOf("Acme Robotics"), Trailing::spinner);
    EXPECT_EQ(trailingOf("Personal account"), Trailing::checkmark);
    click("Borealis Labs");
    click("Personal account");
    click("Acme Robotics");
    EXPECT_EQ(provider->switches, (std::vector<std::optional<QString>>{"org_a"}));

    provider->release();
    ASSERT_TRUE(waitUntil([&] { return !chip->isMenuOpen(); }));
    EXPECT_EQ(chip->accessibleName(), "Kelvra account: Anna Berg, Acme Robotics");
    EXPECT_TRUE(chip->badgedAvatar()->hasBadge());
}

TEST_F(AccountChip, AFailedSwitchShowsTheMessageKeepsTheMenuAndAcceptsAnotherAttempt) {
    provider->failWith = KelvraAccountError::withMessage(
        "You no longer belong to this organization. Ask its admin to invite you again, then try once more.");
    openMenu();
    click("Borealis Labs");
    ASSERT_TRUE(waitUntil([&] { return chip->menu()->shownError().has_value(); }));
    EXPECT_EQ(chip->menu()->shownError(), provider->failWith->text);
    EXPECT_TRUE(chip->isMenuOpen());
    EXPECT_EQ(trailingOf("Personal account"), Trailing::checkmark);
    EXPECT_EQ(trailingOf("Borealis Labs"), Trailing::none);

    provider->failWith.reset();
    provider->holdSwitches = true;
    click("Borealis Labs");
    EXPECT_FALSE(chip->menu()->shownError()) << "a new attempt clears the message";
    provider->release();
    ASSERT_TRUE(waitUntil([&] { return !chip->isMenuOpen(); }));
}

TEST_F(AccountChip, SignOutClosesTheMenuFirstThenTheChipGoes) {
    provider->holdSwitches = true;
    openMenu();
    click("Sign out");
    EXPECT_FALSE(chip->isMenuOpen());
    EXPECT_EQ(provider->signOuts, 1);
    EXPECT_EQ(account->phase(), AccountPhase::of(AccountPhase::Kind::signedIn));
    provider->release();
    ASSERT_TRUE(waitUntil([&] { return account->phase().kind == AccountPhase::Kind::signedOut; }));
    EXPECT_FALSE(chip->isEnabled());
    EXPECT_EQ(chip->badgedAvatar(), nullptr);
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_FALSE(chip->isMenuOpen());
}

TEST_F(AccountChip, OrganizationsDisabledHidesTheWholeSection) {
    provider->state.organizationsEnabled = false;
    account->activate();
    openMenu();
    EXPECT_EQ(titles(), (std::vector<QString>{"Account settings", "Settings", "Sign out"}));
}

TEST_F(AccountChip, NoMembershipsLeavesThePersonalRowAndCreation) {
    provider->state.memberships.clear();
    provider->state.canCreateOrganization = false;
    account->activate();
    openMenu();
    EXPECT_EQ(titles(), (std::vector<QString>{"Personal account", "Account settings", "Settings", "Sign out"}));
    EXPECT_EQ(trailingOf("Personal account"), Trailing::checkmark);
}

TEST_F(AccountChip, SettingsRowsCloseTheMenuAndOpenTheirPage) {
    model->setLastSettingsCategory(SettingsCategory::keyboard);
    openMenu();
    click("Settings");
    EXPECT_FALSE(chip->isMenuOpen());
    EXPECT_EQ(model->settingsCategory(), SettingsCategory::keyboard);
    model->setSettingsCategory(std::nullopt);
    openMenu();
    click("New organization…");
    EXPECT_FALSE(chip->isMenuOpen());
    EXPECT_EQ(model->settingsCategory(), SettingsCategory::account);
    model->setSettingsCategory(SettingsCategory::panes);
    openMenu();
    click("Account settings");
    EXPECT_EQ(model->settingsCategory(), SettingsCategory::account);
}

TEST_F(AccountChip, ClickingTheChipAgainClosesTheMenu) {
    openMenu();
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_FALSE(chip->isMenuOpen());
}

TEST(SidebarAccountMenuHeader, AnAddressThatIsTheDisplayNameShowsOnce) {
    const KelvraUser named{"u", "anna@example.com", "Anna", std::nullopt, std::nullopt};
    EXPECT_EQ(SidebarAccountMenu::emailLine(named), "anna@example.com");
    const KelvraUser unnamed{"u", "anna@example.com", std::nullopt, " ", std::nullopt};
    EXPECT_EQ(unnamed.displayName(), "anna@example.com");
    EXPECT_EQ(SidebarAccountMenu::emailLine(unnamed), std::nullopt);
    const KelvraUser noAddress{"u", std::nullopt, "Anna", std::nullopt, std::nullopt};
    EXPECT_EQ(SidebarAccountMenu::emailLine(noAddress), std::nullopt);
}

// The chip and its open menu over the window, in both themes.
TEST_F(AccountChip, PicturesOfTheChipAndTheMenu) {
    provider->state.activeOrganizationID = "org_a";
    provider->failWith = KelvraAccountError::of(KelvraAccountError::Kind::offline);
    account->activate();
    for (const char* themeName : {"Dark", "Light"}) {
        model->setTheme(Theme::named(themeName));
        SidebarAccountMenu& menu = openMenu();
        click("Borealis Labs");
        ASSERT_TRUE(waitUntil([&] { return chip->menu()->shownError().has_value(); }));
        chip->finishAnimations();
        const Theme& theme = model->theme();
        QImage chipImage(chip->size(), QImage::Format_ARGB32);
        chipImage.fill(theme.background.toQColor());
        chip->render(&chipImage, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage menuImage(menu.size(), QImage::Format_ARGB32);
        menuImage.fill(Qt::transparent);
        menu.render(&menuImage, QPoint(), QRegion(), QWidget::DrawChildren);
        QDir().mkpath(KELVRA_VIEW_PICTURES);
        chipImage.save(QString(KELVRA_VIEW_PICTURES) + "/account-chip-" + themeName + ".png");
        menuImage.save(QString(KELVRA_VIEW_PICTURES) + "/account-menu-" + themeName + ".png");
        EXPECT_EQ(menu.width(), 272);
        // The open chip's background is the ink at 9 %, not the bare background.
        EXPECT_NE(chipImage.pixelColor(chip->width() - 3, chip->height() / 2), theme.background.toQColor());
        chip->setMenuOpen(false);
    }
}

// The avatar, with pictures from a loopback server.
class AccountAvatar : public testing::Test {
public:
    static std::string png(QColor color) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes.toStdString();
    }
    test::LoopbackHttpServer server;
};

TEST_F(AccountAvatar, SizesOfInitialsAndCorners) {
    EXPECT_EQ(KelvraAccountAvatar::initialsPointSize(20), 8);
    EXPECT_NEAR(KelvraAccountAvatar::initialsPointSize(40), 15.2, 1e-9);
    EXPECT_EQ(KelvraAccountAvatar::cornerRadius(KelvraAccountAvatar::Shape::organization, 50), 13);
}

TEST_F(AccountAvatar, APictureThatDoesNotLoadKeepsTheInitials) {
    server.enqueue(test::LoopbackHttpServer::Response::text("gone", 404));
    KelvraAccountAvatar avatar(QUrl(QString::fromStdString(server.baseURL() + "/missing.png")), "AB",
                               KelvraAccountAvatar::Shape::person, 36, Theme::named("Dark"));
    bool failed = false;
    QObject::connect(&avatar, &KelvraAccountAvatar::pictureFailed, [&] { failed = true; });
    ASSERT_TRUE(waitUntil([&] { return failed; }));
    EXPECT_FALSE(avatar.hasPicture());
}

TEST_F(AccountAvatar, ALocalFileIsNeverRead) {
    KelvraAccountAvatar avatar(QUrl::fromLocalFile("/etc/hostname"), "AB", KelvraAccountAvatar::Shape::person, 36,
                               Theme::named("Dark"));
    EXPECT_FALSE(avatar.isLoading());
    EXPECT_FALSE(avatar.hasPicture());
}

TEST_F(AccountAvatar, ALoadedPictureCoversTheInitialsInsideItsShape) {
    server.enqueue({200, {{"Content-Type", "image/png"}}, png(QColor(255, 0, 0))});
    KelvraAccountAvatar avatar(QUrl(QString::fromStdString(server.baseURL() + "/anna.png")), "AB",
                               KelvraAccountAvatar::Shape::person, 36, Theme::named("Dark"));
    ASSERT_TRUE(waitUntil([&] { return avatar.hasPicture(); }));
    QImage image(36, 36, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    avatar.paint(painter, QRectF(0, 0, 36, 36));
    painter.end();
    EXPECT_EQ(image.pixelColor(18, 18), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << "clipped to the circle";
}

} // namespace
} // namespace kelvra
