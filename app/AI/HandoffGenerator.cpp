#include "AI/HandoffGenerator.h"

#include <exception>
#include <string_view>
#include <utility>

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include "AI/CharacterCut.h"
#include "AI/LocalAIProvider.h"
#include "AI/ProviderError.h"
#include "Terminal/GitInfo.h"
#include "core/TextTrim.h"

namespace kelvra {

namespace {

std::string statusLine(const BlockStatus& status) {
    switch (status.kind()) {
    case BlockStatus::Kind::running: return "[running]";
    case BlockStatus::Kind::cancelled: return "[cancelled]";
    case BlockStatus::Kind::finished:
        return status.exitCode() == 0 ? "[ok]" : "[exit " + std::to_string(status.exitCode()) + "]";
    }
    return {};
}

std::string entry(const Block& block) {
    std::string text = "$ " + block.command;
    if (const std::string output = block.plainOutput(); !output.empty()) {
        text += '\n';
        const std::string_view kept = CharacterCut::prefix(output, HandoffGenerator::kOutputCharacters);
        text += kept;
        if (kept.size() < output.size())
            text += "\n\u2026(output truncated)\u2026";
    }
    text += '\n';
    text += statusLine(block.status);
    return text;
}

std::string backquoted(const std::string& text) { return "`" + text + "`"; }

QCoro::Task<std::string> ask(const LocalAIProvider& provider, std::string system, std::string user) {
    if (provider.provider == TaskProvider::anthropic)
        return provider.completeAnthropic(std::move(system), std::move(user));
    return provider.completeOpenAI(std::move(system), std::move(user));
}

HandoffGenerator::Outcome failure(const std::string& reason) {
    return {"Handoff generation failed: " + reason, true};
}

} // namespace

std::string HandoffGenerator::transcript(const std::vector<Block>& blocks) {
    std::vector<const Block*> commands;
    for (const Block& block : blocks)
        if (!TextTrim::spacesAndTabs(block.command).empty())
            commands.push_back(&block);
    if (commands.empty())
        return "(no commands yet)";
    const std::size_t first = commands.size() > kTranscriptBlocks ? commands.size() - kTranscriptBlocks : 0;
    std::string text;
    for (std::size_t i = first; i < commands.size(); ++i) {
        if (i > first)
            text += "\n\n";
        text += entry(*commands[i]);
    }
    return text;
}

std::string HandoffGenerator::buildMarkdown(HandoffTarget target, const std::string& workingDirectory,
                                            const std::optional<std::string>& gitBranch,
                                            const std::vector<Block>& blocks) {
    const std::string name(displayName(target));
    std::string environment = "## Environment\n- Working directory: " + backquoted(workingDirectory);
    if (gitBranch)
        environment += "\n- Git branch: " + backquoted(*gitBranch);
    else if (const std::optional<std::string> root = GitInfo::repositoryRoot(workingDirectory))
        environment += "\n- Repository: " + backquoted(*root);
    return "# Handoff to " + name + "\n\n" + "You are " + name +
           ", picking up an in-progress coding session from another agent. Read the context below, then continue "
           "the work. Confirm before any destructive change.\n\n" +
           environment + "\n\n## Recent terminal commands\n```\n" + transcript(blocks) + "\n```";
}

std::string HandoffGenerator::distillSystemPrompt(HandoffTarget target) {
    return "You are a senior engineer writing a concise handoff so another coding agent (" +
           std::string(displayName(target)) +
           ") can continue an in-progress session with zero re-explanation. Output GitHub-flavored markdown with "
           "these sections: ## Goal, ## Done, ## Not done, ## Pitfalls (failed approaches not to repeat), ## Key "
           "decisions, ## Files changed, ## Next steps. Be specific and terse. Base it ONLY on the provided "
           "context; do not invent details.";
}

QCoro::Task<HandoffGenerator::Outcome> HandoffGenerator::generateAndCopy(HandoffTarget target,
                                                                         std::string workingDirectory,
                                                                         std::optional<std::string> gitBranch,
                                                                         std::vector<Block> blocks,
                                                                         Pasteboard pasteboard) {
    const std::string name(displayName(target));
    std::string brief = co_await QtConcurrent::run([target, workingDirectory = std::move(workingDirectory),
                                                    gitBranch = std::move(gitBranch), blocks = std::move(blocks)] {
        return buildMarkdown(target, workingDirectory, gitBranch, blocks);
    });

    if (LocalAIProvider::availableProviders().empty()) {
        pasteboard(brief);
        co_return Outcome{"Handoff for " + name + " copied (raw context \u2014 configure local AI for a summarized handoff)",
                          false};
    }

    std::string reply;
    try {
        const std::optional<LocalAIProvider> provider = LocalAIProvider::fromEnvironment();
        if (!provider)
            throw ProviderError::notConfigured();
        reply = co_await ask(*provider, distillSystemPrompt(target),
                             "Session context to summarize into a handoff:\n\n" + brief);
    } catch (const std::exception& error) {
        co_return failure(error.what());
    }
    const std::string_view summary = TextTrim::whitespaceAndNewlines(reply);
    if (summary.empty())
        co_return failure("provider returned an empty response");
    pasteboard(std::string(summary));
    co_return Outcome{"Handoff for " + name + " copied to clipboard", false};
}

} // namespace kelvra
