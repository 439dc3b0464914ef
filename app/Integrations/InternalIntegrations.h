#pragma once

#include <map>
#include <optional>
#include <string>

namespace kelvra {

// Whether the maker's internal issue and time-tracking platform (Quennmark Time) is offered:
// never in the release build, in development builds and test runs unless KELVRA_INTERNAL says
// otherwise. Every place that shows or uses the integration reads quennmark() and nothing else.
namespace InternalIntegrations {

inline constexpr const char* releaseIdentifier = "com.marquelint.KelvraIDE";
inline constexpr const char* developmentIdentifier = "com.marquelint.KelvraIDEDev";

// The decision for any inputs. Comparisons are exact; KELVRA_INTERNAL decides only when it is
// exactly "1" or "0".
bool resolve(const std::optional<std::string>& bundleIdentifier,
             const std::map<std::string, std::string>& environment, bool isRunningTests);

// The decision for this process, made once at the first call from the build's identifier
// (KELVRA_BUNDLE_IDENTIFIER at compile time; none when unset), the environment at that moment
// and the test-run signal KELVRA_TEST_RUN=1. Thread-safe.
bool quennmark();

} // namespace InternalIntegrations
} // namespace kelvra
