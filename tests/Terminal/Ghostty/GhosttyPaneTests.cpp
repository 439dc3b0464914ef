// A native-terminal pane on the libghostty-vt engine, over a real pseudo-terminal and bash; and
// what a real program's wide characters read as on either engine.
#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "Terminal/TerminalFindModel.h"
#include "Terminal/TerminalOutputText.h"
#include "Terminal/TerminalSession.h"
#include "support/TempDir.h"

using namespace kelvra;
using namespace std::chrono_literals;

namespace {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// What the pane view gives find: the session's grid, as a native terminal always shows it.
class SessionFindSource final : public TerminalFindSource {
public:
    explicit SessionFindSource(TerminalSession& session) : m_session(session) {}

    bool showsGrid() const override { return true; }
    const std::vector<Block>& blocks() const override { return m_session.blocks(); }
    const std::optional<Block>& currentBlock() const override { return m_session.currentBlock(); }
    std::int64_t rows() const override { return m_session.rows(); }
    GridEngine& grid() override { return m_session.grid(); }
    void publishGridIfChanged() override { m_session.publishGridIfChanged(); }
    QObject* lifetimeObject() override { return &m_session; }

private:
    TerminalSession& m_session;
};

class NativePane : public ::testing::Test {
protected:
    NativePane()
        : shell("SHELL", "/bin/bash"),
          session(Uuid::random(), dir.path().string(), TerminalEnginePreference::automatic, true, std::nullopt) {}

    ~NativePane() override {
        session.terminate();
        waitUntil([&] { return !session.isShellRunning(); }, 5s);
    }

    bool frameShows(const std::string& text) {
        for (const auto& line : session.gridFrame().lines)
            if (line.plainText() == text)
                return true;
        return false;
    }

    test::TempDir dir;
    test::ScopedEnv shell;
    TerminalSession session;
};

} // namespace

TEST_F(NativePane, SeqOutputIsKeptInScrollbackAndFindRevealsIt) {
    // clear empties the scrollback (CSI 3 J), so the first kept row is seq's first line.
    session.start("clear; seq 1 2000", {}, {});
    ASSERT_TRUE(waitUntil([&] {
        const auto snapshot = session.grid().bufferSnapshot();
        return snapshot.lines.size() > 2000 && snapshot.lines[1999] == "2000";
    })) << "seq's output never reached the grid";

    session.grid().scrollViewportToTop();
    session.publishGridIfChanged();
    EXPECT_EQ(session.gridFrame().viewportTop, 0);
    ASSERT_FALSE(session.gridFrame().lines.empty());
    EXPECT_EQ(session.gridFrame().lines[0].plainText(), "1");

    session.grid().scrollViewportToBottom();
    session.publishGridIfChanged();
    EXPECT_FALSE(frameShows("1234"));
    SessionFindSource source(session);
    TerminalFindModel find;
    find.setQuery("1234");
    find.refresh(source);
    ASSERT_FALSE(find.matches().empty());
    const auto* match = std::get_if<TerminalFindModel::GridMatch>(&find.matches()[std::size_t(find.currentIndex())]);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->row, 1233);
    find.revealCurrent(source);
    EXPECT_TRUE(frameShows("1234"));
}

namespace {

// A native-terminal pane on the engine of the test's parameter.
class WideCharacterPane : public ::testing::TestWithParam<TerminalEnginePreference> {
protected:
    WideCharacterPane()
        : shell("SHELL", "/bin/bash"),
          session(Uuid::random(), dir.path().string(), GetParam(), true, std::nullopt) {}

    ~WideCharacterPane() override {
        session.terminate();
        waitUntil([&] { return !session.isShellRunning(); }, 5s);
    }

    std::string rowText(std::size_t row) const {
        const auto& lines = session.gridFrame().lines;
        return row < lines.size()
                   ? std::string(TerminalOutputText::withoutTrailingSpaces(lines[row].plainText()))
                   : "";
    }

    test::TempDir dir;
    test::ScopedEnv shell;
    TerminalSession session;
};

// printf's octal escapes for the bytes beyond ASCII, so that what is typed into the shell is ASCII.
std::string printfEscaped(std::string_view text) {
    std::string out;
    for (const unsigned char byte : text) {
        if (byte < 0x80) {
            out += char(byte);
            continue;
        }
        out += '\\';
        out += char('0' + (byte >> 6));
        out += char('0' + ((byte >> 3) & 7));
        out += char('0' + (byte & 7));
    }
    return out;
}

const std::string kKanjiKana = "\xE6\xBC\xA2\xE5\xAD\x97 \xE3\x81\x8B\xE3\x81\xAA"; // 漢字 かな
const std::string kEmoji = "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89 ok";                   // 😀🎉 ok

} // namespace

TEST_P(WideCharacterPane, CopyAndFindSeeTheTextAsPrinted) {
    session.start("clear; printf '" + printfEscaped(kKanjiKana + "\\n" + kEmoji) + "\\nend\\n'", {}, {});
    ASSERT_TRUE(waitUntil([&] {
        session.publishGridIfChanged();
        return rowText(2) == "end";
    })) << "printf's output never reached the grid";
    EXPECT_EQ(rowText(0), kKanjiKana);
    EXPECT_EQ(rowText(1), kEmoji);

    const GridSelection firstTwoRows{{0, 0}, {1, session.gridFrame().columns - 1}};
    EXPECT_EQ(session.gridSelectionText(firstTwoRows), kKanjiKana + "\n" + kEmoji);
    EXPECT_EQ(session.copyOutputText().substr(0, kKanjiKana.size()), kKanjiKana);

    SessionFindSource source(session);
    TerminalFindModel find;
    find.setQuery(QString::fromUtf8("\xE5\xAD\x97 \xE3\x81\x8B")); // 字 か
    find.refresh(source);
    ASSERT_EQ(find.matches().size(), 1u);
    const auto* match = std::get_if<TerminalFindModel::GridMatch>(&find.matches()[0]);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->columns, (TerminalColumnSpan{1, 3}));
    find.setQuery(QString::fromUtf8("\xF0\x9F\x8E\x89 ok")); // 🎉 ok
    find.refresh(source);
    EXPECT_EQ(find.matches().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Engines, WideCharacterPane,
                         ::testing::Values(TerminalEnginePreference::builtin,
                                           TerminalEnginePreference::ghostty),
                         [](const auto& row) { return std::string(rawValue(row.param)); });
