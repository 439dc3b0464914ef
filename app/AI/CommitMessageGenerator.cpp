#include "AI/CommitMessageGenerator.h"

#include <optional>
#include <string_view>
#include <utility>

#include "AI/CharacterCut.h"
#include "AI/LocalAIProvider.h"
#include "AI/PromptImprover.h"
#include "AI/ProviderError.h"
#include "Git/GitRunner.h"
#include "Settings/AppSettings.h"
#include "core/TextTrim.h"

namespace kelvra {

namespace {

constexpr std::string_view kFence = "```";

// A diff of the context reads the same whatever the user's git configuration: no external diff
// tool, and the usual a/ and b/ prefixes.
std::vector<std::string> contextDiff(std::vector<std::string> arguments) {
    std::vector<std::string> full{"-c", "diff.noprefix=false", "-c", "diff.mnemonicPrefix=false",
                                  "diff", "--no-color", "--no-ext-diff"};
    full.insert(full.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
    return full;
}

std::vector<std::string> nonEmptyLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!line.empty())
            lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            text += separator;
        text += pieces[i];
    }
    return text;
}

std::string trimmed(std::string_view text) {
    return std::string(TextTrim::whitespaceAndNewlines(text));
}

bool hasMoreCharactersThan(std::string_view text, std::size_t count) {
    return CharacterCut::prefix(text, count).size() < text.size();
}

// A fenced answer's inner lines: the opening line (with any language tag) goes, and the last
// line when it is a bare fence.
std::string withoutFence(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    lines.erase(lines.begin());
    if (!lines.empty() && TextTrim::spacesAndTabs(lines.back()) == kFence)
        lines.pop_back();
    return trimmed(joined(lines, "\n"));
}

std::string section(std::string_view title, std::string_view body) {
    std::string text(title);
    text += '\n';
    text += body;
    return text;
}

QCoro::Task<std::string> askProvider(const LocalAIProvider& provider, std::string system, std::string user) {
    if (provider.provider == TaskProvider::anthropic)
        return provider.completeAnthropic(std::move(system), std::move(user));
    return provider.completeOpenAI(std::move(system), std::move(user));
}

} // namespace

QCoro::Task<std::string> CommitMessageGenerator::generate(std::string repoPath, std::string draft,
                                                          AppSettings settings) {
    std::optional<LocalAIProvider> provider = PromptImprover::makeProvider(settings);
    if (!provider)
        provider = LocalAIProvider::fromEnvironment();
    if (!provider)
        throw ProviderError::notConfigured();

    const Context context = co_await gatherContext(std::move(repoPath));
    std::string system = systemInstruction(draft);
    std::string user = buildUserPrompt(draft, context);
    const std::string answer = co_await askProvider(*provider, std::move(system), std::move(user));
    std::string message = cleaned(answer);
    if (message.empty())
        throw ProviderError::badResponse("Empty model response");
    co_return message;
}

QCoro::Task<CommitMessageGenerator::Context> CommitMessageGenerator::gatherContext(std::string repoPath) {
    // Argument lists are named before each co_await: GCC 12 mishandles temporaries around a
    // co_await inside a larger expression.
    Context context;
    // "--" keeps HEAD a revision even beside a file of that name.
    auto arguments = contextDiff({"HEAD", "--"});
    const GitRunner::Output againstHead = co_await GitRunner::git(std::move(arguments), repoPath);
    const bool finished = againstHead.ending == ProcessRunner::Ending::finished;
    if (finished && (againstHead.status == 0 || (againstHead.status == 1 && !againstHead.standardOutput.empty()))) {
        context.trackedDiff = againstHead.standardOutput;
    } else {
        arguments = contextDiff({"--cached"});
        const GitRunner::Output staged = co_await GitRunner::git(std::move(arguments), repoPath);
        arguments = contextDiff({});
        const GitRunner::Output unstaged = co_await GitRunner::git(std::move(arguments), repoPath);
        std::vector<std::string> parts;
        for (const GitRunner::Output* part : {&staged, &unstaged})
            if (!part->standardOutput.empty())
                parts.push_back(part->standardOutput);
        context.trackedDiff = joined(parts, "\n");
    }

    arguments = {"ls-files", "--others", "--exclude-standard"};
    const GitRunner::Output untracked = co_await GitRunner::git(std::move(arguments), repoPath);
    context.untrackedPaths = nonEmptyLines(untracked.standardOutput);

    for (std::size_t i = 0; i < context.untrackedPaths.size() && i < kPreviewedFiles; ++i) {
        arguments = contextDiff({"--no-index", "--", "/dev/null", context.untrackedPaths[i]});
        const GitRunner::Output preview = co_await GitRunner::git(std::move(arguments), repoPath);
        if (!preview.standardOutput.empty())
            context.untrackedDiffs.emplace_back(CharacterCut::prefix(preview.standardOutput, kPreviewCharacters));
    }

    arguments = {"log", "--no-color", "--format=%s", "-n", std::to_string(kRecentSubjects)};
    const GitRunner::Output log = co_await GitRunner::git(std::move(arguments), repoPath);
    if (log.succeeded())
        context.recentSubjects = nonEmptyLines(log.standardOutput);

    if (context.trackedDiff.empty() && context.untrackedPaths.empty()) {
        arguments = {"status", "--porcelain"};
        GitRunner::Output status = co_await GitRunner::git(std::move(arguments), repoPath);
        context.statusFallback = std::move(status.standardOutput);
    }
    co_return context;
}

std::string CommitMessageGenerator::systemInstruction(const std::string& draft) {
    std::string text =
        "You write git commit messages for the changes you are given.\n\n"
        "Subject: one imperative line under 72 characters naming the primary change. If the recent commit "
        "subjects provided follow a convention (prefixes like \"feat:\", \"fix:\", \"docs:\"), match it.\n\n"
        "Body: unless the change is trivial, add a blank line and then short \"- \" bullets, most significant "
        "first, covering every distinct change \u2014 what changed and, where the diff makes it clear, why. Wrap "
        "bullets under 72 columns.\n\n"
        "Describe only what is in the changes \u2014 never invent edits, files, or motivations that are not "
        "visible. Output only the raw commit message: no code fences, no quotes, no commentary.";
    if (!trimmed(draft).empty())
        text += "\n\nThe user typed a rough description of the change. Treat it as the statement of intent: "
                "preserve its meaning and any identifiers it names, and refine it into the final message using "
                "the diff for the concrete details.";
    return text;
}

std::string CommitMessageGenerator::buildUserPrompt(const std::string& draft, const Context& context) {
    std::vector<std::string> sections;
    if (!context.recentSubjects.empty())
        sections.push_back(
            section("Recent commit subjects (style reference only):", joined(context.recentSubjects, "\n")));
    if (const std::string intent = trimmed(draft); !intent.empty())
        sections.push_back(section("User's rough description (the intent to preserve):", intent));
    if (!context.trackedDiff.empty())
        sections.push_back(section("Diff of tracked changes:",
                                   CharacterCut::prefix(context.trackedDiff, kTrackedDiffCharacters)));
    if (std::string untracked = untrackedSection(context.untrackedPaths, context.untrackedDiffs); !untracked.empty())
        sections.push_back(std::move(untracked));
    else if (context.trackedDiff.empty())
        sections.push_back(section("Changed files (git status --porcelain):", context.statusFallback));
    return joined(sections, "\n\n");
}

std::string CommitMessageGenerator::untrackedSection(const std::vector<std::string>& paths,
                                                     const std::vector<std::string>& diffs) {
    if (paths.empty())
        return {};
    std::string text = section("Untracked (new) files:", joined(paths, "\n"));
    if (const std::string previews = joined(diffs, "\n"); !previews.empty())
        text += "\n\n" + section("Contents of new files:", CharacterCut::prefix(previews, kPreviewsCharacters));
    return text;
}

std::string CommitMessageGenerator::cleaned(const std::string& answer) {
    std::string text = trimmed(answer);
    if (text.starts_with(kFence) && text.ends_with(kFence) && hasMoreCharactersThan(text, 6))
        text = withoutFence(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"' && hasMoreCharactersThan(text, 2)) {
        const std::string_view inner = std::string_view(text).substr(1, text.size() - 2);
        if (inner.find('"') == std::string_view::npos)
            text = trimmed(inner);
    }
    return text;
}

} // namespace kelvra
