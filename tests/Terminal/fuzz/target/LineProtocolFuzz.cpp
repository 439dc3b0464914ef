// Any bytes as standard input of both MCP servers and of the line server under small limits, cut
// into arbitrary reads, and as lines on the crew socket: no crash, no undefined behaviour,
// bounded memory; every reply is one line holding one JSON-RPC reply, and what the crew wire
// decodes it encodes back to the same value.
#include "FuzzInputs.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/JsonRpcLineServer.h"
#include "crew-kit/CrewMCPServer.h"
#include "crew-kit/CrewWire.h"
#include "memory-kit/MemoryMCPServer.h"
#include "support/ReadsStreamBuf.h"

using namespace kelvra;
using nlohmann::json;

namespace {

std::vector<std::string> cutIntoReads(std::string_view bytes) {
    std::vector<std::string> reads;
    for (unsigned salt = bytes.empty() ? 0 : static_cast<unsigned char>(bytes.back()); !bytes.empty();
         ++salt) {
        const std::size_t length = readLength(bytes.size(), salt);
        reads.emplace_back(bytes.substr(0, length));
        bytes.remove_prefix(length);
    }
    return reads;
}

template <typename Server> void serveAndCheck(Server& server, std::string_view bytes) {
    test::ReadsStreamBuf input(cutIntoReads(bytes));
    std::istream in(&input);
    std::ostringstream out;
    server.serve(in, out);
    std::istringstream replies(out.str());
    for (std::string line; std::getline(replies, line);) {
        const json reply = json::parse(line);
        require(reply.is_object() && reply.size() == 3 && reply.at("jsonrpc") == "2.0" &&
                reply.contains("id"));
        require(reply.contains("result") != reply.contains("error"));
    }
    require(out.str().empty() || out.str().back() == '\n');
}

} // namespace

void fuzzCrewMcp(std::string_view bytes) {
    crew::CrewMCPServer server(bytes.size() % 2 == 0, [&](crew::CrewOp op, const crew::CrewArgs& args) {
        if (op == crew::CrewOp::hello)
            return std::optional<crew::CrewResponse>(
                crew::CrewResponse{true, "hi", bytes.size() % 3 == 0, {}, {}, {}});
        if (args.size() % 2 == 1)
            return std::optional<crew::CrewResponse>();
        return std::optional<crew::CrewResponse>(crew::CrewResponse{true, json(args).dump(), {}, {}, {}, {}});
    });
    serveAndCheck(server, bytes);
}

void fuzzMemoryMcp(std::string_view bytes) {
    // A store under /proc can be neither created nor written: the tools run, nothing lands on disk.
    memory::MemoryMCPServer server(memory::MemoryMCPServer::Config{
        memory::MemoryNoteStore("/proc/self/kelvra-fuzz-memory"), {}, "kelvra-memory", "1.1.0"});
    serveAndCheck(server, bytes);
}

void fuzzLineServerLimits(std::string_view bytes) {
    if (bytes.size() < 2)
        return;
    const auto form = bytes[0] & 1 ? JsonRpcLineServer::ReplyForm::asBuilt
                                   : JsonRpcLineServer::ReplyForm::sortedEscapedSlashes;
    JsonRpcLineServer server(
        form, {static_cast<unsigned char>(bytes[0]) / 2u, static_cast<unsigned char>(bytes[1]) % 16});
    server.addMethod("echo", [](const json& params) { return nlohmann::ordered_json(params); });
    server.addMethod("throws", [](const json& params) -> nlohmann::ordered_json {
        throw std::runtime_error(params.dump());
    });
    serveAndCheck(server, bytes.substr(2));
}

void fuzzCrewWire(std::string_view bytes) {
    std::istringstream lines{std::string(bytes)};
    for (std::string line; std::getline(lines, line);) {
        if (const auto request = crew::CrewWire::decodeRequest(line)) {
            const auto encoded = crew::CrewWire::encodeLine(*request);
            require(encoded && crew::CrewWire::decodeRequest(
                                   std::string_view(*encoded).substr(0, encoded->size() - 1)) == request);
        }
        if (const auto response = crew::CrewWire::decodeResponse(line)) {
            const auto encoded = crew::CrewWire::encodeLine(*response);
            require(encoded && crew::CrewWire::decodeResponse(
                                   std::string_view(*encoded).substr(0, encoded->size() - 1)) == response);
        }
    }
}
