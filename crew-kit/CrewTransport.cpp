#include "crew-kit/CrewTransport.h"

#include <algorithm>
#include <chrono>

#include "core/DataPaths.h"
#include "crew-kit/CrewSocketClient.h"
#include "crew-kit/CrewSocketError.h"

namespace kelvra::crew {

namespace {

std::optional<std::string> lookup(const CrewEnvironment& environment, const char* key) {
    if (auto it = environment.find(key); it != environment.end())
        return it->second;
    return std::nullopt;
}

bool isRecognising(const std::optional<CrewResponse>& response) {
    return response && response->recognized == true;
}

} // namespace

CrewTransport::CrewTransport(std::vector<std::string> candidates, std::optional<std::string> pane,
                             std::optional<std::string> token, std::string client, Sender sender)
    : m_candidates(std::move(candidates)), m_pane(std::move(pane)), m_token(std::move(token)),
      m_client(std::move(client)), m_sender(sender ? std::move(sender) : Sender(&CrewSocketClient::send)) {}

CrewTransport::CrewTransport(const CrewEnvironment& environment, std::string client)
    : CrewTransport(CrewSocketPaths::candidates(environment, DataPaths::homeDirectory()),
                    lookup(environment, CrewSocketPaths::paneEnvironmentKey),
                    lookup(environment, CrewSocketPaths::tokenEnvironmentKey), std::move(client)) {}

CrewRequest CrewTransport::makeRequest(CrewOp op, const CrewArgs& args) const {
    return CrewRequest(op, args, m_pane, m_token, m_client);
}

std::optional<CrewResponse> CrewTransport::hello() {
    const CrewRequest request = makeRequest(CrewOp::hello, {});
    std::vector<std::string> order;
    if (m_boundPath)
        order.push_back(*m_boundPath);
    for (const auto& candidate : m_candidates)
        if (!m_boundPath || candidate != *m_boundPath)
            order.push_back(candidate);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(helloBudget));
    std::optional<CrewResponse> fallback;
    for (const auto& socket : order) {
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0.2)
            break;
        std::optional<CrewResponse> answer;
        try {
            answer = m_sender(request, socket, std::min(left, helloTimeout));
        } catch (const CrewSocketError&) {
            continue;
        }
        if (isRecognising(answer)) {
            m_boundPath = socket;
            return answer;
        }
        if (!fallback)
            fallback = std::move(answer);
    }
    m_boundPath.reset();
    return fallback;
}

std::optional<CrewResponse> CrewTransport::send(CrewOp op, const CrewArgs& args) {
    if (op == CrewOp::hello)
        return hello();
    if (!m_boundPath) {
        auto greeting = hello();
        if (!greeting)
            return std::nullopt;
        if (!isRecognising(greeting))
            return CrewResponse::failure(greeting->text.empty() ? notInWorkspaceText : greeting->text);
    }
    const CrewRequest request = makeRequest(op, args);
    try {
        return m_sender(request, *m_boundPath, requestTimeout);
    } catch (const CrewSocketError& error) {
        m_boundPath.reset();
        if (error.kind() != CrewSocketError::Kind::connectFailed && !CrewOps::isSafeToRepeat(op))
            return CrewResponse::failure(unansweredText);
    }
    if (!isRecognising(hello()))
        return std::nullopt;
    try {
        return m_sender(request, *m_boundPath, requestTimeout);
    } catch (const CrewSocketError&) {
        return std::nullopt;
    }
}

} // namespace kelvra::crew
