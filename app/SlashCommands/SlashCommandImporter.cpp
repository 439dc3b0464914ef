#include "SlashCommands/SlashCommandImporter.h"

#include "Completion/UnicodeText.h"
#include "SlashCommands/SlashCommandInvocation.h"
#include "core/DataPaths.h"
#include "core/TextTrim.h"
#include "core/Utf8.h"
#include "memory-kit/MemoryText.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace kelvra::SlashCommandImporter {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxFilesPerTree = 512;
constexpr std::uint64_t kMaxCommandBytes = 1024 * 1024;
constexpr std::size_t kDescriptionCharacters = 120;

bool isHidden(const fs::path& path) {
    return path.filename().string().starts_with('.');
}

std::string lowercasedAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; });
    return text;
}

std::vector<fs::path> commandFiles(const fs::path& root) {
    std::vector<fs::path> files;
    std::error_code error;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator() && files.size() < kMaxFilesPerTree; it.increment(error)) {
        const fs::directory_entry& entry = *it;
        if (isHidden(entry.path())) {
            if (entry.is_directory(error) && !entry.is_symlink(error))
                it.disable_recursion_pending();
            continue;
        }
        std::error_code kind;
        if (entry.is_symlink(kind) || !entry.is_regular_file(kind))
            continue;
        if (lowercasedAscii(entry.path().extension().string()) == ".md")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    return files;
}

std::string_view firstNonEmptyLine(std::string_view body) {
    for (std::string_view line : SlashCommand::lines(body))
        if (!line.empty())
            return line;
    return {};
}

} // namespace

fs::path claudeConfigDirectory(const ProcessEnvironment::Variables& environment, const fs::path& home) {
    const auto configured = environment.find("CLAUDE_CONFIG_DIR");
    if (configured != environment.end() && !configured->second.empty())
        return fs::path(configured->second);
    return home / ".claude";
}

fs::path claudeUserCommandsDirectory(const ProcessEnvironment::Variables& environment, const fs::path& home) {
    return claudeConfigDirectory(environment, home) / "commands";
}

std::vector<SlashCommand> scanDirectory(const fs::path& folder, SlashCommandScope scope,
                                        const std::optional<std::string>& projectRoot) {
    std::error_code error;
    const fs::path root = fs::canonical(folder, error);
    if (error || !fs::is_directory(root, error))
        return {};

    std::vector<SlashCommand> commands;
    std::set<std::string> accepted; // canonical forms: "café" in NFC and NFD is one name
    for (const fs::path& file : commandFiles(root)) {
        const auto bytes = DataPaths::readBounded(file, kMaxCommandBytes);
        if (!bytes || !isValidUtf8(*bytes))
            continue;
        const std::string name = file.stem().string();
        if (!SlashCommandInvocation::isValidName(name) || accepted.contains(UnicodeText::canonical(name)))
            continue;
        const auto split = SlashCommand::splitFrontmatter(*bytes);
        const std::string body(TextTrim::whitespaceAndNewlines(split.body));
        if (body.empty())
            continue;

        SlashCommand command;
        command.name = name;
        command.sourcePath = fs::canonical(file, error).string();
        if (error)
            command.sourcePath = file.string();
        const std::string parent = file.parent_path().string();
        if (parent.starts_with(root.string())) {
            std::string_view relative = std::string_view(parent).substr(root.string().size());
            while (relative.starts_with('/'))
                relative.remove_prefix(1);
            while (relative.ends_with('/'))
                relative.remove_suffix(1);
            if (!relative.empty())
                command.commandNamespace = std::string(relative);
        }
        if (const auto description = split.metadata.find("description"); description != split.metadata.end())
            command.description = description->second;
        else
            command.description = std::string(TextTrim::spacesAndTabs(
                memory::MemoryText::prefixCharacters(firstNonEmptyLine(body), kDescriptionCharacters)));
        if (const auto hint = split.metadata.find("argument-hint"); hint != split.metadata.end())
            command.argumentHint = hint->second;
        command.body = body;
        command.scope = scope;
        command.projectRoot = projectRoot;
        accepted.insert(UnicodeText::canonical(name));
        commands.push_back(std::move(command));
    }
    return commands;
}

std::vector<SlashCommand> scan(const fs::path& userDirectory, const std::vector<std::string>& projectRoots) {
    std::vector<SlashCommand> commands = scanDirectory(userDirectory, SlashCommandScope::user, std::nullopt);
    for (const std::string& root : std::set<std::string>(projectRoots.begin(), projectRoots.end())) {
        auto project = scanDirectory(fs::path(root) / ".claude/commands", SlashCommandScope::project, root);
        std::move(project.begin(), project.end(), std::back_inserter(commands));
    }
    return commands;
}

} // namespace kelvra::SlashCommandImporter
