// A stand-in for the application's end of the crew socket, for tests and benchmarks that run
// kelvra-crew as a real process. It answers "hello" as told on its command line and echoes every
// other request back as JSON, so callers can see exactly what arrived.
//
//   crew_fake_app <socket-path> [always | never | lineage:<pid>]
//
// "lineage:<pid>" recognises a caller only when <pid> is among its ancestors, the way the
// application finds a pane from the peer process. Prints "ready" once listening and serves until
// its standard input closes.

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "crew-kit/CrewProcessTree.h"
#include "crew-kit/CrewSocketError.h"
#include "crew-kit/CrewSocketListener.h"

using namespace kelvra::crew;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: crew_fake_app <socket-path> [always|never|lineage:<pid>]\n");
        return 64;
    }
    const std::string mode = argc > 2 ? argv[2] : "always";
    CrewSocketListener listener(argv[1], [mode](CrewRequest request, CrewSocketListener::Peer peer,
                                                CrewSocketListener::Reply reply) {
        if (request.op == "hello") {
            bool recognized = mode == "always";
            if (mode.starts_with("lineage:") && peer.processID) {
                const auto ancestor = std::stoi(mode.substr(8));
                const auto chain = CrewProcessTree::lineage(*peer.processID, 64);
                recognized = std::find(chain.begin(), chain.end(), ancestor) != chain.end();
            }
            if (recognized)
                reply(CrewResponse{true, "You are Ada, a worker.", true, "Ada", "worker", "Crew briefing for Ada."});
            else
                reply(CrewResponse{true, "This shell is not in a Kelvra crew.", false, std::nullopt, std::nullopt,
                                   std::nullopt});
            return;
        }
        if (auto it = request.args.find("message"); it != request.args.end() && it->second == "refuse") {
            reply(CrewResponse::failure("Refused: " + request.op));
            return;
        }
        nlohmann::json echo{{"op", request.op}, {"args", request.args}};
        echo["client"] = request.client ? nlohmann::json(*request.client) : nlohmann::json();
        echo["pane"] = request.pane ? nlohmann::json(*request.pane) : nlohmann::json();
        echo["token"] = request.token ? nlohmann::json(*request.token) : nlohmann::json();
        reply(CrewResponse::success(echo.dump()));
    });
    try {
        listener.start();
    } catch (const CrewSocketError& error) {
        std::fprintf(stderr, "crew_fake_app: %s\n", error.description().c_str());
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}
