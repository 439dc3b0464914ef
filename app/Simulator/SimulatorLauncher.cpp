#include "Simulator/SimulatorLauncher.h"

namespace kelvra {

void SimulatorLauncher::open(const std::optional<std::string>&) {}

} // namespace kelvra
