#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Crew/CrewRole.h"
#include "core/Uuid.h"

namespace kelvra {

// Turns the recipient an agent wrote ("Maya", "@ma", "lead", "all") into members of its
// workspace. Pure.
class CrewAddressing final {
public:
    CrewAddressing() = delete;

    // One addressable member; the caller lists the workspace's members in roster order.
    struct Entry {
        Uuid paneID;
        std::string name;
        CrewRole role = CrewRole::worker;

        bool operator==(const Entry&) const = default;
    };

    class Resolution final {
    public:
        enum class Kind { member, ambiguous, everyone, unknown };

        static Resolution member(Uuid paneID) { return Resolution(Kind::member, paneID, {}); }
        // The callsigns of every member the text could mean, in entry order.
        static Resolution ambiguous(std::vector<std::string> names) {
            return Resolution(Kind::ambiguous, {}, std::move(names));
        }
        static Resolution everyone() { return Resolution(Kind::everyone, {}, {}); }
        static Resolution unknown() { return Resolution(Kind::unknown, {}, {}); }

        Kind kind() const { return m_kind; }
        const Uuid& paneID() const { return m_paneID; }
        const std::vector<std::string>& names() const { return m_names; }

        bool operator==(const Resolution&) const = default;

    private:
        Resolution(Kind kind, Uuid paneID, std::vector<std::string> names)
            : m_kind(kind), m_paneID(paneID), m_names(std::move(names)) {}

        Kind m_kind;
        Uuid m_paneID;
        std::vector<std::string> m_names;
    };

    static const std::array<std::string_view, 4>& everyoneWords();
    static const std::array<std::string_view, 3>& orchestratorWords();
    // Whether the lower-cased text is one of the seven words above.
    static bool isReservedWord(std::string_view lowered);

    // In this order: the trimmed, lower-cased text without one leading "@"; empty → unknown; an
    // exact callsign; an everyone word; an orchestrator word (unknown without an orchestrator);
    // else the callsigns it begins: one → member, several → ambiguous, none → unknown.
    static Resolution resolve(std::string_view text, const std::vector<Entry>& entries);
};

} // namespace kelvra
