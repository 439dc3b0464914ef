#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "CrewTestApp.h"
#include "crew-kit/CrewSocketClient.h"
#include "crew-kit/CrewSocketError.h"
#include "crew-kit/CrewSocketIO.h"
#include "crew-kit/CrewTransport.h"
#include "support/TempDir.h"

namespace kelvra::crew {
namespace {

using fixture::CrewTestApp;

class CrewTransportTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (m_dir.path() / name).string(); }

    // A socket file nobody listens on any more: connecting is refused.
    std::string deadSocket(const std::string& name) {
        const auto file = path(name);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const auto address = *CrewSocketIO::address(file);
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        return file;
    }

    // A socket that accepts connections into its backlog but never answers.
    std::string silentSocket(const std::string& name) {
        const auto file = path(name);
        m_silentFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const auto address = *CrewSocketIO::address(file);
        EXPECT_EQ(::bind(m_silentFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_silentFd, 8), 0);
        return file;
    }

    CrewTransport transport(std::vector<std::string> candidates) {
        return CrewTransport(std::move(candidates), "PANE", "TOKEN", "cli");
    }

    void TearDown() override {
        if (m_silentFd >= 0)
            ::close(m_silentFd);
    }

    test::TempDir m_dir{"crew"};
    int m_silentFd = -1;
};

TEST_F(CrewTransportTest, NoCandidateGivesNothing) {
    EXPECT_FALSE(transport({}).send(CrewOp::list, {}));
}

TEST_F(CrewTransportTest, DeadSocketFallsThroughToTheNextCandidateWhichGetsTheOperation) {
    CrewTestApp app(path("b.sock"));
    app.listener().start();
    auto crew = transport({deadSocket("a.sock"), path("b.sock")});
    const auto answer = crew.send(CrewOp::send, {{"to", "all"}, {"message", "hi"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, "did send");
    EXPECT_EQ(crew.boundPath(), path("b.sock"));
    const auto sent = app.received().back();
    EXPECT_EQ(sent, CrewRequest("send", {{"to", "all"}, {"message", "hi"}}, "PANE", "TOKEN", "cli"));
}

TEST_F(CrewTransportTest, UnrecognisingAnswerIsTheFallbackWhileASecondAppBinds) {
    CrewTestApp stranger(path("a.sock"), false, "Not mine.");
    CrewTestApp home(path("b.sock"));
    stranger.listener().start();
    home.listener().start();
    auto crew = transport({path("a.sock"), path("b.sock")});
    EXPECT_EQ(crew.send(CrewOp::list, {})->text, "did list");
    EXPECT_EQ(stranger.count("list"), 0u);
    EXPECT_EQ(home.count("list"), 1u);
    // Bound now: the next operation needs no handshake.
    crew.send(CrewOp::whoami, {});
    EXPECT_EQ(home.count("hello"), 1u);
}

TEST_F(CrewTransportTest, EveryAppRefusingGivesTheFirstRefusalAndSendsNoOperation) {
    CrewTestApp first(path("a.sock"), false, "First says no.");
    CrewTestApp second(path("b.sock"), false, "Second says no.");
    first.listener().start();
    second.listener().start();
    auto crew = transport({path("a.sock"), path("b.sock")});
    EXPECT_EQ(crew.send(CrewOp::send, {}), CrewResponse::failure("First says no."));
    EXPECT_EQ(first.count("send") + second.count("send"), 0u);
    EXPECT_FALSE(crew.boundPath());

    CrewTestApp silent(path("c.sock"), false, "");
    silent.listener().start();
    auto other = transport({path("c.sock")});
    EXPECT_EQ(other.send(CrewOp::list, {}), CrewResponse::failure(CrewTransport::notInWorkspaceText));
}

TEST_F(CrewTransportTest, HelloThroughSendGivesAnUnrecognisingAnswerUnchanged) {
    CrewTestApp stranger(path("a.sock"), false, "Not mine.");
    stranger.listener().start();
    auto crew = transport({path("a.sock")});
    EXPECT_EQ(crew.send(CrewOp::hello, {}), (CrewResponse{true, "Not mine.", false, std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(CrewTransportTest, HandshakeBudgetStopsAskingWhenTooLittleTimeIsLeft) {
    CrewTestApp home(path("b.sock"));
    home.listener().start();
    auto crew = transport({silentSocket("a.sock"), path("b.sock")});
    crew.helloTimeout = 0.3;
    crew.helloBudget = 0.45; // after the silent one, at most 0.15 s is left: below the 0.2 s floor
    EXPECT_FALSE(crew.send(CrewOp::list, {}));
    EXPECT_EQ(home.received().size(), 0u);

    crew.helloBudget = 2.0; // enough left over for the second candidate
    EXPECT_EQ(crew.send(CrewOp::list, {})->text, "did list");
}

TEST_F(CrewTransportTest, UnansweredSendIsNotRepeatedAndTheNextCallGreetsAgain) {
    CrewTestApp app(path("a.sock"));
    app.setAnswer([](const CrewRequest& request, CrewSocketListener::Reply reply) {
        if (request.op != "send")
            reply(CrewResponse::success("did " + request.op));
    });
    app.listener().start();
    auto crew = transport({path("a.sock")});
    crew.requestTimeout = 0.3;
    EXPECT_EQ(crew.send(CrewOp::send, {}), CrewResponse::failure(CrewTransport::unansweredText));
    EXPECT_EQ(app.count("send"), 1u);
    EXPECT_FALSE(crew.boundPath());
    EXPECT_EQ(crew.send(CrewOp::list, {})->text, "did list");
    EXPECT_EQ(app.count("hello"), 2u);
}

struct RetryRow {
    const char* name;
    CrewOp op;
    bool repeated;
};

class CrewTransportRetry : public CrewTransportTest, public ::testing::WithParamInterface<RetryRow> {};

TEST_P(CrewTransportRetry, ClosedConnectionIsRetriedOnlyForOpsWithoutLastingEffect) {
    CrewTestApp app(path("a.sock"));
    std::atomic<int> attempts{0};
    // The first attempt of any operation is dropped unanswered.
    app.setAnswer([&](const CrewRequest& request, CrewSocketListener::Reply reply) {
        if (attempts++ > 0)
            reply(CrewResponse::success("did " + request.op));
    });
    app.listener().setHandlerDeadline(0.1);
    app.listener().start();
    auto crew = transport({path("a.sock")});
    const auto answer = crew.send(GetParam().op, {});
    const std::string raw(CrewOps::rawValue(GetParam().op));
    if (GetParam().repeated) {
        EXPECT_EQ(answer, CrewResponse::success("did " + raw));
        EXPECT_EQ(app.count(raw), 2u);
        EXPECT_EQ(app.count("hello"), 2u);
    } else {
        EXPECT_EQ(answer, CrewResponse::failure(CrewTransport::unansweredText));
        EXPECT_EQ(app.count(raw), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CrewTransportRetry,
                         ::testing::Values(RetryRow{"Whoami", CrewOp::whoami, true}, RetryRow{"List", CrewOp::list, true},
                                           RetryRow{"Read", CrewOp::read, true}, RetryRow{"Send", CrewOp::send, false},
                                           RetryRow{"Inbox", CrewOp::inbox, false}, RetryRow{"Spawn", CrewOp::spawn, false},
                                           RetryRow{"Interrupt", CrewOp::interrupt, false},
                                           RetryRow{"Dismiss", CrewOp::dismiss, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CrewTransportTest, RefusedConnectionOfASendIsResentToAnotherAppThatKnowsTheCaller) {
    auto first = std::make_unique<CrewTestApp>(path("a.sock"));
    CrewTestApp second(path("b.sock"));
    first->listener().start();
    second.listener().start();
    auto crew = transport({path("a.sock"), path("b.sock")});
    crew.send(CrewOp::whoami, {});
    ASSERT_EQ(crew.boundPath(), path("a.sock"));
    first.reset(); // the application quit
    EXPECT_EQ(crew.send(CrewOp::send, {})->text, "did send");
    EXPECT_EQ(second.count("send"), 1u);
    EXPECT_EQ(crew.boundPath(), path("b.sock"));
}

TEST_F(CrewTransportTest, EnvironmentGivesCandidatesPaneAndToken) {
    CrewTestApp app(path("a.sock"));
    app.listener().start();
    CrewTransport crew(CrewEnvironment{{"KELVRA_CREW_SOCKET", path("a.sock")}, {"KELVRA_CREW_PANE", ""}, {"KELVRA_CREW_TOKEN", "T"}},
                       "mcp");
    EXPECT_EQ(crew.candidates(), (std::vector<std::string>{path("a.sock")}));
    crew.send(CrewOp::list, {});
    EXPECT_EQ(app.received().back(), CrewRequest("list", {}, "", "T", "mcp"));
}

// A server that answers every connection with fixed bytes.
void serveOnce(int listenFd, std::string bytes) {
    const int fd = ::accept(listenFd, nullptr, nullptr);
    char buffer[4096];
    (void)::read(fd, buffer, sizeof buffer);
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::close(fd);
}

TEST_F(CrewTransportTest, ClientReportsGarbageAnswersAsMalformed) {
    const auto file = silentSocket("a.sock");
    std::thread server(serveOnce, m_silentFd, "not json\n");
    try {
        CrewSocketClient::send(CrewRequest("list"), file, 5);
        FAIL();
    } catch (const CrewSocketError& error) {
        EXPECT_EQ(error.kind(), CrewSocketError::Kind::malformed);
    }
    server.join();
}

TEST_F(CrewTransportTest, ClientRefusesSocketsThatAreNotTheUsersOwn) {
    const auto plainFile = m_dir.write("plain", "x");
    try {
        CrewSocketClient::send(CrewRequest("list"), plainFile.string(), 5);
        FAIL();
    } catch (const CrewSocketError& error) {
        EXPECT_EQ(error, CrewSocketError(CrewSocketError::Kind::connectFailed, ENOTSOCK));
    }
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to give the socket to another user";
    CrewTestApp app(path("a.sock"));
    app.listener().start();
    ASSERT_EQ(::chown(path("a.sock").c_str(), 65534, 65534), 0);
    try {
        CrewSocketClient::send(CrewRequest("hello", {}, "P", "SECRET"), path("a.sock"), 5);
        FAIL();
    } catch (const CrewSocketError& error) {
        EXPECT_EQ(error, CrewSocketError(CrewSocketError::Kind::connectFailed, EPERM));
    }
    EXPECT_TRUE(app.received().empty()) << "the token went to a foreign socket";
}

} // namespace
} // namespace kelvra::crew
