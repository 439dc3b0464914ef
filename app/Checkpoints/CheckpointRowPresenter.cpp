#include "Checkpoints/CheckpointRowPresenter.h"

#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include "AI/CharacterCut.h"
#include "Agents/CLIAgent.h"
#include "core/TextTrim.h"

namespace kelvra {

namespace {

constexpr std::size_t kTitleLimit = 72;

std::string_view excerptOf(const AgentCheckpoint& checkpoint) {
    return TextTrim::spacesAndTabs(checkpoint.promptExcerpt);
}

std::string_view triggerLabel(CheckpointTrigger trigger) {
    switch (trigger) {
    case CheckpointTrigger::beforePrompt:
        return "before prompt";
    case CheckpointTrigger::afterTurn:
        return "after turn";
    case CheckpointTrigger::beforeRewind:
        return "before rewind";
    }
    return {};
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty())
            text += separator;
        text += part;
    }
    return text;
}

// One formatter for the process, made on first use; ICU formatters are not safe for concurrent
// use, so calls take turns.
struct SharedRelativeFormatter {
    std::mutex lock;
    std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;

    SharedRelativeFormatter() {
        UErrorCode status = U_ZERO_ERROR;
        formatter = std::make_unique<icu::RelativeDateTimeFormatter>(
            icu::Locale::getDefault(), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
        if (U_FAILURE(status))
            formatter.reset();
    }

    static SharedRelativeFormatter& instance() {
        static SharedRelativeFormatter shared;
        return shared;
    }
};

} // namespace

std::string CheckpointRowPresenter::agentName(const AgentCheckpoint& checkpoint) {
    if (checkpoint.trigger == CheckpointTrigger::beforeRewind)
        return "Kelvra";
    if (const auto agent = CLIAgent::fromRawValue(checkpoint.agent))
        return std::string(agent->displayName());
    return "Agent";
}

std::string CheckpointRowPresenter::title(const AgentCheckpoint& checkpoint) {
    if (checkpoint.trigger == CheckpointTrigger::beforeRewind)
        return "Before rewind — undo point";
    const std::string_view excerpt = excerptOf(checkpoint);
    if (excerpt.empty())
        return agentName(checkpoint) + " · " + std::string(triggerLabel(checkpoint.trigger));
    if (CharacterCut::prefix(excerpt, kTitleLimit).size() == excerpt.size())
        return std::string(excerpt);
    return std::string(TextTrim::spacesAndTabs(CharacterCut::prefix(excerpt, kTitleLimit - 1))) + "…";
}

std::optional<std::string> CheckpointRowPresenter::diffSummary(const AgentCheckpoint& checkpoint) {
    std::vector<std::string> counts;
    if (checkpoint.additions >= 1)
        counts.push_back("+" + std::to_string(checkpoint.additions));
    if (checkpoint.deletions >= 1)
        counts.push_back("−" + std::to_string(checkpoint.deletions));
    std::vector<std::string> parts;
    if (!counts.empty())
        parts.push_back(joined(counts, " "));
    if (checkpoint.filesChanged >= 1)
        parts.push_back(std::to_string(checkpoint.filesChanged) + (checkpoint.filesChanged == 1 ? " file" : " files"));
    if (parts.empty())
        return std::nullopt;
    return joined(parts, " · ");
}

std::string CheckpointRowPresenter::subtitle(const AgentCheckpoint& checkpoint, Date now) {
    std::vector<std::string> parts;
    if (!excerptOf(checkpoint).empty()) {
        parts.push_back(agentName(checkpoint));
        parts.push_back(std::string(triggerLabel(checkpoint.trigger)));
    }
    parts.push_back(relativeTime(checkpoint.timestamp, now));
    if (auto summary = diffSummary(checkpoint))
        parts.push_back(std::move(*summary));
    return joined(parts, " · ");
}

std::string CheckpointRowPresenter::relativeTime(Date date, Date now) {
    struct Unit {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    static constexpr std::array<Unit, 7> kUnits{{
        {365.0 * 86400, UDAT_REL_UNIT_YEAR},
        {30.0 * 86400, UDAT_REL_UNIT_MONTH},
        {7.0 * 86400, UDAT_REL_UNIT_WEEK},
        {86400, UDAT_REL_UNIT_DAY},
        {3600, UDAT_REL_UNIT_HOUR},
        {60, UDAT_REL_UNIT_MINUTE},
        {1, UDAT_REL_UNIT_SECOND},
    }};
    const double offset = std::chrono::duration<double>(date - now).count();
    Unit chosen = kUnits.back();
    for (const auto& unit : kUnits) {
        if (std::fabs(offset) >= unit.seconds) {
            chosen = unit;
            break;
        }
    }
    auto& shared = SharedRelativeFormatter::instance();
    std::lock_guard guard(shared.lock);
    if (!shared.formatter)
        return IsoDate::format(date);
    icu::UnicodeString text;
    UErrorCode status = U_ZERO_ERROR;
    shared.formatter->formatNumeric(std::trunc(offset / chosen.seconds), chosen.unit, text, status);
    if (U_FAILURE(status))
        return IsoDate::format(date);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

} // namespace kelvra
