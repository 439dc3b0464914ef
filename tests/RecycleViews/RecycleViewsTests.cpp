#include "TerminalPaneFixture.h"
#include "TranscriptFiles.h"

#include "App/ModalSheet.h"
#include "Memory/MemoryModel.h"
#include "RecycleViews/BriefingMarkdownView.h"
#include "RecycleViews/RecycleContextChip.h"
#include "RecycleViews/RecycleReviewDialog.h"
#include "Recycle/BriefingInline.h"
#include "support/ManualAnimationClock.h"
#include "support/QtWait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <set>

namespace kelvra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::waitUntil;

const QString kPaneClosed = QStringLiteral(
    "The pane closed while you were reviewing \u2014 nothing was cleared. Copy the briefing if you still need it.");

// The sheet deletes its dialog later; a test's own loop delivers that deletion here.
bool waitGone(const QPointer<RecycleReviewDialog>& dialog) {
    return waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !dialog;
    });
}

QString savePicture(QWidget& widget, const QString& name) {
    QDir().mkpath(QStringLiteral(KELVRA_VIEW_PICTURES));
    const QString path = QStringLiteral(KELVRA_VIEW_PICTURES) + u'/' + name + QStringLiteral(".png");
    widget.grab().save(path);
    return path;
}

// The review sheet as the window shows it, for a real terminal pane of the model.
class ReviewSheet : public test::TerminalPaneTest {
protected:
    ReviewSheet() {
        window.resize(1100, 800);
        window.show();
        pane = openPane();
        waitForShell(pane);
        model->startMemory();
        QObject::connect(model.get(), &AppModel::toastsChanged, [this] {
            for (const Toast& toast : model->toasts())
                if (m_seen.insert(toast.id.toString() + toast.text).second)
                    toasts.push_back(toast.text);
        });
    }

    RecycleReviewDialog& open(RecycleDraft draft, std::optional<Uuid> target = std::nullopt) {
        model->setActiveModal(AppModal::RecycleReview{target.value_or(pane), std::move(draft)});
        EXPECT_NE(sheet.dialog(), nullptr);
        dialog = sheet.dialog()->findChild<RecycleReviewDialog*>();
        EXPECT_NE(dialog.data(), nullptr);
        confirmed = std::make_unique<QSignalSpy>(dialog.data(), &RecycleReviewDialog::confirmed);
        cancelled = std::make_unique<QSignalSpy>(dialog.data(), &RecycleReviewDialog::cancelled);
        QCoreApplication::processEvents();
        return *dialog;
    }
    template <class T = QWidget> T* child(const char* name) const {
        T* found = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPlainTextEdit* editor() const { return child<QPlainTextEdit>("recycleEditor"); }
    void waitClosed() {
        EXPECT_TRUE(waitGone(dialog)) << "the sheet's content is gone";
        EXPECT_FALSE(model->activeModal().has_value());
        EXPECT_EQ(sheet.dialog(), nullptr);
    }

    static RecycleDraft draft(std::string briefing = "# Briefing\n\nSome *work* left.", bool distilled = false) {
        return RecycleDraft{CLIAgent::claude, "/clear", std::move(briefing), distilled};
    }

    QWidget window;
    ModalSheet sheet{*model, &window};
    Uuid pane;
    QPointer<RecycleReviewDialog> dialog;
    std::unique_ptr<QSignalSpy> confirmed;
    std::unique_ptr<QSignalSpy> cancelled;
    std::vector<std::string> toasts;
    test::TempDir tools{"kelvra-review-agents"};

private:
    std::set<std::string> m_seen;
};

enum class ConfirmBy { button, chord, keypadChord };

class ReviewConfirm : public ReviewSheet, public testing::WithParamInterface<ConfirmBy> {};

// The text goes exactly as edited (white space kept) and exactly once; the memory model answers
// (this pane runs no agent, so it refuses with the review phase).
TEST_P(ReviewConfirm, StagesTheEditedTextExactlyOnceAndCloses) {
    open(draft());
    editor()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return editor()->hasFocus(); }));
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), QStringLiteral("  "));
    QTest::keyClick(editor(), Qt::Key_Return);
    const QString expected = QStringLiteral("# Briefing\n\nSome *work* left.  \n");
    ASSERT_EQ(dialog->text(), expected);
    switch (GetParam()) {
    case ConfirmBy::button:
        QTest::mouseClick(child<QAbstractButton>("recycleConfirm"), Qt::LeftButton);
        break;
    case ConfirmBy::chord:
        QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
        break;
    case ConfirmBy::keypadChord:
        QTest::keyClick(editor(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        break;
    }
    waitClosed();
    ASSERT_EQ(confirmed->count(), 1);
    EXPECT_EQ(confirmed->at(0).at(0).toString(), expected);
    EXPECT_EQ(cancelled->count(), 0);
    EXPECT_EQ(toasts, std::vector<std::string>{"The agent exited during review \u2014 recycle cancelled"});
}

INSTANTIATE_TEST_SUITE_P(Ways, ReviewConfirm,
                         testing::Values(ConfirmBy::button, ConfirmBy::chord, ConfirmBy::keypadChord),
                         [](const auto& info) {
                             return info.param == ConfirmBy::button  ? "Button"
                                    : info.param == ConfirmBy::chord ? "CtrlReturn"
                                                                     : "CtrlEnter";
                         });

enum class CancelBy { cancelButton, closeButton, escape, modelClearsTheSheet };

class ReviewCancel : public ReviewSheet, public testing::WithParamInterface<CancelBy> {};

TEST_P(ReviewCancel, ReportsOneCancel) {
    open(draft());
    switch (GetParam()) {
    case CancelBy::cancelButton:
        QTest::mouseClick(child<QAbstractButton>("recycleCancel"), Qt::LeftButton);
        break;
    case CancelBy::closeButton:
        QTest::mouseClick(child<QAbstractButton>("recycleClose"), Qt::LeftButton);
        break;
    case CancelBy::escape:
        QTest::keyClick(editor(), Qt::Key_Escape);
        break;
    case CancelBy::modelClearsTheSheet:
        model->setActiveModal(std::nullopt);
        break;
    }
    waitClosed();
    EXPECT_EQ(cancelled->count(), 1);
    EXPECT_EQ(confirmed->count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, ReviewCancel,
                         testing::Values(CancelBy::cancelButton, CancelBy::closeButton, CancelBy::escape,
                                         CancelBy::modelClearsTheSheet),
                         [](const auto& info) {
                             switch (info.param) {
                             case CancelBy::cancelButton:
                                 return "Cancel";
                             case CancelBy::closeButton:
                                 return "CloseButton";
                             case CancelBy::escape:
                                 return "Escape";
                             default:
                                 return "ModelClearsTheSheet";
                             }
                         });

// A real recycle under review: cancelling ends it with the model's one toast.
TEST_F(ReviewSheet, CancelReachesTheMemoryModelOnce) {
    AppSettings settings = model->settings();
    settings.memoryDistillOnClose = false;
    model->setSettings(settings);
    const auto script = tools.write("claude", std::string("#!/bin/sh\nexec '") + KELVRA_PTY_HELPER + "' record \"$@\"\n");
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("PATH", (tools.path().string() + ":" + std::getenv("PATH")).c_str(), 1);
    test::PaneOptions options;
    options.launchCommand = "claude " + (tools.path() / "read").string() + " raw alt paste banner";
    const Uuid agent = openPane(std::move(options));
    ASSERT_TRUE(waitUntil([&] {
        const auto text = session(agent).fullScreenProgramText();
        return text && text->find("recorder ready") != std::string::npos && tracker(agent).agent() == CLIAgent::claude;
    }));
    model->memory().start();
    model->memory().recycleContext(agent);
    ASSERT_TRUE(waitUntil([&] { return sheet.dialog() != nullptr; })) << testing::PrintToString(toasts);
    dialog = sheet.dialog()->findChild<RecycleReviewDialog*>();
    ASSERT_NE(dialog.data(), nullptr);
    toasts.clear();
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("recycleCancel"), Qt::LeftButton);
    ASSERT_TRUE(waitGone(dialog));
    QCoreApplication::processEvents();
    EXPECT_EQ(toasts, std::vector<std::string>{"Recycle cancelled \u2014 nothing was cleared"});
    EXPECT_TRUE(model->memory().recyclingPaneIDs().empty());
}

TEST_F(ReviewSheet, TheEditedTagAndResetFollowTheText) {
    open(draft());
    QWidget* tag = child("recycleEditedTag");
    QWidget* reset = child("recycleReset");
    EXPECT_FALSE(tag->isVisible());
    EXPECT_FALSE(reset->isVisible());
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClick(editor(), Qt::Key_Space);
    EXPECT_TRUE(dialog->isEdited());
    EXPECT_TRUE(tag->isVisible());
    EXPECT_TRUE(reset->isVisible());
    EXPECT_EQ(child<QLabel>("recycleStats")->text(), QStringLiteral("// 3 lines \u00B7 5 words \u00B7 ~7 tokens"));
    // Preview and back keeps the edit.
    QTest::mouseClick(child<QAbstractButton>("recycleModePreview"), Qt::LeftButton);
    EXPECT_EQ(dialog->mode(), RecycleReviewDialog::Mode::preview);
    QTest::mouseClick(child<QAbstractButton>("recycleModeEdit"), Qt::LeftButton);
    EXPECT_EQ(dialog->text(), QStringLiteral("# Briefing\n\nSome *work* left. "));
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(dialog->text(), QStringLiteral("# Briefing\n\nSome *work* left."));
    EXPECT_FALSE(dialog->isEdited());
    // They fade out with the hover spring.
    EXPECT_TRUE(waitUntil([&] { return !tag->isVisible() && !reset->isVisible(); }));
}

TEST_F(ReviewSheet, ABlankBriefingCannotBeConfirmed) {
    open(draft());
    editor()->setPlainText(QStringLiteral("  \n\t\n"));
    EXPECT_FALSE(child<QAbstractButton>("recycleConfirm")->isEnabled());
    QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
    dialog->confirm();
    EXPECT_EQ(confirmed->count(), 0);
    EXPECT_NE(sheet.dialog(), nullptr) << "still open";
}

TEST_F(ReviewSheet, APaneClosedWhileOpenTurnsTheNoticeRedAndStillLetsCopy) {
    open(draft());
    auto* notice = child<QLabel>("recycleNotice");
    EXPECT_EQ(notice->text(), QStringLiteral("Confirming runs /clear in Claude Code, then pastes this text into its input "
                                             "box \u2014 staged, not sent. You still press \u23CE in the pane. Cancel "
                                             "leaves the session exactly as it is."));
    editor()->setPlainText(QStringLiteral("kept text"));
    model->closePane(pane);
    ASSERT_TRUE(waitUntil([&] { return notice->text() == kPaneClosed; }));
    EXPECT_EQ(notice->palette().color(QPalette::WindowText), model->theme().ansiNormal[1].toQColor());
    EXPECT_FALSE(child<QAbstractButton>("recycleConfirm")->isEnabled());
    QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(confirmed->count(), 0);
    QTest::mouseClick(child<QAbstractButton>("recycleCopy"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept text"));
    EXPECT_EQ(toasts, std::vector<std::string>{"Briefing copied"});
    EXPECT_NE(sheet.dialog(), nullptr) << "Copy leaves it open";
}

TEST_F(ReviewSheet, TheSubtitleNamesTheAgentTheSourceAndTheLiveFolder) {
    open(draft("x", true));
    EXPECT_EQ(dialog->subtitle(), QStringLiteral("Claude Code \u00B7 AI-distilled summary + verbatim tail \u00B7 ") +
                                      QString::fromStdString(session(pane).displayWorkingDirectory()));
    model->setActiveModal(std::nullopt);
    open(draft("x", false), Uuid::random());
    EXPECT_EQ(dialog->subtitle(), QStringLiteral("Claude Code \u00B7 raw journal tail"));
    EXPECT_FALSE(dialog->canConfirm()) << "no such pane";
}

// A long folder shortens the subtitle at its start, and it is fitted again whenever the sheet
// changes width.
TEST_F(ReviewSheet, TheSubtitleFitsItsWidthShortenedAtItsStart) {
    test::TempDir deep{"kelvra-review-" + std::string(200, 'd')};
    test::PaneOptions options;
    options.workingDirectory = deep.path().string();
    const Uuid deepPane = openPane(std::move(options));
    waitForShell(deepPane);
    open(draft("x", true), deepPane);
    auto* label = child<QLabel>("recycleSubtitle");
    const QString whole = QStringLiteral("// ") + dialog->subtitle();
    EXPECT_EQ(label->toolTip(), whole);
    for (const int width : {RecycleReviewDialog::minimumSheetSize().width(), RecycleReviewDialog::maximumSheetSize().width(),
                            RecycleReviewDialog::idealSheetSize().width()}) {
        sheet.dialog()->resize(width, 720);
        QCoreApplication::processEvents();
        SCOPED_TRACE(width);
        const QString shown = label->text();
        EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(shown), label->width());
        EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(whole.endsWith(shown.mid(1)));
    }
}

TEST_F(ReviewSheet, TheConfirmKeyCapReadsTheChord) {
    open(draft());
    EXPECT_EQ(child("recycleConfirmKeyCap")->accessibleName(), QStringLiteral("Ctrl+Return"));
}

TEST_F(ReviewSheet, PicturesOfEditAndPreviewInDarkAndLight) {
    const std::string briefing =
        "Context restore from Kelvra Memory \u2014 this pane's session (recycled):\n\n## Goal\nShip the **parser** with "
        "`make -j2` and *tests*.\n\n- done: tokenizer\n- ~~old lexer~~ removed\n1. wire the CLI\n2. see "
        "[the notes](https://example.org)\n\n```\n$ ctest -R parser\n```\n---\nContinue this work.";
    for (const char* themeName : {"Dark", "Light"}) {
        model->setTheme(Theme::named(themeName));
        open(draft(briefing, true));
        sheet.dialog()->resize(RecycleReviewDialog::idealSheetSize());
        QCoreApplication::processEvents();
        EXPECT_FALSE(savePicture(*sheet.dialog(), QStringLiteral("recycle-review-edit-") + themeName).isEmpty());
        dialog->setMode(RecycleReviewDialog::Mode::preview);
        ASSERT_TRUE(waitUntil([&] { return !dialog->isModeMoving(); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(savePicture(*sheet.dialog(), QStringLiteral("recycle-review-preview-") + themeName).isEmpty());
        model->setActiveModal(std::nullopt);
        ASSERT_TRUE(waitGone(dialog));
    }
}

// The switch is at once for the model and shown with the hover spring: the picker's fill slides,
// the panels cross-fade, and at rest only the chosen panel is there. A switch back mid-way turns
// around from where it is.
class ReviewModeSwitch : public ReviewSheet, public testing::WithParamInterface<const char*> {};

TEST_P(ReviewModeSwitch, SlidesAndCrossFadesWithTheHoverSpring) {
    test::ManualAnimationClock clock;
    {
        const char* themeName = GetParam();
        model->setTheme(Theme::named(themeName));
        open(draft("# Briefing\n\n- one\n- two\n\nSome *work* left."));
        sheet.dialog()->resize(RecycleReviewDialog::idealSheetSize());
        QCoreApplication::processEvents();
        QWidget* editorPage = editor();
        QWidget* previewPage = child("recyclePreview");
        const auto opacity = [](QWidget* widget) {
            return static_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect())->opacity();
        };
        EXPECT_TRUE(editorPage->isVisible());
        EXPECT_FALSE(previewPage->isVisible());

        QTest::mouseClick(child<QAbstractButton>("recycleModePreview"), Qt::LeftButton);
        EXPECT_EQ(dialog->mode(), RecycleReviewDialog::Mode::preview);
        clock.advance(0);
        EXPECT_LT(dialog->modeAmount(), 0.05) << "no jump";
        clock.advance(60);
        const double midway = dialog->modeAmount();
        EXPECT_GT(midway, 0.05);
        EXPECT_LT(midway, 0.95);
        EXPECT_TRUE(editorPage->isVisible());
        EXPECT_TRUE(previewPage->isVisible());
        EXPECT_NEAR(opacity(previewPage), midway, 1e-6);
        EXPECT_NEAR(opacity(editorPage), 1 - midway, 1e-6);
        QCoreApplication::processEvents();
        savePicture(*sheet.dialog(), QStringLiteral("recycle-review-switching-") + themeName);

        clock.advance(2000);
        EXPECT_DOUBLE_EQ(dialog->modeAmount(), 1);
        EXPECT_FALSE(dialog->isModeMoving());
        EXPECT_FALSE(editorPage->isVisible());
        EXPECT_TRUE(previewPage->isVisible());
        EXPECT_FALSE(previewPage->graphicsEffect()->isEnabled()) << "no offscreen pass at rest";

        // Back to Edit, turned around mid-way toward Preview again: it starts where it was.
        QTest::mouseClick(child<QAbstractButton>("recycleModeEdit"), Qt::LeftButton);
        clock.advance(60);
        const double turning = dialog->modeAmount();
        EXPECT_LT(turning, 0.95);
        QTest::mouseClick(child<QAbstractButton>("recycleModePreview"), Qt::LeftButton);
        clock.advance(0);
        EXPECT_NEAR(dialog->modeAmount(), turning, 0.05);
        QTest::mouseClick(child<QAbstractButton>("recycleModeEdit"), Qt::LeftButton);
        clock.advance(2000);
        EXPECT_DOUBLE_EQ(dialog->modeAmount(), 0);
        EXPECT_TRUE(editorPage->isVisible());
        EXPECT_FALSE(previewPage->isVisible());
        EXPECT_EQ(dialog->text(), QStringLiteral("# Briefing\n\n- one\n- two\n\nSome *work* left."));
        QCoreApplication::processEvents();
        savePicture(*sheet.dialog(), QStringLiteral("recycle-review-edit-at-rest-") + themeName);
        model->setActiveModal(std::nullopt);
        clock.advance(2000);
        ASSERT_TRUE(waitGone(dialog));
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, ReviewModeSwitch, testing::Values("Dark", "Light"));

// A paragraph's lines sit 2 points further apart than the font's own lines; other blocks keep
// the font's spacing. Measured against a label of the same text and font without the gap.
struct ParagraphCase {
    const char* text;
    int extra; // points added to the height
    friend void PrintTo(const ParagraphCase& item, std::ostream* out) { *out << testing::PrintToString(item.text); }
};

class ParagraphSpacing : public testing::TestWithParam<ParagraphCase> {};

TEST_P(ParagraphSpacing, AddsTwoPointsBetweenLines) {
    const QString text = QString::fromUtf8(GetParam().text);
    BriefingMarkdownView view(text, Theme::named("Dark"));
    view.resize(600, 400);
    auto* paragraph = view.findChild<QLabel*>();
    ASSERT_NE(paragraph, nullptr);
    QLabel reference;
    reference.setTextFormat(Qt::RichText);
    reference.setText(BriefingInline::html(text, QStringLiteral("#ff0000")));
    reference.setFont(paragraph->font());
    reference.setWordWrap(true);
    EXPECT_EQ(paragraph->heightForWidth(600) - reference.heightForWidth(600), GetParam().extra);
}

INSTANTIATE_TEST_SUITE_P(Lines, ParagraphSpacing,
                         testing::Values(ParagraphCase{"one line", 0}, ParagraphCase{"one\ntwo", 2},
                                         ParagraphCase{"one\ntwo\nthree *four*", 4}));

// A list marker (monospaced 12.5 pt) and its item (13 pt) share the first line's baseline.
TEST(BriefingList, MarkersSitOnTheItemsBaseline) {
    BriefingMarkdownView view(QStringLiteral("- first item\n1. numbered item"), Theme::named("Light"));
    view.resize(500, 300);
    view.show();
    QCoreApplication::processEvents();
    const QList<QLabel*> labels = view.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 4);
    const auto baseline = [&](QLabel* label) {
        return label->mapTo(&view, QPoint(0, 0)).y() + label->contentsMargins().top() +
               QFontMetricsF(label->font()).ascent();
    };
    for (int row = 0; row < 2; ++row)
        EXPECT_NEAR(baseline(labels[2 * row]), baseline(labels[2 * row + 1]), 1.0) << "row " << row;
}

// The chip over real estimates: a Claude Code pane (the recording helper under the agent's name)
// whose transcript counts 120,000 tokens.
class ContextChip : public test::TerminalPaneTest {
protected:
    ContextChip() {
        const auto script = tools.write("claude", std::string("#!/bin/sh\nexec '") + KELVRA_PTY_HELPER + "' record \"$@\"\n");
        fs::permissions(script, fs::perms::owner_all);
        ::setenv("PATH", (tools.path().string() + ":" + std::getenv("PATH")).c_str(), 1);
        AppSettings settings = model->settings();
        settings.memoryDistillOnClose = false;
        model->setSettings(settings);
        test::PaneOptions options;
        options.launchCommand = "claude " + (tools.path() / "read").string() + " raw alt paste banner";
        pane = openPane(std::move(options));
        EXPECT_TRUE(waitUntil([&] {
            const auto text = session(pane).fullScreenProgramText();
            return text && text->find("recorder ready") != std::string::npos && tracker(pane).agent() == CLIAgent::claude;
        }));
        test::writeClaudeTranscript(session(pane).hostWorkingDirectory(), kTokens, now());
        model->startMemory();
        EXPECT_TRUE(model->memory().contextEstimates().contains(pane));
    }

    static constexpr std::int64_t kTokens = 120000;
    test::TempDir tools{"kelvra-chip-agents"};
    Uuid pane;
};

TEST_F(ContextChip, ShowsAtExactlyTheThresholdAndHidesOneTokenBelow) {
    QWidget host;
    auto* atThreshold = new RecycleContextChip(model->memory(), pane, kTokens, model->theme(), &host);
    auto* aboveIt = new RecycleContextChip(model->memory(), pane, kTokens + 1, model->theme(), &host);
    auto* otherPane = new RecycleContextChip(model->memory(), Uuid::random(), 1, model->theme(), &host);
    host.show();
    EXPECT_TRUE(atThreshold->isVisible());
    EXPECT_FALSE(aboveIt->isVisible());
    EXPECT_FALSE(otherPane->isVisible()) << "a pane without an estimate";
    EXPECT_EQ(MemoryModel::recycleChipThreshold(model->settings()), 100000);
    AppSettings settings = model->settings();
    settings.memoryRecycleNudgeEnabled = false;
    EXPECT_EQ(MemoryModel::recycleChipThreshold(settings), std::nullopt) << "no chip while the nudge is off";
}

TEST_F(ContextChip, StartsARecycleIsDimmedWhileItRunsAndGoesWithTheEstimate) {
    QWidget host;
    auto* chip = new RecycleContextChip(model->memory(), pane, 100000, model->theme(), &host);
    host.show();
    ASSERT_TRUE(chip->isVisible());
    EXPECT_TRUE(chip->isEnabled());
    EXPECT_EQ(chip->toolTip(), QStringLiteral("Context is ~120K tokens \u2014 every message re-reads all of it. Click to "
                                              "recycle: distill this session, clear the agent, and stage a fresh "
                                              "briefing."));
    for (const char* themeName : {"Dark", "Light"}) {
        chip->setTheme(Theme::named(themeName));
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, Theme::named(themeName).background.toQColor());
        host.setPalette(palette);
        host.resize(chip->sizeHint() + QSize(16, 12));
        chip->move(8, 6);
        EXPECT_FALSE(savePicture(host, QStringLiteral("recycle-chip-") + themeName).isEmpty());
    }
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_TRUE(model->memory().recyclingPaneIDs().contains(pane));
    EXPECT_TRUE(chip->isVisible());
    EXPECT_FALSE(chip->isEnabled()) << "dimmed while the recycle runs";
    ASSERT_TRUE(waitUntil([&] { return model->activeModal().has_value(); })) << "review is on by default";
    model->memory().cancelRecycle(pane);
    EXPECT_TRUE(chip->isEnabled());
    // The nudge switched off drops the estimates: the chip goes.
    AppSettings settings = model->settings();
    settings.memoryRecycleNudgeEnabled = false;
    model->setSettings(settings);
    model->memory().start();
    EXPECT_FALSE(chip->isVisible());
}

} // namespace
} // namespace kelvra
