#pragma once

#include "Settings/SettingsSecretStore.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kelvra::test {

// Stands in for the system keyring, with the keyring's failures at the test's command.
class MemorySecretStore final : public SettingsSecretStore {
public:
    // What the store holds and how it behaves; the test owns it and reads it afterwards.
    struct Contents {
        std::map<std::string, std::string> secrets;
        std::set<std::string> unreadable; // names whose reads fail, as in a locked keyring
        bool writable = true;
        bool slow = false;               // answer from the event loop, as the keyring does
        std::vector<std::string> writes; // the names written, in order
        int running = 0;
        int mostAtOnce = 0; // the most operations in progress at one time
    };

    explicit MemorySecretStore(Contents& contents) : m_contents(contents) {}

    std::string locationDescription() const override { return "memory"; }

    QCoro::Task<SecretState> read(std::string name) override {
        co_await answer();
        if (m_contents.unreadable.contains(name))
            co_return SecretState::unavailable("locked");
        const auto it = m_contents.secrets.find(name);
        co_return it == m_contents.secrets.end() ? SecretState::absent() : SecretState::found(it->second);
    }

    QCoro::Task<SecretState> write(std::string name, std::string value) override {
        m_contents.writes.push_back(name);
        co_await answer();
        if (!m_contents.writable)
            co_return SecretState::unavailable("refused");
        if (value.empty()) {
            m_contents.secrets.erase(name);
            co_return SecretState::absent();
        }
        m_contents.secrets[name] = value;
        co_return SecretState::found(value);
    }

private:
    QCoro::Task<> answer() {
        m_contents.mostAtOnce = std::max(m_contents.mostAtOnce, ++m_contents.running);
        if (m_contents.slow)
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        --m_contents.running;
    }

    Contents& m_contents;
};

} // namespace kelvra::test
