#include "Integrations/InternalIntegrations.h"

#include "core/ProcessEnvironment.h"

namespace kelvra::InternalIntegrations {

bool resolve(const std::optional<std::string>& bundleIdentifier,
             const std::map<std::string, std::string>& environment, bool isRunningTests) {
    if (bundleIdentifier == releaseIdentifier)
        return false;
    if (const auto it = environment.find("KELVRA_INTERNAL"); it != environment.end()) {
        if (it->second == "1")
            return true;
        if (it->second == "0")
            return false;
    }
    if (isRunningTests)
        return true;
    return bundleIdentifier == developmentIdentifier;
}

namespace {

std::optional<std::string> buildIdentifier() {
#ifdef KELVRA_BUNDLE_IDENTIFIER
    return std::string(KELVRA_BUNDLE_IDENTIFIER);
#else
    return std::nullopt;
#endif
}

} // namespace

bool quennmark() {
    static const bool value = [] {
        const auto environment = ProcessEnvironment::current().variables();
        const auto testRun = environment.find("KELVRA_TEST_RUN");
        return resolve(buildIdentifier(), environment,
                       testRun != environment.end() && testRun->second == "1");
    }();
    return value;
}

} // namespace kelvra::InternalIntegrations
