// A native-terminal pane on the libghostty-vt engine, over a real pseudo-terminal and bash.
#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "Terminal/TerminalFindModel.h"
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
