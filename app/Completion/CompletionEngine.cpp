#include "Completion/CompletionEngine.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Completion/UnicodeText.h"
#include "core/DataPaths.h"
#include "core/ShellQuote.h"

namespace kelvra {

namespace {

constexpr std::array<std::string_view, 27> kBuiltins{
    "alias", "bg",   "cd",   "command", "dirs", "echo", "eval",   "exec",  "exit",  "export", "fg",   "history", "jobs", "kill",
    "popd",  "pushd", "pwd", "read",    "set",  "source", "type", "ulimit", "umask", "unalias", "unset", "wait",   "which"};
constexpr std::array<std::string_view, 7> kCommandPrefixWords{"sudo", "env", "time", "exec", "nohup", "xargs", "command"};
constexpr std::array<std::string_view, 16> kPackageInstallers{"npm", "npx",   "pnpm", "yarn", "bun",      "brew",
                                                              "pip", "pip2",  "pip3", "pipx", "gem",      "cargo",
                                                              "go",  "composer", "deno", "uv"};
constexpr std::array<std::string_view, 4> kSeparators{"&&", "||", "|", ";"};
constexpr std::array<std::string_view, 7> kSystemFolders{"/opt/homebrew/bin", "/opt/homebrew/sbin", "/usr/local/bin",
                                                         "/usr/bin",          "/bin",               "/usr/sbin",
                                                         "/sbin"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& table, std::string_view word) {
    return std::find(table.begin(), table.end(), word) != table.end();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string_view> blankSeparatedWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Where the command that the word at `tokenStart` belongs to begins: after the last "&&", "||",
// "|" or ";" before the word that is outside quotes (only the last occurrence of each is looked at).
std::size_t lastCommandSegmentStart(std::string_view row, std::size_t tokenStart) {
    std::size_t start = 0;
    for (std::string_view separator : kSeparators) {
        const std::string_view segment = row.substr(start);
        const std::size_t found = segment.rfind(separator);
        if (found == std::string_view::npos || start + found + separator.size() > tokenStart)
            continue;
        const std::string_view before = segment.substr(0, found);
        const auto doubles = std::count(before.begin(), before.end(), '"');
        const auto singles = std::count(before.begin(), before.end(), '\'');
        if (doubles % 2 == 0 && singles % 2 == 0)
            start += found + separator.size();
    }
    return start;
}

// The words of the current command before `tokenStart` that are neither prefix words nor
// VAR=value assignments.
std::vector<std::string_view> commandWords(std::string_view row, std::size_t tokenStart) {
    const std::size_t start = lastCommandSegmentStart(row, tokenStart);
    std::vector<std::string_view> words;
    for (std::string_view word : blankSeparatedWords(row.substr(start, tokenStart - start))) {
        const bool assignment = word.find('=') != std::string_view::npos && !word.starts_with('-');
        if (!contains(kCommandPrefixWords, word) && !assignment)
            words.push_back(word);
    }
    return words;
}

bool isPackageInstallerContext(std::string_view row, std::size_t tokenStart) {
    const auto words = commandWords(row, tokenStart);
    return !words.empty() && contains(kPackageInstallers, words.front());
}

std::string_view lastRow(std::string_view line) {
    const std::size_t feed = line.rfind('\n');
    return feed == std::string_view::npos ? line : line.substr(feed + 1);
}

std::string joinedPath(std::string_view directory, std::string_view component) {
    std::string path(directory);
    if (component.empty())
        return path;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += component;
    return path;
}

// Case-insensitive order in which runs of digits compare by value (file2 before file10), as a file
// browser sorts; over the folded names, then the names themselves so the order is total.
bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            if (endA - i != endB - j)
                return endA - i < endB - j;
            const int order = a.compare(i, endA - i, b, j, endB - j);
            if (order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

std::string folded(std::string_view name) {
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return UnicodeText::lowercased(name);
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    return lower;
}

std::vector<std::string> defaultSearchPaths() {
    std::vector<std::string> paths;
    std::set<std::string> seen;
    const auto add = [&](std::string path) {
        if (!path.empty() && seen.insert(path).second)
            paths.push_back(std::move(path));
    };
    const char* variable = std::getenv("PATH");
    std::string_view remaining = variable ? variable : "";
    while (!remaining.empty()) {
        const std::size_t colon = remaining.find(':');
        add(std::string(remaining.substr(0, colon)));
        remaining = colon == std::string_view::npos ? std::string_view() : remaining.substr(colon + 1);
    }
    for (std::string_view folder : kSystemFolders)
        add(std::string(folder));
    add((DataPaths::homeDirectory() / ".local/bin").string());
    return paths;
}

std::optional<std::string> homeOfUser(const std::string& user) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return std::nullopt;
    return std::string(found->pw_dir);
}

} // namespace

CompletionEngine::CompletionEngine(std::optional<std::vector<std::string>> searchPaths, Clock clock)
    : m_searchPaths(searchPaths ? std::move(*searchPaths) : defaultSearchPaths()),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

CompletionEngine& CompletionEngine::shared() {
    static CompletionEngine engine;
    return engine;
}

std::optional<CompletionResult> CompletionEngine::complete(std::string_view line, std::string_view workingDirectory) {
    const std::string_view row = lastRow(line);
    const std::size_t rowStart = line.size() - row.size();
    const std::size_t tokenStart = trailingTokenStart(row);
    const std::string_view token = row.substr(tokenStart);
    if (token.empty() && std::all_of(row.begin(), row.end(), isBlank))
        return std::nullopt;
    const bool pathLike = token.find('/') != std::string_view::npos || token.starts_with('~') || token.starts_with('.');
    std::vector<CompletionItem> items = isCommandPosition(row, tokenStart) && !pathLike
                                            ? commandMatches(ShellQuote::unescape(token))
                                            : pathMatches(token, workingDirectory);
    if (items.empty())
        return std::nullopt;
    return CompletionResult{rowStart + tokenStart, line.size(), std::move(items)};
}

std::optional<CompletionResult> CompletionEngine::atMention(std::string_view line, std::string_view workingDirectory) {
    const std::string_view row = lastRow(line);
    const std::size_t rowStart = line.size() - row.size();
    const std::size_t tokenStart = trailingTokenStart(row);
    const std::string_view token = row.substr(tokenStart);
    if (!token.starts_with('@') || isPackageInstallerContext(row, tokenStart))
        return std::nullopt;
    const std::string_view query = token.substr(1);
    std::vector<CompletionItem> items = pathMatches(query, workingDirectory);
    const std::size_t slash = query.rfind('/');
    const std::string_view directoryPart = slash == std::string_view::npos ? std::string_view() : query.substr(0, slash + 1);
    const std::string namePart = ShellQuote::unescape(query.substr(directoryPart.size()));
    if (std::string_view("..").starts_with(namePart) &&
        resolveMentionPath(ShellQuote::unescape(directoryPart), workingDirectory) != "/")
        items.insert(items.begin(), CompletionItem{"../", std::string(directoryPart) + "../",
                                                   CompletionItem::Kind::directory, std::nullopt});
    if (items.empty())
        return std::nullopt;
    return CompletionResult{rowStart + tokenStart, line.size(), std::move(items)};
}

std::size_t CompletionEngine::trailingTokenStart(std::string_view row) {
    for (std::size_t i = row.size(); i > 0; --i) {
        if (!isBlank(row[i - 1]))
            continue;
        std::size_t backslashes = 0;
        while (backslashes < i - 1 && row[i - 2 - backslashes] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return i;
    }
    return 0;
}

bool CompletionEngine::isCommandPosition(std::string_view row, std::size_t tokenStart) {
    return commandWords(row, tokenStart).empty();
}

std::optional<std::string> CompletionEngine::expandTilde(std::string_view path) {
    const std::string_view rest = path.substr(std::min<std::size_t>(1, path.size()));
    if (rest.empty() || rest.starts_with('/'))
        return DataPaths::homeDirectory().string() + std::string(rest);
    const std::size_t slash = rest.find('/');
    const auto home = homeOfUser(std::string(rest.substr(0, slash)));
    if (!home)
        return std::nullopt;
    return *home + std::string(slash == std::string_view::npos ? std::string_view() : rest.substr(slash));
}

std::string CompletionEngine::resolveMentionPath(std::string_view path, std::string_view workingDirectory) {
    std::string absolute;
    if (path.starts_with('/'))
        absolute = path;
    else if (path.starts_with('~'))
        absolute = expandTilde(path).value_or(std::string(path));
    else
        absolute = joinedPath(workingDirectory, path);
    std::vector<std::string_view> kept;
    const std::string_view all = absolute;
    std::size_t i = 0;
    while (i <= all.size()) {
        const std::size_t slash = std::min(all.find('/', i), all.size());
        const std::string_view piece = all.substr(i, slash - i);
        if (piece == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (!piece.empty() && piece != ".") {
            kept.push_back(piece);
        }
        i = slash + 1;
    }
    std::string result;
    for (std::string_view piece : kept) {
        result += '/';
        result += piece;
    }
    return result.empty() ? "/" : result;
}

bool CompletionEngine::needsQuoting(std::string_view path) {
    static constexpr std::string_view kPlain = "/._-+@%,:";
    for (std::string_view character : UnicodeText::characters(path)) {
        if (character.size() == 1 && kPlain.find(character[0]) != std::string_view::npos)
            continue;
        if (!UnicodeText::isLetterOrNumber(UnicodeText::firstCodePoint(character)))
            return true;
    }
    return false;
}

std::vector<CompletionItem> CompletionEngine::commandMatches(std::string_view prefix) {
    std::vector<CompletionItem> items;
    if (prefix.empty())
        return items;
    std::vector<std::string_view> builtins;
    for (std::string_view name : kBuiltins)
        if (name.starts_with(prefix))
            builtins.push_back(name);
    std::sort(builtins.begin(), builtins.end());
    for (std::string_view name : builtins)
        items.push_back({std::string(name), std::string(name), CompletionItem::Kind::builtin, std::nullopt});

    struct Command {
        std::size_t length; // in characters
        const std::string* name;
        const std::string* folder;
    };
    std::vector<Command> commands;
    const auto& executables = cachedExecutables();
    for (auto it = executables.lower_bound(std::string(prefix)); it != executables.end() && it->first.starts_with(prefix);
         ++it)
        if (!contains(kBuiltins, it->first))
            commands.push_back({UnicodeText::characters(it->first).size(), &it->first, &it->second});
    // Shortest first; the map already holds equal lengths in plain order.
    std::stable_sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.length < b.length; });
    for (const Command& command : commands) {
        if (items.size() >= maxItems)
            break;
        // Escaped like any file name, so a name the shell would read as syntax stays one word.
        items.push_back({*command.name, ShellQuote::escape(*command.name), CompletionItem::Kind::command, *command.folder});
    }
    return items;
}

const std::map<std::string, std::string>& CompletionEngine::cachedExecutables() {
    const auto now = m_clock();
    if (m_executableCache && now - m_cacheBuiltAt < cacheLifetime)
        return *m_executableCache;
    std::map<std::string, std::string> executables;
    for (const std::string& folder : m_searchPaths) {
        DIR* directory = ::opendir(folder.c_str());
        if (!directory)
            continue;
        const int descriptor = ::dirfd(directory);
        while (const dirent* entry = ::readdir(directory)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == ".." || executables.contains(std::string(name)))
                continue;
            if (::faccessat(descriptor, entry->d_name, X_OK, 0) == 0)
                executables.emplace(name, folder);
        }
        ::closedir(directory);
    }
    m_executableCache = std::move(executables);
    m_cacheBuiltAt = now;
    return *m_executableCache;
}

std::vector<CompletionItem> CompletionEngine::pathMatches(std::string_view token, std::string_view workingDirectory) {
    const std::size_t slash = token.rfind('/');
    const std::string_view directoryPart = slash == std::string_view::npos ? std::string_view() : token.substr(0, slash + 1);
    std::string folder;
    if (directoryPart.starts_with('/')) {
        folder = ShellQuote::unescape(directoryPart);
    } else if (directoryPart.starts_with('~')) {
        const auto expanded = expandTilde(ShellQuote::unescape(directoryPart));
        if (!expanded)
            return {};
        folder = *expanded;
    } else {
        folder = joinedPath(workingDirectory, ShellQuote::unescape(directoryPart));
    }
    const std::vector<Entry>* entries = listDirectory(folder);
    if (!entries)
        return {};

    // The listing is kept in menu order, so the first matches found are the ones shown: a
    // keystroke in a large folder costs one scan and no sort.
    const std::string prefix = ShellQuote::unescape(token.substr(directoryPart.size()));
    const bool showHidden = prefix.starts_with('.');
    std::vector<const Entry*> selected;
    for (const Entry& entry : *entries) {
        if ((showHidden || !entry.name.starts_with('.')) && entry.name.starts_with(prefix))
            selected.push_back(&entry);
        if (selected.size() == maxItems)
            break;
    }
    if (selected.empty() && !prefix.empty()) {
        const std::string foldedPrefix = folded(prefix);
        for (const Entry& entry : *entries) {
            if ((showHidden || !entry.name.starts_with('.')) && entry.folded.starts_with(foldedPrefix))
                selected.push_back(&entry);
            if (selected.size() == maxItems)
                break;
        }
    }
    const std::size_t count = selected.size();

    std::vector<CompletionItem> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Entry& entry = *selected[i];
        const std::string suffix = entry.isDirectory ? "/" : "";
        items.push_back({entry.name + suffix, std::string(directoryPart) + ShellQuote::escape(entry.name) + suffix,
                         entry.isDirectory ? CompletionItem::Kind::directory : CompletionItem::Kind::file,
                         std::nullopt});
    }
    return items;
}

const std::vector<CompletionEngine::Entry>* CompletionEngine::listDirectory(const std::string& path) {
    std::optional<ModificationTime> modified;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        modified = ModificationTime{static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec};
    if (const auto cached = m_directoryCache.find(path);
        cached != m_directoryCache.end() && cached->second.modified && cached->second.modified == modified)
        return &cached->second.entries;

    DIR* directory = ::opendir(path.c_str());
    if (!directory)
        return nullptr;
    const int descriptor = ::dirfd(directory);
    std::vector<Entry> entries;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isDirectory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat entryInfo {};
            isDirectory = ::fstatat(descriptor, entry->d_name, &entryInfo, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISDIR(entryInfo.st_mode);
        }
        entries.push_back({std::string(name), folded(name), isDirectory});
    }
    ::closedir(directory);
    // Folders first, then by folded name in natural order, then by name: the order of the menu.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        if (a.folded != b.folded)
            return naturalLess(a.folded, b.folded);
        return a.name < b.name;
    });
    if (m_directoryCache.size() >= directoryCacheLimit)
        m_directoryCache.clear();
    auto& listing = m_directoryCache[path];
    listing = DirectoryListing{modified, std::move(entries)};
    return &listing.entries;
}

} // namespace kelvra
