#include "Blocks/BlockView.h"
#include "Blocks/SelectableOutputText.h"
#include "Terminal/PseudoTerminal.h"
#include "Terminal/TerminalSession.h"
#include "support/ProcessProbe.h"
#include "support/QtWait.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTextDocument>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace kelvra {
namespace {

using namespace std::chrono_literals;
using BlockAction = BlockView::BlockAction;

Block finishedBlock(BlockStatus status, double seconds = 2) {
    Block block;
    block.command = "make test";
    block.workingDirectory = "/srv/project";
    block.startedAt = IsoDate::fromUnixSeconds(1'700'000'000);
    block.finishedAt = block.startedAt + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                             std::chrono::duration<double>(seconds));
    block.status = status;
    return block;
}

void addLines(Block& block, int count) {
    for (int i = 1; i <= count; ++i)
        block.outputLines.push_back(StyledLine{StyledRun{"line " + std::to_string(i), TextStyle::plain()}});
}

class BlockViewTest : public ::testing::Test {
protected:
    BlockView::Inputs inputs() {
        BlockView::Inputs in;
        in.theme = theme;
        in.fontSize = 13;
        in.showDivider = true;
        in.onAction = [this](BlockAction action) { actions.push_back(action); };
        return in;
    }
    BlockView& show(const Block& block, BlockView::Inputs in) {
        view.apply(block, in);
        view.resize(560, view.heightForWidth(560) > 0 ? view.heightForWidth(560) : view.sizeHint().height());
        view.move(3000, 3000); // away from the pointer, which would hover it
        view.show();
        QApplication::processEvents();
        return view;
    }
    QLabel* label(const QString& text) const {
        for (QLabel* candidate : view.findChildren<QLabel*>())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }
    bool shows(const QString& text) const {
        const QLabel* found = label(text);
        return found && found->isVisibleTo(&view);
    }
    QString textColor(const QString& text) const { return label(text) ? label(text)->styleSheet() : QString(); }
    static QString css(const Color& color) {
        const QColor c = color.toQColor();
        return QStringLiteral("color: rgba(%1, %2, %3, %4);").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
    }
    QLabel* glyph() const { return label(QStringLiteral(">")); }

    std::vector<BlockAction> actions;
    Theme theme = Theme::named("Dark");
    BlockView view;
};

// --- Duration -------------------------------------------------------------------------------

struct DurationRow {
    const char* name;
    double seconds;
    const char* text;
};

class DurationTest : public ::testing::TestWithParam<DurationRow> {};

TEST_P(DurationTest, Formats) { EXPECT_EQ(BlockView::formatDuration(GetParam().seconds), QString::fromUtf8(GetParam().text)); }

INSTANTIATE_TEST_SUITE_P(Rows, DurationTest,
                         ::testing::Values(DurationRow{"QuarterSecond", 0.25, "250ms"},
                                           DurationRow{"JustUnderASecond", 0.9996, "1000ms"},
                                           DurationRow{"OneSecond", 1, "1.0s"},
                                           DurationRow{"Seconds", 4.26, "4.3s"},
                                           DurationRow{"JustUnderAMinute", 59.96, "60.0s"},
                                           DurationRow{"OneMinute", 60, "1m 0s"},
                                           DurationRow{"MinutesTruncated", 125.9, "2m 5s"}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- Status -----------------------------------------------------------------------------------

enum class Paint { red, yellow, accent, dim, none };

struct StatusRow {
    const char* name;
    BlockStatus status;
    bool bookmarked;
    Paint glyph;
    Paint rail;
    const char* exitText; // "" when none shows
    Paint exitColor;
    bool cancelled;
};

class BlockStatusTest : public BlockViewTest, public ::testing::WithParamInterface<StatusRow> {
protected:
    std::optional<QColor> color(Paint paint) const {
        switch (paint) {
        case Paint::red:
            return theme.ansiNormal[1].toQColor();
        case Paint::yellow:
            return theme.ansiNormal[3].toQColor();
        case Paint::accent:
            return theme.accent.toQColor();
        case Paint::dim:
            return theme.foreground.withOpacity(0.55).toQColor();
        case Paint::none:
            break;
        }
        return std::nullopt;
    }
};

TEST_P(BlockStatusTest, GlyphRailAndExitTextFollowTheStatus) {
    const StatusRow& row = GetParam();
    Block block = finishedBlock(row.status);
    block.isBookmarked = row.bookmarked;
    show(block, inputs());
    view.setHovered(true);

    const QColor glyphColor = *color(row.glyph);
    EXPECT_EQ(glyph()->styleSheet(), css(Color{glyphColor.redF(), glyphColor.greenF(), glyphColor.blueF(), 1}));
    EXPECT_EQ(BlockView::railColor(block, theme), color(row.rail));
    const QString exitText = QString::fromUtf8(row.exitText);
    if (exitText.isEmpty()) {
        EXPECT_FALSE(label(QStringLiteral("exit 0")) && shows(QStringLiteral("exit 0")));
    } else {
        ASSERT_TRUE(shows(exitText));
        const QColor c = *color(row.exitColor);
        EXPECT_EQ(textColor(exitText), css(Color{c.redF(), c.greenF(), c.blueF(), c.alphaF()}));
    }
    EXPECT_EQ(shows(QStringLiteral("cancelled")), row.cancelled);
    EXPECT_TRUE(shows(QStringLiteral("2.0s"))) << "the duration shows for every finished or cancelled block";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BlockStatusTest,
    ::testing::Values(StatusRow{"Succeeded", BlockStatus::finished(0), false, Paint::accent, Paint::none, "", Paint::none, false},
                      StatusRow{"Failed", BlockStatus::finished(1), false, Paint::red, Paint::red, "exit 1", Paint::red, false},
                      StatusRow{"FailedBookmarkedStaysRed", BlockStatus::finished(2), true, Paint::red, Paint::red,
                                "exit 2", Paint::red, false},
                      StatusRow{"Interrupted", BlockStatus::finished(130), false, Paint::accent, Paint::none, "exit 130",
                                Paint::dim, false},
                      StatusRow{"BrokenPipeBookmarked", BlockStatus::finished(141), true, Paint::accent, Paint::yellow,
                                "exit 141", Paint::dim, false},
                      StatusRow{"Cancelled", BlockStatus::cancelled(), false, Paint::accent, Paint::none, "", Paint::none,
                                true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(BlockViewTest, MetadataShowsOnHoverOrWhileRunningAndShortDurationsAreLeftOut) {
    Block quick = finishedBlock(BlockStatus::finished(0), 0.04);
    quick.gitBranch = "main";
    show(quick, inputs());
    EXPECT_FALSE(shows(QStringLiteral("/srv/project")));
    view.setHovered(true);
    EXPECT_TRUE(shows(QStringLiteral("/srv/project")));
    EXPECT_TRUE(shows(QStringLiteral("main")));
    EXPECT_FALSE(shows(QStringLiteral("40ms"))) << "under 0.05 s";

    Block running = finishedBlock(BlockStatus::running());
    running.finishedAt.reset();
    view.setHovered(false);
    view.apply(running, inputs());
    EXPECT_TRUE(shows(QStringLiteral("/srv/project")));
    EXPECT_FALSE(shows(QStringLiteral("main")));
}

// --- Output window ----------------------------------------------------------------------------

TEST_F(BlockViewTest, ALiveBlockShowsItsLast500LinesWithFindPositionsRekeyed) {
    Block block = finishedBlock(BlockStatus::running());
    block.truncatedLineCount = 7;
    addLines(block, 501);
    BlockView::Inputs in = inputs();
    in.isLive = true;
    BlockFindHighlights find;
    find.outputLineRanges = {{0, {{0, 4}}}, {5, {{0, 4}}}};
    find.currentOutput = BlockFindHighlights::OutputPosition{0, {0, 4}};
    in.findHighlights = find;
    show(block, in);

    const QString text = view.outputText()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("line 2\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nline 501")));
    EXPECT_EQ(view.outputText()->lines().lineCount(), 500);
    EXPECT_TRUE(shows(QStringLiteral("\u2026 8 earlier lines trimmed \u2026")));
    // Line 5 of the block is line 4 of the window; the dropped line's match and the current
    // match on it are gone.
    const auto& painted = view.outputText()->findHighlights();
    ASSERT_EQ(painted.size(), 1u);
    const qsizetype lineFour = text.indexOf(QStringLiteral("line 6"));
    EXPECT_EQ(painted[0].range, (CopyOnSelectTextView::Range{lineFour, 4}));

    in.isLive = false;
    Block finished = block;
    finished.status = BlockStatus::finished(0);
    addLines(finished, 10'000 - 501);
    view.apply(finished, in);
    EXPECT_EQ(view.outputText()->lines().lineCount(), 10'000) << "a finished block shows whole";
    EXPECT_TRUE(shows(QStringLiteral("\u2026 7 earlier lines trimmed \u2026")));
}

TEST_F(BlockViewTest, AnEmptyCommandShowsInteractiveInputAndNoOutputShowsOnlyTheHeader) {
    Block block = finishedBlock(BlockStatus::finished(0));
    block.command.clear();
    block.truncatedLineCount = 12;
    BlockView::Inputs in = inputs();
    BlockFindHighlights find;
    find.commandRanges = {{0, 3}};
    in.findHighlights = find;
    show(block, in);
    QLabel* command = label(QStringLiteral("(interactive input)"));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->textFormat(), Qt::PlainText);
    EXPECT_FALSE(view.outputText()->isVisibleTo(&view));
    for (QLabel* candidate : view.findChildren<QLabel*>())
        EXPECT_FALSE(candidate->isVisibleTo(&view) && candidate->text().contains(QStringLiteral("trimmed")));
}

TEST_F(BlockViewTest, CommandsShowAsTypedAndFindMatchesAreHighlightedInThem) {
    Block block = finishedBlock(BlockStatus::finished(0));
    block.command = "echo <b>bold</b> && echo bold";
    show(block, inputs());
    ASSERT_TRUE(label(QString::fromStdString(block.command)));
    EXPECT_EQ(label(QString::fromStdString(block.command))->textFormat(), Qt::PlainText);

    BlockView::Inputs in = inputs();
    BlockFindHighlights find;
    find.commandRanges = {{8, 4}, {25, 4}, {40, 2}}; // the last does not fit the command
    find.currentCommandRange = TerminalFindRange{25, 4};
    in.findHighlights = find;
    view.apply(block, in);
    QLabel* command = nullptr;
    for (QLabel* candidate : view.findChildren<QLabel*>())
        if (candidate->textFormat() == Qt::RichText)
            command = candidate;
    ASSERT_TRUE(command);
    QTextDocument shown;
    shown.setHtml(command->text());
    EXPECT_EQ(shown.toPlainText(), QString::fromStdString(block.command)) << "markup is escaped";
    const QColor match = theme.ansiNormal[3].withOpacity(0.28).toQColor();
    const QColor current = theme.ansiNormal[3].withOpacity(0.6).toQColor();
    const auto backgroundAt = [&](int position) {
        QTextCursor cursor(&shown);
        cursor.setPosition(position + 1);
        return cursor.charFormat().background().color().rgba(); // 8 bits a channel, as markup carries them
    };
    EXPECT_EQ(backgroundAt(9), match.rgba());
    EXPECT_EQ(backgroundAt(26), current.rgba());
    EXPECT_NE(backgroundAt(2), match.rgba());
}

// --- Menu -------------------------------------------------------------------------------------

TEST_F(BlockViewTest, TheContextMenuSendsEachActionAndNamesTheBookmarkState) {
    Block block = finishedBlock(BlockStatus::finished(0));
    show(block, inputs());
    std::unique_ptr<QMenu> menu = view.makeContextMenu();
    std::vector<QString> titles;
    for (QAction* action : menu->actions()) {
        titles.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
        if (!action->isSeparator())
            action->trigger();
    }
    EXPECT_EQ(titles, (std::vector<QString>{"Copy command", "Copy output", "Copy both", "-", "Re-input command",
                                            "Re-input command with sudo", "-", "Bookmark block"}));
    EXPECT_EQ(actions, (std::vector<BlockAction>{BlockAction::copyCommand, BlockAction::copyOutput, BlockAction::copyBoth,
                                            BlockAction::reinputCommand, BlockAction::reinputCommandWithSudo,
                                            BlockAction::toggleBookmark}));
    block.isBookmarked = true;
    view.apply(block, inputs());
    EXPECT_EQ(view.makeContextMenu()->actions().back()->text(), QStringLiteral("Remove bookmark"));
}

// --- Pictures of real blocks -------------------------------------------------------------------

// Blocks recorded from a real bash session: coloured ls output, a failing command, a cancelled
// sleep; and a bookmarked one.
std::vector<Block> recordedBlocks() {
    test::TempDir dir;
    for (const char* name : {"alpha.txt", "beta.sh", "gamma"})
        std::ofstream(dir.path() / name) << "x";
    std::filesystem::create_directory(dir.path() / "src");
    test::ScopedEnv shell("SHELL", "/bin/bash");
    TerminalSession session(Uuid::random(), dir.path().string(), TerminalEnginePreference::builtin, false, std::nullopt);
    std::vector<Block> finished;
    session.onCommandFinished = [&](const Block& block) { finished.push_back(block); };
    const auto waitFor = [&](std::size_t count) {
        return test::waitUntil([&] { return finished.size() >= count && !session.currentBlock(); });
    };
    session.start("ls --color=always", {}, {});
    EXPECT_TRUE(waitFor(1));
    session.submit("ls missing-file");
    EXPECT_TRUE(waitFor(2));
    session.submit("sleep 30");
    EXPECT_TRUE(test::waitUntil([&] {
        return session.currentBlock() && test::programHoldsTerminal(session.pty().masterFD(), session.pty().childPID());
    }));
    std::optional<Block> running = session.currentBlock();
    for (int attempt = 0; attempt < 10 && !test::waitUntil([&] { return finished.size() >= 3; }, 2s); ++attempt)
        session.cancelCurrentCommand();
    session.terminate();
    test::waitUntil([&] { return !session.isShellRunning(); }, 5s);
    if (running)
        finished.push_back(*running);
    return finished;
}

TEST(BlockViewPictures, RecordedBlocksInTwoThemes) {
    std::vector<Block> blocks = recordedBlocks();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[1].status, BlockStatus::finished(2));
    EXPECT_EQ(blocks[2].status, BlockStatus::cancelled());
    EXPECT_TRUE(blocks[3].status.isRunning());
    Block bookmarked = blocks[0];
    bookmarked.isBookmarked = true;
    bookmarked.gitBranch = "main";

    const std::vector<std::pair<const char*, const Block*>> named{
        {"ls", &blocks[0]}, {"failed", &blocks[1]}, {"cancelled", &blocks[2]}, {"running", &blocks[3]},
        {"bookmarked", &bookmarked}};
    const QString folder = QStringLiteral(KELVRA_TEST_ARTIFACTS);
    QDir().mkpath(folder);
    for (const char* themeName : {"Dark", "Solarized Light"}) {
        const Theme& theme = Theme::named(themeName);
        for (const auto& [name, block] : named) {
            QWidget backdrop;
            backdrop.setAutoFillBackground(true);
            QPalette palette;
            palette.setColor(QPalette::Window, theme.background.toQColor());
            backdrop.setPalette(palette);
            auto* layout = new QVBoxLayout(&backdrop);
            layout->setContentsMargins(10, 10, 10, 10);
            auto* view = new BlockView;
            layout->addWidget(view);
            BlockView::Inputs in;
            in.theme = theme;
            in.showDivider = true;
            in.isLive = block->status.isRunning();
            view->apply(*block, in);
            const bool hovered = std::string(name) == "bookmarked";
            view->setHovered(hovered);
            view->finishAnimations();
            backdrop.resize(560, layout->totalHeightForWidth(560));
            backdrop.show();
            QApplication::processEvents();
            const QImage picture = backdrop.grab().toImage();
            EXPECT_TRUE(picture.save(folder + QStringLiteral("/block-%1-%2.png").arg(name, QString(themeName).replace(' ', '-'))));
        }
    }
}

} // namespace
} // namespace kelvra
