#include "AppModel/AppModel.h"

#include <algorithm>

namespace kelvra {

bool AppModel::hasWorkingAgent(Date at) const {
    return std::any_of(m_agentTrackers.begin(), m_agentTrackers.end(),
                       [at](const auto& entry) { return entry.second->isWorking(at); });
}

} // namespace kelvra
