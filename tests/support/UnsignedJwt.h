#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "core/Base64.h"

namespace kelvra::test {

// A JWT carrying the claims, with a "none" header and a dummy signature, Base64url without padding
// as issuers write it: what a reader of access tokens sees.
inline std::string unsignedJwt(const nlohmann::json& claims) {
    auto payload = Base64::encode(claims.dump());
    while (!payload.empty() && payload.back() == '=')
        payload.pop_back();
    for (auto& c : payload) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return "eyJhbGciOiJub25lIn0." + payload + ".c2ln";
}

} // namespace kelvra::test
