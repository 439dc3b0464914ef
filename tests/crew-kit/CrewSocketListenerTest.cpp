#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "CrewTestApp.h"
#include "crew-kit/CrewSocketClient.h"
#include "crew-kit/CrewSocketError.h"
#include "crew-kit/CrewSocketIO.h"
#include "crew-kit/CrewWire.h"
#include "support/TempDir.h"

namespace kelvra::crew {
namespace {

namespace fs = std::filesystem;
using fixture::CrewTestApp;
using fixture::Latch;
using fixture::rawExchange;

const std::string kMalformedLine = "{\"ok\":false,\"text\":\"Malformed request.\"}\n";

// Spins until `done` holds; false when 30 seconds pass first.
bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A request whose connection and line are already with the listener when the constructor
// returns; its answer is read later.
class SentRequest final {
public:
    SentRequest(const std::string& path, const std::string& line)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const auto address = *CrewSocketIO::address(path);
        CrewSocketIO::setTimeouts(m_fd, 30);
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      ::send(m_fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size());
    }
    ~SentRequest() { ::close(m_fd); }
    SentRequest(const SentRequest&) = delete;
    SentRequest& operator=(const SentRequest&) = delete;

    bool connected() const { return m_connected; }
    // Everything the listener writes until it closes.
    std::string answer() {
        std::string received;
        char buffer[4096];
        for (ssize_t count; (count = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            received.append(buffer, std::size_t(count));
        return received;
    }

private:
    int m_fd;
    bool m_connected = false;
};

class CrewSocketListenerTest : public ::testing::Test {
protected:
    std::string socketPath(const char* name = "crew.sock") const { return (m_dir.path() / name).string(); }
    test::TempDir m_dir{"crew"};
};

TEST_F(CrewSocketListenerTest, StartTwiceBindsOnceAndReplacesAStaleSocketWithMode0600) {
    // A stale socket file of an earlier run.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const auto address = *CrewSocketIO::address(socketPath());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    CrewTestApp app(socketPath());
    app.listener().start();
    struct stat first {};
    ASSERT_EQ(::stat(socketPath().c_str(), &first), 0);
    EXPECT_EQ(first.st_mode & 0777, 0600u);
    app.listener().start();
    struct stat second {};
    ASSERT_EQ(::stat(socketPath().c_str(), &second), 0);
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_EQ(CrewSocketClient::send(CrewRequest("list"), socketPath(), 5).text, "did list");
    app.listener().stop();
    EXPECT_FALSE(fs::exists(socketPath()));
    EXPECT_FALSE(app.listener().isRunning());
}

TEST_F(CrewSocketListenerTest, RefusesToDeleteAFileThatIsNotASocket) {
    const auto file = m_dir.write("crew.sock", "precious");
    CrewTestApp app(file.string());
    try {
        app.listener().start();
        FAIL() << "started over a regular file";
    } catch (const CrewSocketError& error) {
        EXPECT_EQ(error, CrewSocketError(CrewSocketError::Kind::bindFailed, EEXIST));
    }
    EXPECT_EQ(test::readFile(file), "precious");
    EXPECT_FALSE(app.listener().isRunning());
}

TEST_F(CrewSocketListenerTest, PathErrorsAreTyped) {
    CrewTestApp tooLong("/tmp/" + std::string(120, 'x'));
    try {
        tooLong.listener().start();
        FAIL();
    } catch (const CrewSocketError& error) {
        EXPECT_EQ(error.kind(), CrewSocketError::Kind::pathTooLong);
    }
    CrewTestApp missingDirectory(socketPath("no/such/dir.sock"));
    try {
        missingDirectory.listener().start();
        FAIL();
    } catch (const CrewSocketError& error) {
        EXPECT_EQ(error, CrewSocketError(CrewSocketError::Kind::bindFailed, ENOENT));
        EXPECT_EQ(error.description(), "bindFailed(" + std::to_string(ENOENT) + ")");
    }
}

TEST_F(CrewSocketListenerTest, SecondListenerTakesThePathOverAndKeepsItWhenTheFirstStops) {
    CrewTestApp first(socketPath());
    CrewTestApp second(socketPath(), false, "second");
    first.listener().start();
    second.listener().start();
    first.listener().stop();
    ASSERT_TRUE(fs::exists(socketPath()));
    EXPECT_EQ(CrewSocketClient::send(CrewRequest("hello"), socketPath(), 5).text, "second");
}

TEST_F(CrewSocketListenerTest, StopLeavesAFileSomeoneElsePutAtThePath) {
    CrewTestApp app(socketPath());
    app.listener().start();
    fs::remove(socketPath());
    m_dir.write("crew.sock", "other");
    app.listener().stop();
    EXPECT_EQ(test::readFile(socketPath()), "other");
}

struct MalformedRow {
    const char* name;
    std::string bytes;
    bool shutWrite;
};

class CrewSocketListenerMalformed : public CrewSocketListenerTest,
                                    public ::testing::WithParamInterface<MalformedRow> {};

TEST_P(CrewSocketListenerMalformed, AnswersMalformedWithoutCallingTheHandler) {
    CrewTestApp app(socketPath());
    app.listener().setRequestTimeout(0.2);
    app.listener().start();
    EXPECT_EQ(rawExchange(socketPath(), GetParam().bytes, GetParam().shutWrite), kMalformedLine);
    EXPECT_TRUE(app.received().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CrewSocketListenerMalformed,
    ::testing::Values(MalformedRow{"Silence", "", false},
                      MalformedRow{"ClosedWithoutBytes", "", true},
                      MalformedRow{"ResponseInsteadOfRequest", "{\"ok\":true,\"text\":\"x\"}\n", false},
                      MalformedRow{"EmptyLine", "\n", false},
                      MalformedRow{"NumberArgument", "{\"op\":\"read\",\"args\":{\"lines\":5}}\n", false},
                      MalformedRow{"OverLong", std::string(CrewWire::maxLineBytes + 20000, 'x'), false},
                      MalformedRow{"CutOffMidObject", "{\"op\":\"li", true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(CrewSocketListenerTest, LineOfExactlyTheLimitIsAcceptedAndBytesAfterTheFeedIgnored) {
    CrewTestApp app(socketPath());
    app.listener().start();
    const std::string head = "{\"op\":\"send\",\"args\":{\"message\":\"";
    const std::string tail = "\"}}";
    const std::string line = head + std::string(CrewWire::maxLineBytes - head.size() - tail.size(), 'm') + tail;
    ASSERT_EQ(line.size(), CrewWire::maxLineBytes);
    EXPECT_EQ(rawExchange(socketPath(), line + "\n{\"op\":\"list\"}\n", false), "{\"ok\":true,\"text\":\"did send\"}\n");
    ASSERT_EQ(app.received().size(), 1u);
    EXPECT_EQ(app.received()[0].args.at("message").size(), line.size() - head.size() - tail.size());
}

TEST_F(CrewSocketListenerTest, LineWithoutFeedIsReadWhenTheClientShutsItsWritingSide) {
    CrewTestApp app(socketPath());
    app.listener().start();
    EXPECT_EQ(rawExchange(socketPath(), "{\"op\":\"whoami\"}", true), "{\"ok\":true,\"text\":\"did whoami\"}\n");
}

TEST_F(CrewSocketListenerTest, HandlerLearnsThePeerProcess) {
    std::optional<CrewSocketListener::Peer> seen;
    CrewSocketListener listener(socketPath(), [&](CrewRequest, CrewSocketListener::Peer peer, CrewSocketListener::Reply reply) {
        seen = peer;
        reply(CrewResponse::success("ok"));
    });
    listener.start();
    CrewSocketClient::send(CrewRequest("list"), socketPath(), 5);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->processID, ::getpid());
}

TEST_F(CrewSocketListenerTest, SlowHandlerDoesNotDelayAnotherClient) {
    CrewTestApp app(socketPath());
    Latch release;
    app.setAnswer([&](const CrewRequest& request, CrewSocketListener::Reply reply) {
        if (request.op == "slow") {
            // Answer later from another thread, as the application answers from its main thread.
            std::thread([&release, reply] {
                release.wait();
                reply(CrewResponse::success("slow done"));
            }).detach();
        } else {
            reply(CrewResponse::success("fast done"));
        }
    });
    app.listener().start();
    std::string slowAnswer;
    std::thread slowClient([&] { slowAnswer = CrewSocketClient::send(CrewRequest("slow"), socketPath(), 30).text; });
    if (!waitUntil([&] { return app.count("slow") == 1; })) {
        release.open();
        slowClient.join();
        FAIL() << "the slow request never reached its handler";
    }
    EXPECT_EQ(CrewSocketClient::send(CrewRequest("fast"), socketPath(), 30).text, "fast done");
    EXPECT_TRUE(slowAnswer.empty());
    release.open();
    slowClient.join();
    EXPECT_EQ(slowAnswer, "slow done");
}

TEST_F(CrewSocketListenerTest, SixtyFourConcurrentClientsAreAllAnswered) {
    CrewTestApp app(socketPath());
    app.listener().start();
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 64; ++i)
        clients.emplace_back([&, i] {
            const auto op = "op" + std::to_string(i);
            try {
                if (CrewSocketClient::send(CrewRequest(op), socketPath(), 30).text == "did " + op)
                    ++answered;
            } catch (const CrewSocketError&) {
            }
        });
    for (auto& client : clients)
        client.join();
    EXPECT_EQ(answered.load(), 64);
}

TEST_F(CrewSocketListenerTest, HungHandlerIsClosedUnansweredAtItsDeadline) {
    CrewTestApp app(socketPath());
    app.setAnswer([](const CrewRequest&, CrewSocketListener::Reply) {});
    app.listener().setHandlerDeadline(0.2);
    app.listener().start();
    EXPECT_EQ(rawExchange(socketPath(), "{\"op\":\"send\"}\n", false), "");
}

TEST_F(CrewSocketListenerTest, ConnectionsBeyondTheCapWaitForAFreeSlot) {
    CrewTestApp app(socketPath());
    Latch release;
    app.setAnswer([&](const CrewRequest& request, CrewSocketListener::Reply reply) {
        if (request.op == "hold")
            release.wait();
        reply(CrewResponse::success("done " + request.op));
    });
    app.listener().setMaxConnections(1);
    app.listener().start();
    std::thread holder([&] { CrewSocketClient::send(CrewRequest("hold"), socketPath(), 30); });
    const auto finish = [&] {
        release.open();
        holder.join();
    };
    if (!waitUntil([&] { return app.count("hold") == 1; })) {
        finish();
        FAIL() << "the holding request never reached its handler";
    }

    SentRequest waiting(socketPath(), "{\"op\":\"next\"}\n");
    EXPECT_TRUE(waiting.connected());
    // A listener without the cap answers a request made after "next": by then the one under test
    // has had the same chance to serve "next", had it ignored its cap.
    CrewTestApp uncapped(socketPath("uncapped.sock"));
    uncapped.listener().start();
    EXPECT_EQ(CrewSocketClient::send(CrewRequest("later"), socketPath("uncapped.sock"), 30).text,
              "did later");
    EXPECT_EQ(app.count("next"), 0u) << "served beyond the cap";

    finish();
    EXPECT_EQ(waiting.answer(), "{\"ok\":true,\"text\":\"done next\"}\n");
}

TEST_F(CrewSocketListenerTest, PeerOfAnotherUserIsClosedOnWithoutAnAnswer) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    CrewTestApp app(socketPath());
    app.listener().start();
    // Let the other user reach the socket at all, so the listener's own check is what refuses.
    ::chmod(m_dir.path().c_str(), 0711);
    ::chmod(socketPath().c_str(), 0666);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        std::string received;
        try {
            received = rawExchange(socketPath(), "{\"op\":\"list\"}\n", false);
        } catch (...) {
            ::_exit(4);
        }
        (void)::write(pipeFds[1], received.data(), received.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    char buffer[64];
    EXPECT_EQ(::read(pipeFds[0], buffer, sizeof buffer), 0);
    ::close(pipeFds[0]);
    EXPECT_TRUE(app.received().empty());
}

TEST_F(CrewSocketListenerTest, DestroyingTheListenerWithAnAnswerPendingIsSafe) {
    Latch entered;
    std::optional<CrewSocketListener::Reply> kept;
    std::string answer = "unset";
    std::thread client;
    {
        CrewSocketListener listener(socketPath(), [&](CrewRequest, CrewSocketListener::Peer, CrewSocketListener::Reply reply) {
            kept = reply;
            entered.open();
        });
        listener.start();
        client = std::thread([&] {
            try {
                answer = CrewSocketClient::send(CrewRequest("send"), socketPath(), 10).text;
            } catch (const CrewSocketError&) {
                answer = "failed";
            }
        });
        entered.wait();
    }
    (*kept)(CrewResponse::success("late"));
    client.join();
    EXPECT_EQ(answer, "late");
}

} // namespace
} // namespace kelvra::crew
