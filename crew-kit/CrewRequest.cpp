#include "crew-kit/CrewRequest.h"

#include <utility>

namespace kelvra::crew {

CrewRequest::CrewRequest(std::string op, CrewArgs args, std::optional<std::string> pane,
                         std::optional<std::string> token, std::optional<std::string> client)
    : op(std::move(op)), args(std::move(args)), pane(std::move(pane)), token(std::move(token)),
      client(std::move(client)) {}

CrewRequest::CrewRequest(CrewOp op, CrewArgs args, std::optional<std::string> pane,
                         std::optional<std::string> token, std::optional<std::string> client)
    : CrewRequest(std::string(CrewOps::rawValue(op)), std::move(args), std::move(pane), std::move(token),
                  std::move(client)) {}

} // namespace kelvra::crew
