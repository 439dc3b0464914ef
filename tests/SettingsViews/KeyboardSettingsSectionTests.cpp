// The keyboard page on screen: rows, the reset button that keeps its place, the context menu,
// the toolbar's reset-all and filter, recording from a click, and pictures in two themes.
#include "KeyboardPageFixture.h"
#include "support/ManualAnimationClock.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTest>

#include "DesignSystem/DS.h"
#include "DesignSystem/Presence.h"
#include "DesignSystem/Spring.h"
#include "SettingsViews/ChordRecorder.h"
#include "SettingsViews/KeyboardSettingsSection.h"
#include "SettingsViews/SettingsSearchHost.h"
#include "SettingsViews/ShortcutRow.h"

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using namespace ModifierFlag;

class KeyboardSectionTest : public test::KeyboardPageTest {
protected:
    void SetUp() override {
        section = new KeyboardSettingsSection(*app, &host, scheduler);
        scroll.setWidget(section);
        scroll.setWidgetResizable(true);
        scroll.resize(760, 900);
        scroll.show();
        QApplication::setActiveWindow(&scroll);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&scroll));
    }

    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

    // The page at its full height, as a picture.
    void savePicture(const QString& name) {
        // Nested layouts settle one level per round of posted layout requests.
        for (int round = 0; round < 8; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        section->finishAnimations();
        const QPixmap page = section->grab(QRect(0, 0, section->width(), section->sizeHint().height()));
        QPixmap picture(page.size() + QSize(48, 48));
        picture.fill(app->theme().background.toQColor());
        QPainter painter(&picture);
        painter.drawPixmap(24, 24, page);
        painter.end();
        QDir().mkpath(QStringLiteral(KELVRA_TEST_ARTIFACTS));
        EXPECT_TRUE(picture.save(QStringLiteral(KELVRA_TEST_ARTIFACTS "/") + name + QStringLiteral(".png")));
    }

    SettingsSearchHost host;
    QScrollArea scroll;
    KeyboardSettingsSection* section = nullptr;
};

TEST_F(KeyboardSectionTest, ResetButtonKeepsItsPlaceAndNamesTheDefault) {
    ShortcutRow* newTab = section->row(ShortcutAction::newTab);
    ShortcutRow* dashboard = section->row(ShortcutAction::dashboard);
    EXPECT_EQ(newTab->resetButton()->toolTip(), "Reset to Ctrl+T");
    EXPECT_EQ(dashboard->resetButton()->toolTip(), "Remove the custom shortcut");
    EXPECT_EQ(section->row(std::nullopt)->resetButton()->toolTip(), "Reset to Meta+Space");

    EXPECT_FALSE(newTab->resetButton()->isEnabled());
    const QRect before = newTab->resetButton()->geometry();
    const int recorderRight = newTab->recorder()->geometry().right();
    section->model().record(KeyChord{"y", option | command}, ShortcutAction::newTab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(newTab->resetButton()->isEnabled());
    EXPECT_TRUE(newTab->resetButton()->isVisible());
    EXPECT_EQ(newTab->resetButton()->geometry(), before);
    EXPECT_EQ(newTab->recorder()->geometry().right(), recorderRight);

    QTest::mouseClick(newTab->resetButton(), Qt::LeftButton, {}, newTab->resetButton()->rect().center());
    EXPECT_FALSE(app->settings().isShortcutCustomized(ShortcutAction::newTab));
    EXPECT_FALSE(newTab->resetButton()->isEnabled());
}

TEST_F(KeyboardSectionTest, ContextMenuOffersRemovalOnlyOnAnUnassignableRowWithAChord) {
    setShortcuts({{"newTab", KeyChord{"", 0}}});
    EXPECT_EQ(section->row(std::nullopt)->recorder()->contextMenu(), nullptr);
    EXPECT_EQ(section->row(ShortcutAction::dashboard)->recorder()->contextMenu(), nullptr);
    EXPECT_EQ(section->row(ShortcutAction::newTab)->recorder()->contextMenu(), nullptr);

    auto menu = section->row(ShortcutAction::splitRight)->recorder()->contextMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Remove Shortcut");
    menu->actions()[0]->trigger();
    EXPECT_EQ(app->settings().shortcutOverrides.at("splitRight"), (KeyChord{"", 0}));
    EXPECT_FALSE(section->row(ShortcutAction::splitRight)->recorder()->model().isRecording());
}

TEST_F(KeyboardSectionTest, ClickRecordsAndTheSearchOrTheFilterEndsIt) {
    ChordRecorder* recorder = section->row(ShortcutAction::dashboard)->recorder();
    const auto click = [&] {
        QTest::mouseClick(recorder->button(), Qt::LeftButton, {}, recorder->button()->rect().center());
    };
    click();
    EXPECT_TRUE(recorder->model().isRecording());
    EXPECT_EQ(recorder->button()->toolTip(), "Press the new shortcut — Backspace removes, esc cancels");
    host.noteSearchInteraction();
    EXPECT_FALSE(recorder->model().isRecording());

    click();
    host.setSettingsSearchActive(true);
    EXPECT_FALSE(recorder->model().isRecording());
    host.setSettingsSearchActive(false);

    // A filter that hides the row ends its recording.
    click();
    section->filterField()->setText(QStringLiteral("split"));
    EXPECT_FALSE(recorder->isVisible());
    EXPECT_FALSE(recorder->model().isRecording());

    // The search becoming active clears the filter and the row comes back.
    host.setSettingsSearchActive(true);
    EXPECT_TRUE(section->filterField()->text().isEmpty());
    EXPECT_TRUE(recorder->isVisible());

    // A recorded chord shows at once in the row.
    click();
    QTest::keyClick(section->filterField(), Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
    settle();
    EXPECT_FALSE(recorder->model().isRecording());
    EXPECT_EQ(recorder->chord(), (KeyChord{"y", command | option}));
    EXPECT_TRUE(section->filterField()->text().isEmpty());
}

TEST_F(KeyboardSectionTest, ResetAllFromTheToolbar) {
    EXPECT_FALSE(section->countBadge()->isVisible());
    EXPECT_FALSE(section->resetAllButton()->isVisible());
    setShortcuts({{"newTab", KeyChord{"", 0}}}, AssistantShortcut{"k", option});
    EXPECT_TRUE(section->countBadge()->isVisible());
    QAbstractButton* resetAll = section->resetAllButton();
    ASSERT_TRUE(resetAll->isVisible());
    EXPECT_EQ(resetAll->text(), "Reset all");
    QTest::mouseClick(resetAll, Qt::LeftButton, {}, resetAll->rect().center());
    EXPECT_EQ(resetAll->text(), "Reset 2?");
    scheduler->advance(3500ms);
    EXPECT_EQ(resetAll->text(), "Reset all");
    QTest::mouseClick(resetAll, Qt::LeftButton, {}, resetAll->rect().center());
    QTest::mouseClick(resetAll, Qt::LeftButton, {}, resetAll->rect().center());
    EXPECT_EQ(section->model().customizedCount(), 0);
    section->finishAnimations();
    EXPECT_FALSE(section->countBadge()->isVisible());
    EXPECT_FALSE(resetAll->isVisible());
}

TEST_F(KeyboardSectionTest, FilterShowsGroupsRowsAndTheEmptyState) {
    QTest::keyClicks(section->filterField(), QStringLiteral("kesta"));
    EXPECT_EQ(section->model().filter(), "kesta");
    EXPECT_TRUE(section->groupSection(ShortcutGroup::app)->isVisible());
    EXPECT_FALSE(section->groupSection(ShortcutGroup::workspace)->isVisible());
    EXPECT_TRUE(section->row(std::nullopt)->isVisible());
    EXPECT_FALSE(section->row(ShortcutAction::lockKelvra)->isVisible());
    EXPECT_FALSE(section->reservedSection()->isVisible());
    EXPECT_FALSE(section->emptyState()->isVisible());

    section->filterField()->setText(QStringLiteral(" zzz "));
    EXPECT_TRUE(section->emptyState()->isVisible());
    const auto texts = section->emptyState()->findChildren<QLabel*>();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0]->text(), "// no shortcut matches “zzz”");
}

TEST_F(KeyboardSectionTest, AnchorsNameTheToolbarGroupsRowsAndReserved) {
    for (const QString& anchor : {QStringLiteral("keyboard-toolbar"), QStringLiteral("workspace & tabs"),
                                  QStringLiteral("shortcut-newTab"), QStringLiteral("reserved")})
        EXPECT_NE(section->anchorView(anchor), nullptr) << anchor.toStdString();
    host.setSettingsSearchTarget(QStringLiteral("shortcut-lockKelvra"));
    QCoreApplication::processEvents();
    QWidget* target = section->anchorView(QStringLiteral("shortcut-lockKelvra"));
    const QRect visible = scroll.viewport()->rect();
    EXPECT_TRUE(visible.contains(QRect(target->mapTo(scroll.viewport(), QPoint(0, 0)), target->size())));
}

TEST_F(KeyboardSectionTest, PicturesInDarkAndLight) {
    setShortcuts({{"newTab", KeyChord{"", 0}}, {"dashboard", KeyChord{"y", option | command}}});
    for (const char* themeName : {"Dark", "Light"}) {
        app->setTheme(Theme::named(themeName));
        const QString suffix = QString::fromLatin1(themeName).toLower();
        section->filterField()->clear();
        savePicture(QStringLiteral("keyboard-page-") + suffix);
        section->filterField()->setText(QStringLiteral("tab"));
        savePicture(QStringLiteral("keyboard-page-filtered-") + suffix);
        section->filterField()->setText(QStringLiteral("nothing like it"));
        savePicture(QStringLiteral("keyboard-page-empty-") + suffix);

        section->filterField()->setText(QStringLiteral("split"));
        ChordRecorder* recorder = section->row(ShortcutAction::splitDown)->recorder();
        recorder->model().startRecording();
        QTest::keyClick(section->filterField(), Qt::Key_C, Qt::ControlModifier);
        settle();
        ASSERT_EQ(recorder->model().rejection(), "Ctrl+C is reserved for Copy");
        savePicture(QStringLiteral("keyboard-row-recording-") + suffix);
        recorder->model().stopRecording();
    }
}

// The page's transitions on a clock the test moves.
class KeyboardMotionTest : public KeyboardSectionTest {
protected:
    static int hoverMs() { return DS::hover().durationMs(); }
    static int structuralMs() { return DS::structural().durationMs(); }

    // Every view that comes and goes is fully there or fully gone, with no effect left on it.
    void expectAtRest() {
        for (Presence* presence : section->findChildren<Presence*>()) {
            auto* view = static_cast<QWidget*>(presence->parent());
            const std::string name =
                view->metaObject()->className() + (" " + view->objectName().toStdString());
            EXPECT_FALSE(presence->isMoving()) << name;
            EXPECT_EQ(presence->amount(), presence->isShown() ? 1.0 : 0.0) << name;
            EXPECT_EQ(view->isVisibleTo(view->parentWidget()), presence->isShown()) << name;
            EXPECT_EQ(view->graphicsEffect(), nullptr) << name;
            EXPECT_EQ(view->testAttribute(Qt::WA_TransparentForMouseEvents), !presence->isShown()) << name;
        }
    }
    void expectMidway(QWidget* view, double fromScale) {
        Presence* presence = Presence::of(view);
        ASSERT_NE(presence, nullptr);
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(presence->isMoving());
        EXPECT_GT(presence->opacity(), 0.0);
        EXPECT_LT(presence->opacity(), 1.0);
        if (fromScale < 1) {
            EXPECT_GT(presence->scale(), fromScale);
            EXPECT_LT(presence->scale(), 1.0);
        }
        EXPECT_NE(view->graphicsEffect(), nullptr);
    }
    void saveRegion(QWidget* view, const QString& name) {
        for (int round = 0; round < 8; ++round)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QPixmap picture(view->size() + QSize(24, 24));
        picture.fill(app->theme().background.toQColor());
        QPainter painter(&picture);
        view->render(&painter, QPoint(12, 12));
        painter.end();
        QDir().mkpath(QStringLiteral(KELVRA_TEST_ARTIFACTS));
        EXPECT_TRUE(picture.save(QStringLiteral(KELVRA_TEST_ARTIFACTS "/") + name + QStringLiteral(".png")));
    }

    test::ManualAnimationClock clock;
};

TEST_F(KeyboardMotionTest, BadgeAndResetAllGrowFromNinetyPercentAsTheyFadeInAndOut) {
    setShortcuts({{"newTab", KeyChord{"y", option | command}}});
    clock.advance(40);
    expectMidway(section->countBadge(), 0.9);
    expectMidway(section->resetAllButton(), 0.9);
    EXPECT_EQ(Presence::of(section->countBadge())->scale(), Presence::of(section->resetAllButton())->scale());
    clock.advance(hoverMs());
    expectAtRest();
    EXPECT_TRUE(section->countBadge()->isVisible());

    // Arming turns the label to the warning colour on the hover spring, and back when disarmed.
    const auto tint = [&] { return section->resetAllStyle().tint; };
    EXPECT_FALSE(tint());
    const Color warning = app->theme().ansiNormal[3];
    section->resetAllButton()->click();
    clock.advance(40);
    ASSERT_TRUE(tint());
    EXPECT_NE(*tint(), warning);
    clock.advance(hoverMs());
    ASSERT_TRUE(tint());
    EXPECT_NEAR(tint()->red, warning.red, 1e-6);
    EXPECT_NEAR(tint()->green, warning.green, 1e-6);
    EXPECT_NEAR(tint()->blue, warning.blue, 1e-6);
    scheduler->advance(3500ms);
    clock.advance(hoverMs());
    EXPECT_FALSE(tint());
    EXPECT_EQ(section->resetAllButton()->text(), "Reset all");

    // Leaving, the button still shows its text and no longer takes clicks.
    section->model().reset(ShortcutAction::newTab);
    clock.advance(40);
    expectMidway(section->countBadge(), 0.9);
    expectMidway(section->resetAllButton(), 0.9);
    EXPECT_EQ(section->resetAllButton()->text(), "Reset all");
    EXPECT_TRUE(section->resetAllButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
    clock.advance(hoverMs());
    expectAtRest();
    EXPECT_FALSE(section->countBadge()->isVisible());
    EXPECT_FALSE(section->resetAllButton()->isVisible());
}

TEST_F(KeyboardMotionTest, ResetAllSettlesWithTheStructuralSpringAndARowResetWithTheHoverOne) {
    ASSERT_GT(structuralMs(), hoverMs() + 50);
    struct Case {
        const char* name;
        std::function<void()> reset;
        const Spring& spring;
        bool movingAfterHover;
    };
    const std::vector<Case> cases{
        {"row reset", [&] { section->row(ShortcutAction::newTab)->resetButton()->click(); }, DS::hover(),
         false},
        {"reset all",
         [&] {
             section->resetAllButton()->click();
             section->resetAllButton()->click();
         },
         DS::structural(), true},
    };
    constexpr int probeMs = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setShortcuts({{"newTab", KeyChord{"y", option | command}}});
        section->finishAnimations();
        auto* rowFade = qobject_cast<QGraphicsOpacityEffect*>(
            section->row(ShortcutAction::newTab)->resetButton()->graphicsEffect());
        ASSERT_NE(rowFade, nullptr);
        EXPECT_EQ(rowFade->opacity(), 1.0);
        c.reset();
        ASSERT_EQ(section->model().customizedCount(), 0);
        // The row's reset button and the toolbar leave on the case's spring.
        clock.advance(probeMs);
        const double expected = c.spring.displacement(probeMs / 1000.0);
        EXPECT_NEAR(rowFade->opacity(), std::clamp(expected, 0.0, 1.0), 0.03);
        EXPECT_NEAR(Presence::of(section->countBadge())->amount(), expected, 0.03);
        clock.advance(hoverMs() - probeMs);
        EXPECT_EQ(Presence::of(section->countBadge())->isMoving(), c.movingAfterHover);
        EXPECT_EQ(section->countBadge()->isVisible(), c.movingAfterHover);
        clock.advance(structuralMs());
        expectAtRest();
        EXPECT_EQ(rowFade->opacity(), 0.0);
        EXPECT_FALSE(section->resetAllButton()->isVisible());
    }
}

TEST_F(KeyboardMotionTest, FilteredViewsFadeInAndLeaveAtOnce) {
    section->filterField()->setText(QStringLiteral("zzz"));
    // What the filter hides goes at once, so no hidden row keeps listening for keys.
    EXPECT_FALSE(section->groupSection(ShortcutGroup::app)->isVisible());
    EXPECT_FALSE(section->reservedSection()->isVisible());
    clock.advance(30);
    expectMidway(section->emptyState(), 1.0);
    clock.advance(hoverMs());
    expectAtRest();

    section->filterField()->setText(QStringLiteral("tab"));
    EXPECT_FALSE(section->emptyState()->isVisible());
    clock.advance(30);
    expectMidway(section->groupSection(ShortcutGroup::workspace), 1.0);
    // Rows appear inside their fading card, not on their own.
    EXPECT_FALSE(Presence::of(section->row(ShortcutAction::newTab))->isMoving());

    // Typing on through half-finished transitions still comes to rest whole.
    for (const char* text : {"ta", "t", "", "split", "s", "zz", "new"}) {
        section->filterField()->setText(QString::fromLatin1(text));
        clock.advance(45);
    }
    clock.advance(hoverMs());
    expectAtRest();
    EXPECT_TRUE(section->row(ShortcutAction::newTab)->isVisible());
    EXPECT_FALSE(section->row(ShortcutAction::splitDown)->isVisible());
}

TEST_F(KeyboardMotionTest, RefusalFadesInFromTheTrailingEdgeAndLeavesTheSameWay) {
    ChordRecorder* recorder = section->row(ShortcutAction::splitDown)->recorder();
    QLabel* refusal = recorder->rejectionLabel();
    recorder->model().startRecording();
    QTest::keyClick(section->filterField(), Qt::Key_C, Qt::ControlModifier);
    settle();
    ASSERT_EQ(recorder->model().rejection(), "Ctrl+C is reserved for Copy");
    clock.advance(30);
    expectMidway(refusal, 1.0);
    const double entering = Presence::of(refusal)->offset().x();
    EXPECT_GT(entering, 0.0);
    EXPECT_LT(entering, refusal->width());
    clock.advance(hoverMs());
    expectAtRest();
    EXPECT_EQ(Presence::of(refusal)->offset().x(), 0.0);

    // After 2.6 s it leaves toward the trailing edge with its text, then hides.
    scheduler->advance(2600ms);
    EXPECT_FALSE(recorder->model().rejection());
    clock.advance(30);
    expectMidway(refusal, 1.0);
    EXPECT_EQ(refusal->text(), "Ctrl+C is reserved for Copy");
    EXPECT_GT(Presence::of(refusal)->offset().x(), 0.0);
    clock.advance(hoverMs());
    expectAtRest();
    EXPECT_FALSE(refusal->isVisible());
    recorder->model().stopRecording();
}

TEST_F(KeyboardMotionTest, PicturesMidwayAndAtRestInDarkAndLight) {
    for (const char* themeName : {"Dark", "Light"}) {
        app->setTheme(Theme::named(themeName));
        const QString suffix = QString::fromLatin1(themeName).toLower();
        setShortcuts({});
        section->finishAnimations();
        QWidget* toolbar = section->anchorView(QStringLiteral("keyboard-toolbar"));
        setShortcuts({{"newTab", KeyChord{"y", option | command}}});
        clock.advance(50);
        saveRegion(toolbar, QStringLiteral("keyboard-toolbar-entering-") + suffix);
        clock.advance(hoverMs());
        saveRegion(toolbar, QStringLiteral("keyboard-toolbar-rest-") + suffix);

        ShortcutRow* row = section->row(ShortcutAction::splitDown);
        row->recorder()->model().startRecording();
        QTest::keyClick(section->filterField(), Qt::Key_C, Qt::ControlModifier);
        settle();
        clock.advance(50);
        saveRegion(row, QStringLiteral("keyboard-refusal-entering-") + suffix);
        clock.advance(hoverMs());
        saveRegion(row, QStringLiteral("keyboard-refusal-rest-") + suffix);
        row->recorder()->model().stopRecording();
        section->finishAnimations();
    }
}

} // namespace
} // namespace kelvra
