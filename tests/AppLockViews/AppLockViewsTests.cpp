#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include "AppLock/AppLockController.h"
#include "AppLockViews/AppLockErrorRow.h"
#include "AppLockViews/AppLockFocusGate.h"
#include "AppLockViews/AppLockOverlay.h"
#include "AppLockViews/AppLockRunningNote.h"
#include "AppLockViews/AppLockScreen.h"
#include "AppLockViews/AppLockSecureField.h"
#include "DesignSystem/SpringValue.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

namespace kelvra {
namespace {

using Phase = AppLockController::Phase;

constexpr auto kPassword = "correct horse";

// Stands for a terminal pane: takes the focus on a click and records what reaches it.
class PaneProbe final : public QWidget {
public:
    PaneProbe() {
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(200, 120);
    }
    int presses = 0;
    QString typed;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        QWidget::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override { typed += event->text(); }
};

// A window laid out as the main window is: the gated content (a pane and a text field) under the
// lock overlay. Input goes to the window the way the platform delivers it.
class LockWindowTest : public testing::Test {
protected:
    void SetUp() override { m_theme = Theme::named("Dark"); }

    void makeController(bool withPassword) {
        if (withPassword) {
            ASSERT_TRUE(AppLockStore(file(), 1000).setPassword(kPassword));
        }
        m_lock = std::make_unique<AppLockController>(AppLockStore(file(), 1000), false);
    }

    void showWindow() {
        m_window.resize(900, 700);
        auto* layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = new QWidget;
        auto* contentLayout = new QVBoxLayout(content);
        m_pane = new PaneProbe;
        m_field = new QLineEdit;
        contentLayout->addWidget(m_pane);
        contentLayout->addWidget(m_field);
        layout->addWidget(new AppLockFocusGate(*m_lock, content));
        m_overlay = new AppLockOverlay(*m_lock, m_theme, &m_window);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        ASSERT_TRUE(test::waitUntil([&] { return m_window.isActiveWindow(); }));
        settle();
    }

    // Lets queued focus requests run and ends the fades.
    void settle() {
        QCoreApplication::processEvents();
        m_overlay->finishAnimations();
        QCoreApplication::processEvents();
    }

    void type(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(m_window.windowHandle(), c.toLatin1());
    }
    void pressReturn() {
        QTest::keyClick(m_window.windowHandle(), Qt::Key_Return);
        settle();
    }
    void clickOn(QWidget* widget) {
        QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          widget->mapTo(&m_window, widget->rect().center()));
        settle();
    }
    AppLockScreen* screen() const { return m_overlay->screen(); }
    std::filesystem::path file() const { return m_dir.path() / "app_lock.json"; }

    test::TempDir m_dir;
    Theme m_theme;
    std::unique_ptr<AppLockController> m_lock;
    QWidget m_window;
    PaneProbe* m_pane = nullptr;
    QLineEdit* m_field = nullptr;
    AppLockOverlay* m_overlay = nullptr;
};

// A lock that blocks from the start shows its screen before the window has its size: the screen
// covers the window at every size after.
TEST_F(LockWindowTest, TheLockScreenCoversTheWindowAfterItIsResized) {
    makeController(true);
    showWindow();
    ASSERT_TRUE(screen());
    for (const QSize size : {QSize(1280, 800), QSize(640, 480)}) {
        m_window.resize(size);
        settle();
        EXPECT_EQ(screen()->geometry(), QRect(QPoint(0, 0), size));
    }
}

TEST_F(LockWindowTest, NothingBehindTheLockTakesInputOrKeepsTheFocus) {
    makeController(true);
    showWindow();
    ASSERT_TRUE(screen());
    ASSERT_EQ(m_lock->unlock(kPassword), std::nullopt);
    settle();
    ASSERT_FALSE(screen());

    // Unlocked, the pane and the field take input as usual.
    clickOn(m_field);
    type("ab");
    EXPECT_EQ(m_field->text(), "ab");
    clickOn(m_pane);
    EXPECT_EQ(m_pane->presses, 1);
    ASSERT_TRUE(m_pane->hasFocus());

    m_lock->lock();
    settle();
    ASSERT_TRUE(screen());
    EXPECT_FALSE(m_pane->hasFocus());
    EXPECT_FALSE(m_field->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), screen()->passwordField());

    clickOn(m_pane);
    clickOn(m_field);
    type("xyz");
    EXPECT_EQ(m_pane->presses, 1);
    EXPECT_EQ(m_pane->typed, "");
    EXPECT_EQ(m_field->text(), "ab");
    EXPECT_EQ(screen()->passwordField()->text(), "xyz");

    // Unlocking through the screen gives the window back.
    screen()->passwordField()->clear();
    type(kPassword);
    pressReturn();
    EXPECT_EQ(m_lock->phase(), Phase::unlocked);
    EXPECT_FALSE(screen());
    clickOn(m_pane);
    type("q");
    EXPECT_EQ(m_pane->presses, 2);
    EXPECT_EQ(m_pane->typed, "q");
}

TEST_F(LockWindowTest, ReturnMovesThroughTheSetupCardAndKeepsEntriesAfterARefusal) {
    makeController(false);
    showWindow();
    ASSERT_TRUE(screen());
    EXPECT_FALSE(m_field->isEnabled()); // the content is gated while no password exists
    AppLockSecureField* first = screen()->passwordField();
    AppLockSecureField* second = screen()->confirmationField();
    ASSERT_TRUE(second);
    EXPECT_EQ(QApplication::focusWidget(), first);

    type("short");
    pressReturn();
    EXPECT_EQ(QApplication::focusWidget(), second);
    type("short");
    pressReturn();
    EXPECT_EQ(screen()->errorRow()->message(), "Password must be at least 8 characters.");
    EXPECT_EQ(first->text(), "short");
    EXPECT_EQ(second->text(), "short");
    EXPECT_EQ(QApplication::focusWidget(), first);

    first->clear();
    second->clear();
    type("long enough");
    pressReturn();
    type("long enough");
    pressReturn();
    EXPECT_EQ(m_lock->phase(), Phase::unlocked);
    EXPECT_FALSE(screen());
    EXPECT_TRUE(m_field->isEnabled());
}

TEST_F(LockWindowTest, AWrongPasswordEmptiesTheFieldAndKeepsTheFocus) {
    makeController(true);
    showWindow();
    type("not the password");
    pressReturn();
    EXPECT_EQ(screen()->errorRow()->message(), "Wrong password.");
    EXPECT_EQ(screen()->passwordField()->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), screen()->passwordField());
    pressReturn(); // the empty field is an attempt too
    EXPECT_EQ(m_lock->failedAttempts(), 2);
    EXPECT_EQ(m_lock->phase(), Phase::locked);
}

TEST_F(LockWindowTest, ANewLockBringsAFreshScreen) {
    makeController(true);
    showWindow();
    type("wrong once");
    pressReturn();
    ASSERT_TRUE(screen()->errorRow()->message());
    QPointer<AppLockScreen> first = screen();
    type(kPassword);
    pressReturn();
    ASSERT_EQ(m_lock->phase(), Phase::unlocked);
    EXPECT_FALSE(first); // dropped once it has faded out

    clickOn(m_field);
    m_lock->lock();
    settle();
    ASSERT_TRUE(screen());
    EXPECT_EQ(screen()->passwordField()->text(), "");
    EXPECT_FALSE(screen()->errorRow()->message());
    EXPECT_EQ(QApplication::focusWidget(), screen()->passwordField());
}

// The fades run their whole course here, as in the application (not ended early): the screen of a
// later lock must still be there while it handles its unlock.
TEST_F(LockWindowTest, EveryUnlockOfASessionFindsItsScreen) {
    makeController(true);
    showWindow();
    const auto* fade = m_overlay->findChild<SpringValue*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(fade);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(test::waitUntil([&] { return !fade->isMoving(); }));
        const QPointer<AppLockScreen> shown = screen();
        ASSERT_TRUE(shown);
        type(kPassword);
        QTest::keyClick(m_window.windowHandle(), Qt::Key_Return);
        ASSERT_EQ(m_lock->phase(), Phase::unlocked);
        EXPECT_TRUE(shown) << "dropped while it handled the unlock";
        ASSERT_TRUE(test::waitUntil([&] { return !shown; })); // faded out
        ASSERT_TRUE(test::waitUntil([&] { return !fade->isMoving(); }));
        m_lock->lock();
    }
}

std::vector<QString> labelTexts(const QWidget* root) {
    std::vector<QString> texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        texts.push_back(label->text());
    return texts;
}

TEST_F(LockWindowTest, TheCardsSayWhatThisPlatformOffers) {
    makeController(true);
    showWindow();
    const auto unlockTexts = labelTexts(screen());
    EXPECT_EQ(unlockTexts, (std::vector<QString>{"Kelvra is locked", "Enter your password to continue."}));
    EXPECT_EQ(screen()->passwordField()->placeholderText(), "Password");
    EXPECT_TRUE(screen()->findChild<AppLockRunningNote*>());
}

TEST_F(LockWindowTest, TheSetupCardSaysWhenAnUnreadablePasswordFileWasSetAside) {
    m_dir.write("app_lock.json", std::string(2 * 1024 * 1024, ' '));
    makeController(false);
    ASSERT_TRUE(m_lock->setAsidePasswordFile());
    showWindow();
    const auto texts = labelTexts(screen());
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Protect Kelvra");
    EXPECT_EQ(texts[1], "Create the password that unlocks the app.");
    EXPECT_EQ(texts[2], QString::fromStdString("The previous password file could not be read and was set aside as " +
                                               m_lock->setAsidePasswordFile()->string() + "."));
    EXPECT_EQ(screen()->passwordField()->placeholderText(), "New password (min 8 characters)");
    EXPECT_EQ(screen()->confirmationField()->placeholderText(), "Repeat password");
    EXPECT_TRUE(screen()->findChild<AppLockRunningNote*>());
}

} // namespace
} // namespace kelvra
