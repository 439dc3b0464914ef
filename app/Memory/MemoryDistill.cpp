#include "Memory/MemoryModel.h"

#include "AI/PromptImprover.h"
#include "Settings/AppSettings.h"
#include "core/DataPaths.h"
#include "core/TextTrim.h"
#include "memory-kit/MemoryText.h"

#include <QPointer>

namespace kelvra {

namespace {

// Journals are capped near 2 MiB by their writer; anything far beyond is not ours to send.
constexpr std::uint64_t kMaxJournalBytes = 64ull * 1024 * 1024;

} // namespace

const std::string MemoryModel::handoverPrompt =
    "You distill a captured terminal session of a coding agent into a handover summary for the NEXT agent working "
    "in the same repository. The capture is a journal of screen frames \u2014 expect repetition and UI chrome; "
    "ignore both. Write markdown with exactly these sections: ## Goal, ## Done, ## Not done, ## Pitfalls (failed "
    "approaches not to repeat), ## Key decisions, ## Files changed, ## Next steps. Be terse and concrete. Base it "
    "ONLY on the provided journal; do not invent details. Omit a section only if truly empty. Never include "
    "credentials, tokens, or API keys even if they appear in the journal.";

const std::string MemoryModel::recyclePrompt =
    "You distill a captured terminal session of a coding agent into a RICH handover briefing for the SAME agent to "
    "continue immediately after its context is cleared. The capture is a journal of screen frames \u2014 expect "
    "repetition and UI chrome; ignore both. Prefer completeness over brevity: losing a detail is worse than length. "
    "Write markdown with these sections: ## Goal, ## Current state (where the work stands right now, including "
    "anything in progress), ## Done (with the reasoning behind non-obvious choices), ## Not done, ## Pitfalls "
    "(failed approaches not to repeat, and why they failed), ## Key decisions (with their rationale), ## Files "
    "changed (each path and what changed in it), ## Important details (exact commands, error messages, "
    "identifiers, paths, versions, URLs worth keeping verbatim), ## Next steps (specific and ordered). Include "
    "concrete specifics \u2014 file paths, function names, exact error text \u2014 rather than paraphrases. Aim "
    "for roughly 1500\u20133000 words when the session is substantial; go shorter only when the session was "
    "genuinely small. Base it ONLY on the provided journal; do not invent details. Never include credentials, "
    "tokens, or API keys even if they appear in the journal.";

std::vector<AIChatMessage> MemoryModel::distillMessages(std::string_view journalText, const std::string& agentName,
                                                        const std::optional<std::string>& repoRoot,
                                                        DistillStyle style) {
    const bool recycle = style == DistillStyle::recycle;
    std::string user = "Agent: " + agentName + "\n";
    if (repoRoot)
        user += "Repository: " + *repoRoot + "\n";
    user += "\nSession journal (oldest first, size-capped):\n\n";
    user += memory::MemoryText::suffixCharacters(
        journalText, recycle ? recycleJournalCharacters : handoverJournalCharacters);
    return {{AIChatMessage::Role::system, recycle ? recyclePrompt : handoverPrompt},
            {AIChatMessage::Role::user, std::move(user)}};
}

QCoro::Task<void> MemoryModel::distill(std::filesystem::path journal, std::string agentName,
                                       std::optional<std::string> repoRoot, LocalAIProvider provider,
                                       DistillStyle style) {
    const QPointer<MemoryModel> self(this);
    const std::optional<std::string> text = DataPaths::readBounded(journal, kMaxJournalBytes);
    if (!text || memory::MemoryText::prefixCharacters(*text, minimumDistilledCharacters).size() == text->size())
        co_return;
    std::vector<AIChatMessage> messages = distillMessages(*text, agentName, repoRoot, style);
    std::string reply;
    std::optional<std::string> failure;
    try {
        // The provider's family picks the dialect: Anthropic Messages or OpenAI chat completions.
        reply = co_await provider.chat(std::move(messages));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!self)
        co_return;
    if (failure) {
        self->setLastDistillError(std::move(failure));
        co_return;
    }
    const std::string_view summary = TextTrim::whitespaceAndNewlines(reply);
    if (summary.empty())
        co_return;
    try {
        DataPaths::writeAtomically(summary, memory::SessionArchiveIndex::summaryURL(journal));
        self->setLastDistillError(std::nullopt);
    } catch (const std::exception& error) {
        self->setLastDistillError(std::string(error.what()));
    }
}

void MemoryModel::distillIfConfigured(const PaneRecorder& recorder) {
    const auto app = m_app.lock();
    if (!app || !app->settings().memoryDistillOnClose)
        return;
    std::optional<LocalAIProvider> provider = PromptImprover::makeProvider(app->settings());
    if (!provider)
        return;
    // Started from the event loop, so that a distillation never runs inside the pass or the
    // release that sealed the journal.
    QMetaObject::invokeMethod(
        this,
        [this, journal = recorder.writer->fileURL(), agentName = recorder.agentName, repoRoot = recorder.repoRoot,
         provider = std::move(*provider)] {
            QCoro::connect(distill(journal, agentName, repoRoot, provider, DistillStyle::handover), this, [] {});
        },
        Qt::QueuedConnection);
}

} // namespace kelvra
