#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "crew-kit/CrewOp.h"
#include "crew-kit/CrewRequest.h"
#include "crew-kit/CrewResponse.h"
#include "crew-kit/CrewSocketPaths.h"

namespace kelvra::crew {

// Decides where a crew tool's requests go: finds, by a "hello" handshake, the one running
// application that recognises the calling pane, remembers its socket, and repeats an attempt only
// where repeating cannot do harm. The command line builds one per run; the MCP server keeps one
// for its life. Used from one thread at a time; every call blocks until its exchanges end.
class CrewTransport final {
public:
    // One exchange: request, socket path, time-out in seconds. Throws CrewSocketError.
    using Sender = std::function<CrewResponse(const CrewRequest&, const std::string&, double)>;

    static constexpr const char* unreachableText =
        "Kelvra isn't reachable from this shell. The crew tools only work inside a workspace pane of the "
        "running Kelvra app.";
    static constexpr const char* unansweredText =
        "Kelvra did not answer in time, so this may or may not have been carried out. Check with list_agents "
        "before you try again.";
    static constexpr const char* notInWorkspaceText = "This shell is not inside a Kelvra workspace with a crew.";

    CrewTransport(std::vector<std::string> candidates, std::optional<std::string> pane,
                  std::optional<std::string> token, std::string client, Sender sender = {});
    // For the current shell: candidates from the environment and the user's home directory, the
    // pane and token variables as they are.
    CrewTransport(const CrewEnvironment& environment, std::string client);

    // The handshake: a recognising answer binds the transport to that socket; otherwise the
    // first answer (or none when no socket answered) and the transport is unbound.
    std::optional<CrewResponse> hello();
    // None means no application could be reached.
    std::optional<CrewResponse> send(CrewOp op, const CrewArgs& args);

    const std::vector<std::string>& candidates() const { return m_candidates; }
    const std::optional<std::string>& boundPath() const { return m_boundPath; }

    double helloTimeout = 5.0;  // the most one candidate gets during a handshake
    double helloBudget = 8.0;   // the most a whole handshake may take
    double requestTimeout = 120.0;

private:
    CrewRequest makeRequest(CrewOp op, const CrewArgs& args) const;

    std::vector<std::string> m_candidates;
    std::optional<std::string> m_pane;
    std::optional<std::string> m_token;
    std::string m_client;
    Sender m_sender;
    std::optional<std::string> m_boundPath;
};

} // namespace kelvra::crew
