#include "core/JsonRpcLineServer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <istream>
#include <ostream>

#include "core/JsonRpcError.h"
#include "core/TextTrim.h"

namespace kelvra {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A cheap count of brackets outside strings, before the parser builds anything: parsing is
// iterative, but copying, writing and freeing the value recurse once per level.
bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

std::string escapedSlashes(const std::string& compact) {
    // A solidus can only occur inside strings (never as JSON syntax, nor inside a UTF-8
    // multi-byte sequence), so escaping every one is exact.
    std::string out;
    out.reserve(compact.size() + 8);
    for (char c : compact) {
        if (c == '/')
            out += "\\/";
        else
            out += c;
    }
    return out;
}

} // namespace

JsonRpcLineServer::JsonRpcLineServer(ReplyForm form, Limits limits) : m_form(form), m_limits(limits) {}

void JsonRpcLineServer::addMethod(std::string name, Method method) {
    m_methods.insert_or_assign(std::move(name), std::move(method));
}

std::optional<std::string> JsonRpcLineServer::handle(std::string_view line) {
    json id; // null until the request's own id is known
    try {
        return dispatch(line, id);
    } catch (const JsonRpcError& error) {
        return errorReply(id, error.code(), error.what());
    } catch (const std::exception&) {
        return errorReply(id, JsonRpcError::internalError, "Internal error");
    }
}

std::optional<std::string> JsonRpcLineServer::dispatch(std::string_view line, json& id) {
    if (line.size() > m_limits.lineBytes)
        return tooLongReply();
    const std::string_view message = TextTrim::whitespaceAndNewlines(line);
    if (message.empty())
        return std::nullopt;
    if (nestsDeeperThan(message, m_limits.nestingDepth))
        throw JsonRpcError(JsonRpcError::parseError, "Parse error");
    const json request = json::parse(message.begin(), message.end(), nullptr, false);
    if (request.is_discarded() || !(request.is_object() || request.is_array()))
        throw JsonRpcError(JsonRpcError::parseError, "Parse error");
    if (request.is_array())
        throw JsonRpcError(JsonRpcError::invalidRequest, "Batch requests are not supported");

    const auto idMember = request.find("id");
    if (idMember == request.end())
        return std::nullopt; // a notification: nothing is run, nothing is answered
    id = *idMember;
    const auto methodMember = request.find("method");
    const std::string method =
        methodMember != request.end() && methodMember->is_string() ? methodMember->get<std::string>() : "";
    const auto handler = m_methods.find(method);
    if (handler == m_methods.end())
        throw JsonRpcError(JsonRpcError::methodNotFound, "Method not found: " + method);
    static const json noParams = json::object();
    const auto paramsMember = request.find("params");
    const json& params =
        paramsMember != request.end() && paramsMember->is_object() ? *paramsMember : noParams;
    return resultReply(id, handler->second(params));
}

void JsonRpcLineServer::serve(std::istream& in, std::ostream& out) {
    const auto answer = [&out](const std::optional<std::string>& reply) {
        if (!reply)
            return;
        out.write(reply->data(), static_cast<std::streamsize>(reply->size()));
        out.put('\n');
        out.flush();
    };
    std::streambuf& source = *in.rdbuf();
    char chunk[65536];
    std::string line;
    line.reserve(std::min(m_limits.lineBytes, sizeof chunk));
    bool dropping = false; // the current line went past the limit: the rest of it is read and dropped
    // sgetc waits for input; after it, in_avail counts what can be taken without waiting again.
    while (source.sgetc() != std::char_traits<char>::eof()) {
        const std::streamsize wanted = std::clamp<std::streamsize>(source.in_avail(), 1, sizeof chunk);
        std::string_view data(chunk, static_cast<std::size_t>(source.sgetn(chunk, wanted)));
        while (!data.empty()) {
            const std::size_t newline = data.find('\n');
            const std::string_view piece = data.substr(0, newline);
            if (!dropping && line.size() + piece.size() > m_limits.lineBytes) {
                dropping = true;
                line.clear();
                answer(tooLongReply());
            }
            if (!dropping) {
                // A long line grows to the limit in one step: doubling would overshoot it.
                if (line.size() + piece.size() > line.capacity())
                    line.reserve(m_limits.lineBytes);
                line.append(piece);
            }
            if (newline == std::string_view::npos)
                break;
            data.remove_prefix(newline + 1);
            if (!dropping)
                answer(handle(line));
            line.clear();
            dropping = false;
        }
    }
    if (!dropping)
        answer(handle(line)); // a last line without its line feed
}

std::string JsonRpcLineServer::resultReply(const json& id, Result result) const {
    ordered_json reply{{"jsonrpc", "2.0"}};
    reply["id"] = id;
    reply["result"] = std::move(result);
    return encode(reply);
}

std::string JsonRpcLineServer::errorReply(const json& id, int code, const std::string& message) const {
    ordered_json reply{{"jsonrpc", "2.0"}};
    reply["id"] = id;
    reply["error"] = ordered_json{{"code", code}, {"message", message}};
    return encode(reply);
}

std::string JsonRpcLineServer::tooLongReply() const {
    return errorReply(nullptr, JsonRpcError::parseError,
                      "Parse error: message longer than " + std::to_string(m_limits.lineBytes) + " bytes");
}

std::string JsonRpcLineServer::encode(const ordered_json& reply) const {
    if (m_form == ReplyForm::asBuilt)
        return reply.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    return escapedSlashes(json(reply).dump(-1, ' ', false, json::error_handler_t::replace));
}

} // namespace kelvra
