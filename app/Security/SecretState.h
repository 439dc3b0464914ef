#pragma once

#include <string>
#include <string_view>

namespace kelvra {

// What a secret store holds under one name, as far as it can tell: a value, nothing, or unknown
// because the store could not be asked (keyring locked, prompt dismissed, no answer, no service).
// Every store operation answers with the state it leaves behind, so a caller never mistakes a
// store it could not reach for one that holds nothing.
class SecretState final {
public:
    enum class Kind { value, absent, unavailable };

    // Nothing known yet: unavailable, with no reason.
    SecretState() = default;
    static SecretState found(std::string value);
    static SecretState absent();
    static SecretState unavailable(std::string reason);

    Kind kind() const { return m_kind; }
    bool isKnown() const { return m_kind != Kind::unavailable; }
    // The secret when kind() is value, else empty.
    const std::string& value() const { return m_kind == Kind::value ? m_text : empty(); }
    // Why the store could not be asked when unavailable, else empty.
    const std::string& reason() const { return m_kind == Kind::unavailable ? m_text : empty(); }
    // Whether the store is known to hold exactly `secret`, an empty `secret` meaning none.
    bool holds(std::string_view secret) const;

    bool operator==(const SecretState&) const = default;

private:
    SecretState(Kind kind, std::string text) : m_kind(kind), m_text(std::move(text)) {}
    static const std::string& empty();

    Kind m_kind = Kind::unavailable;
    std::string m_text;
};

} // namespace kelvra
