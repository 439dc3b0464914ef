#pragma once

#include <cstddef>
#include <string>

// Requests a JSON-RPC line server answers with an error and then keeps serving. Functions rather
// than lambdas that build the text: Clang tries to evaluate such a lambda as a constant, which
// cost seconds of compile time for each one.
namespace kelvra::test {

// {"id":1,"params":[[...]]} with the array nested depth levels deep.
inline std::string deeplyNestedRequest(std::size_t depth) {
    return "{\"id\":1,\"params\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// {"id":1,"params":"xx..."} with a string of length characters.
inline std::string oversizedRequest(std::size_t length) {
    return "{\"id\":1,\"params\":\"" + std::string(length, 'x') + "\"}";
}

} // namespace kelvra::test
