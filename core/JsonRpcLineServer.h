#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kelvra {

// JSON-RPC 2.0 over a byte stream, one message per line, as both MCP tools speak it on standard
// input and output. It frames and bounds the lines, parses each message, runs the method it
// names and writes the reply; a tool only adds its methods. No message ever ends it: a line too
// long or nested too deeply is a parse error, a handler's exception an error reply with the
// request's id. Notifications (no id) are neither run nor answered; batches are refused. Owned
// by the tool's server, which adds its methods when it is made.
class JsonRpcLineServer final {
public:
    // A method's result, written with its members in the order built (see ReplyForm).
    using Result = nlohmann::ordered_json;
    // Runs one request. `params` is the request's params when they are an object, else an empty
    // object. Throws JsonRpcError to answer with that error instead of a result.
    using Method = std::function<Result(const nlohmann::json& params)>;

    // The byte form of the replies, always compact on one line with invalid UTF-8 replaced.
    enum class ReplyForm {
        asBuilt,              // members in the order they were built, "/" as it is
        sortedEscapedSlashes, // members sorted by name, "/" written as "\/"
    };

    struct Limits {
        std::size_t lineBytes; // longer lines are answered with a parse error and dropped unread
        int nestingDepth;      // arrays and objects nested deeper are a parse error
    };
    // No MCP request comes near either: the longest is a memory note of a few pages. They keep a
    // hostile line from exhausting memory, or the stack of the recursive JSON writer.
    static constexpr Limits defaultLimits{4 * 1024 * 1024, 256};

    explicit JsonRpcLineServer(ReplyForm form, Limits limits = defaultLimits);

    // A later method of the same name replaces the earlier one.
    void addMethod(std::string name, Method method);

    // The reply to one line (without its line feed), or none when no reply is due: a blank line
    // or a notification.
    std::optional<std::string> handle(std::string_view line);

    // Serves until `in` ends, writing each reply and a line feed to `out` and flushing it. Reads
    // in chunks and never holds more than one line of the limit's length.
    void serve(std::istream& in, std::ostream& out);

private:
    std::optional<std::string> dispatch(std::string_view line, nlohmann::json& id);
    std::string resultReply(const nlohmann::json& id, Result result) const;
    std::string errorReply(const nlohmann::json& id, int code, const std::string& message) const;
    std::string tooLongReply() const;
    std::string encode(const nlohmann::ordered_json& reply) const;

    ReplyForm m_form;
    Limits m_limits;
    std::map<std::string, Method, std::less<>> m_methods;
};

} // namespace kelvra
