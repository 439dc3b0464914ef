#pragma once

#include <stdexcept>
#include <string>

namespace kelvra {

// A JSON-RPC error object. A method handler of JsonRpcLineServer throws it to answer its request
// with this code and message instead of a result.
class JsonRpcError final : public std::runtime_error {
public:
    static constexpr int parseError = -32700;
    static constexpr int invalidRequest = -32600;
    static constexpr int methodNotFound = -32601;
    static constexpr int invalidParams = -32602;
    static constexpr int internalError = -32603;

    JsonRpcError(int code, const std::string& message);

    int code() const noexcept { return m_code; }

private:
    int m_code;
};

} // namespace kelvra
