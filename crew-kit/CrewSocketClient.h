#pragma once

#include <string>

#include "crew-kit/CrewRequest.h"
#include "crew-kit/CrewResponse.h"

namespace kelvra::crew {

// One exchange with a crew socket: connect, write one request line, read one answer, close.
namespace CrewSocketClient {

// Throws CrewSocketError. Before anything is sent, the path must be a socket owned by this user
// and the connected peer must run as this user, so a pane's token never reaches a stranger's
// socket; either check failing is connectFailed(EPERM). `timeoutSeconds` bounds each single
// send and receive, not the whole exchange.
CrewResponse send(const CrewRequest& request, const std::string& socketPath, double timeoutSeconds);

} // namespace CrewSocketClient
} // namespace kelvra::crew
