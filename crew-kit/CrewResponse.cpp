#include "crew-kit/CrewResponse.h"

#include <utility>

namespace kelvra::crew {

CrewResponse CrewResponse::success(std::string text) {
    return CrewResponse{true, std::move(text), std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

CrewResponse CrewResponse::failure(std::string text) {
    return CrewResponse{false, std::move(text), std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

} // namespace kelvra::crew
