#pragma once

#include <variant>
#include <vector>

#include "AppModel/PromptTarget.h"

namespace kelvra {

// Where review comments go: one pane settled without asking, a choice among several agent panes
// (never a pane without an agent), or nowhere (no terminal pane in the active workspace).
class ReviewPromptTargetResolution final {
public:
    struct Unique {
        PromptTarget target;
    };
    struct Choose {
        std::vector<PromptTarget> targets;
    };
    struct None {};

    static ReviewPromptTargetResolution unique(PromptTarget target) { return {Unique{std::move(target)}}; }
    // Keeps only the agent targets, in order.
    static ReviewPromptTargetResolution choose(const std::vector<PromptTarget>& targets);
    static ReviewPromptTargetResolution none() { return {None{}}; }

    const Unique* asUnique() const { return std::get_if<Unique>(&m_value); }
    const Choose* asChoose() const { return std::get_if<Choose>(&m_value); }
    bool isNone() const { return std::holds_alternative<None>(m_value); }

private:
    ReviewPromptTargetResolution(std::variant<Unique, Choose, None> value) : m_value(std::move(value)) {}

    std::variant<Unique, Choose, None> m_value;
};

} // namespace kelvra
