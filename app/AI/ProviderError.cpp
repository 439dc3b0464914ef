#include "AI/ProviderError.h"

namespace kelvra {

ProviderError::ProviderError(Kind kind, const std::string& description)
    : std::runtime_error(description), m_kind(kind) {}

ProviderError ProviderError::badResponse(const std::string& message) {
    return {Kind::badResponse, message};
}

ProviderError ProviderError::notConfigured() {
    return {Kind::notConfigured, kNotConfiguredText};
}

} // namespace kelvra
