#pragma once

#include <concepts>
#include <string>
#include <utility>
#include <variant>

#include "ReleaseUpdater/PendingRelease.h"

namespace kelvra {

// The answer to one release check, in the order the cases are declared.
class ReleaseCheckOutcome final {
public:
    // Updates are not taken from the feed by this copy.
    struct Disabled {
        std::string reason;
        bool operator==(const Disabled&) const = default;
    };
    // Nothing newer; the running version as the bundle states it.
    struct UpToDate {
        std::string version;
        bool operator==(const UpToDate&) const = default;
    };
    // A newer release is being downloaded and installed in the background.
    struct Downloading {
        PendingRelease release;
        bool operator==(const Downloading&) const = default;
    };
    // A newer release was installed earlier in this run; a restart starts it.
    struct Staged {
        PendingRelease release;
        bool operator==(const Staged&) const = default;
    };
    // A newer release that is not installed automatically, and why.
    struct Available {
        PendingRelease release;
        std::string reason;
        bool operator==(const Available&) const = default;
    };
    // Downloading or installing the release failed.
    struct Failed {
        PendingRelease release;
        std::string reason;
        bool operator==(const Failed&) const = default;
    };
    // The feed could not be asked.
    struct CheckFailed {
        std::string message;
        bool operator==(const CheckFailed&) const = default;
    };
    // A check, download or install is already under way.
    struct AlreadyBusy {
        bool operator==(const AlreadyBusy&) const = default;
    };
    using Case = std::variant<Disabled, UpToDate, Downloading, Staged, Available, Failed, CheckFailed, AlreadyBusy>;

    template <class T>
        requires std::constructible_from<Case, T>
    ReleaseCheckOutcome(T value) : m_value(std::move(value)) {} // NOLINT: every case is an outcome

    const Case& value() const { return m_value; }
    template <class T> const T* as() const { return std::get_if<T>(&m_value); }

    bool operator==(const ReleaseCheckOutcome&) const = default;

private:
    Case m_value;
};

} // namespace kelvra
