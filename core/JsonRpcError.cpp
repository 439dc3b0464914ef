#include "core/JsonRpcError.h"

namespace kelvra {

JsonRpcError::JsonRpcError(int code, const std::string& message)
    : std::runtime_error(message), m_code(code) {}

} // namespace kelvra
