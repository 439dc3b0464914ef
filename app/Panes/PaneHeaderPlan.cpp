#include "Panes/PaneHeaderPlan.h"

#include <algorithm>

namespace kelvra {

namespace {

// Character count of a UTF-8 string (continuation bytes are not counted), as the header measures it.
double characters(const std::string& text) {
    double count = 0;
    for (unsigned char byte : text) {
        if ((byte & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

bool presentAndNotEmpty(const std::optional<std::string>& text) {
    return text && !text->empty();
}

} // namespace

std::vector<PaneHeaderPlan::Candidate> PaneHeaderPlan::candidates(const Inputs& inputs) {
    using Cloud = Inputs::CloudPresence;
    std::vector<Candidate> list;
    list.push_back({PaneHeaderControl::close, 20, std::nullopt, 0});
    if (inputs.isTerminal)
        list.push_back({PaneHeaderControl::kebab, 24, std::nullopt, 1});
    if (inputs.showsCrewMail)
        list.push_back({PaneHeaderControl::crewMail, 36, std::nullopt, 2});
    if (presentAndNotEmpty(inputs.callsign))
        list.push_back({PaneHeaderControl::callsign, 7 * characters(*inputs.callsign) + 14, std::nullopt, 3});
    if (inputs.showsCrew)
        list.push_back({PaneHeaderControl::crew, 20, std::nullopt, 4});
    list.push_back({PaneHeaderControl::newAgent, 20, std::nullopt, 5});
    if (inputs.cloud == Cloud::idle)
        list.push_back({PaneHeaderControl::cloud, 66, 30.0, 9});
    if (inputs.cloud == Cloud::engaged)
        list.push_back({PaneHeaderControl::cloud, 108, 30.0, 6});
    if (inputs.canMaximize)
        list.push_back({PaneHeaderControl::maximize, 20, std::nullopt, 7});
    if (inputs.isTerminal && inputs.showsCheckpoints)
        list.push_back({PaneHeaderControl::checkpoints, 24, std::nullopt, 8});
    if (inputs.isTerminal && inputs.showsRecycle)
        list.push_back({PaneHeaderControl::recycle, 54, std::nullopt, 10});
    if (inputs.isTerminal)
        list.push_back({PaneHeaderControl::chat, 20, std::nullopt, 11});
    if (presentAndNotEmpty(inputs.accountLabel))
        list.push_back({PaneHeaderControl::account, 6 * characters(*inputs.accountLabel) + 26, 24.0, 12});
    return list;
}

double PaneHeaderPlan::rowWidth(const std::vector<Candidate>& candidates) const {
    double controls = 0;
    int shown = 0;
    for (const Candidate& candidate : candidates) {
        if (!visible.contains(candidate.control))
            continue;
        ++shown;
        const bool isCompact = compact.contains(candidate.control) && candidate.compactWidth;
        controls += isCompact ? *candidate.compactWidth : candidate.width;
    }
    if (shown == 0)
        return 88;
    return 80 + 8 * (shown + 1) + controls;
}

PaneHeaderPlan PaneHeaderPlan::resolve(double width, const std::vector<Candidate>& candidates) {
    PaneHeaderPlan plan;
    for (const Candidate& candidate : candidates)
        plan.visible.insert(candidate.control);
    // Not measured yet: show everything rather than guess.
    if (!(width > 0))
        return plan;

    std::vector<Candidate> byRank = candidates;
    std::stable_sort(byRank.begin(), byRank.end(),
                     [](const Candidate& a, const Candidate& b) { return a.rank > b.rank; });

    for (const Candidate& candidate : byRank) {
        if (plan.rowWidth(candidates) > width && candidate.compactWidth)
            plan.compact.insert(candidate.control);
    }
    for (const Candidate& candidate : byRank) {
        if (plan.rowWidth(candidates) > width && candidate.rank > 0) {
            plan.visible.erase(candidate.control);
            plan.compact.erase(candidate.control);
        }
    }
    return plan;
}

} // namespace kelvra
