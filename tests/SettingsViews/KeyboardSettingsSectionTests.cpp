// The keyboard page on screen: rows, the reset button that keeps its place, the context menu,
// the toolbar's reset-all and filter, recording from a click, and pictures in two themes.
#include "KeyboardPageFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTest>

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
        for (ShortcutRow* row : section->findChildren<ShortcutRow*>())
            row->finishAnimations();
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

} // namespace
} // namespace kelvra
