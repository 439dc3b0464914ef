#include "Git/UnifiedDiffParser.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include "Git/GitText.h"

namespace kelvra::UnifiedDiffParser {

namespace {

struct Range {
    std::int64_t start = 0;
    std::int64_t count = 1;
};

// "-12,3" or "+7": the sign is skipped unchecked, empty pieces between commas are dropped and the
// count defaults to 1 (also when it is not a number).
std::optional<Range> readRange(std::string_view piece) {
    if (piece.empty())
        return std::nullopt;
    std::string_view rest = piece.substr(1);
    std::string_view first, second;
    std::size_t found = 0;
    while (!rest.empty() && found < 2) {
        const auto comma = rest.find(',');
        const auto part = rest.substr(0, comma);
        if (!part.empty())
            (found++ == 0 ? first : second) = part;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (found == 0)
        return std::nullopt;
    const auto start = GitText::decimalInteger(first);
    if (!start)
        return std::nullopt;
    Range range{*start, 1};
    if (found > 1)
        if (const auto count = GitText::decimalInteger(second))
            range.count = *count;
    return range;
}

// The path of a "+++ b/..." or "--- a/..." style line after its prefix, without git's trailing
// tab.
std::string headerPath(std::string_view rest) {
    if (!rest.empty() && rest.back() == '\t')
        rest.remove_suffix(1);
    return std::string(rest);
}

// The path of a quoted header name such as "b/dir/na\tme" (prefix included in the quotes).
std::optional<std::string> quotedHeaderPath(std::string_view quoted, std::string_view prefix) {
    if (!quoted.empty() && quoted.back() == '\t')
        quoted.remove_suffix(1);
    auto unquoted = GitText::cUnquote(quoted);
    if (!unquoted || unquoted->compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return unquoted->substr(prefix.size());
}

// First guess of the path from the "diff --git " line.
std::string pathFromDiffLine(std::string_view line) {
    if (line.size() > 1 && line.back() == '"') {
        const auto quote = line.rfind(" \"b/");
        if (quote != std::string_view::npos)
            if (auto path = quotedHeaderPath(line.substr(quote + 1), "b/"))
                return *path;
    }
    const auto marker = line.find(" b/");
    if (marker == std::string_view::npos)
        return {};
    return std::string(line.substr(marker + 3));
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           std::memcmp(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

// The line counters run on past the end of the 64-bit range by wrapping, as the header's numbers
// are taken on trust.
std::int64_t advanced(std::int64_t& counter) {
    const std::int64_t value = counter;
    counter = static_cast<std::int64_t>(static_cast<std::uint64_t>(counter) + 1);
    return value;
}

class Parser final {
public:
    explicit Parser(std::shared_ptr<const std::string> buffer) : m_buffer(std::move(buffer)) {}

    std::vector<FileDiff> run() {
        const std::string_view text = *m_buffer;
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        const char* position = begin;
        while (position < end) {
            const char* newline = static_cast<const char*>(std::memchr(position, '\n', end - position));
            const char* lineEnd = newline ? newline : end;
            handle(std::string_view(position, static_cast<std::size_t>(lineEnd - position)));
            position = lineEnd + 1;
        }
        closeHunk();
        closeFile();
        return std::move(m_result);
    }

private:
    void handle(std::string_view line) {
        // Inside a hunk nearly every line is a body line; its marker alone decides.
        if (m_hunk) {
            const char marker = line.empty() ? ' ' : line[0];
            if (marker == '+' || marker == '-' || marker == ' ') {
                body(marker, line);
                return;
            }
            if (marker == '\\') {
                if (!m_lines.empty())
                    m_lines.back().setNoTrailingNewline(true);
                return;
            }
            if (marker != 'd' && marker != '@')
                return;
        }
        if (startsWith(line, "diff --git ")) {
            closeHunk();
            closeFile();
            m_file.emplace();
            m_file->path = pathFromDiffLine(line);
            return;
        }
        if (!m_file)
            return;
        if (!m_hunk && header(line))
            return;
        if (startsWith(line, "@@")) {
            closeHunk();
            openHunk(line);
        }
    }

    // The file header forms; true when the line was one of them.
    bool header(std::string_view line) {
        FileDiff& file = *m_file;
        if (startsWith(line, "new file mode")) {
            file.status = GitFileStatus::added();
        } else if (startsWith(line, "deleted file mode")) {
            file.status = GitFileStatus::deleted();
        } else if (startsWith(line, "rename from ")) {
            file.status = GitFileStatus::renamed(GitText::unquotedPath(line.substr(12)));
        } else if (startsWith(line, "rename to ")) {
            file.path = GitText::unquotedPath(line.substr(10));
        } else if (startsWith(line, "copy from ")) {
            file.status = GitFileStatus::copied(GitText::unquotedPath(line.substr(10)));
        } else if (startsWith(line, "copy to ")) {
            file.path = GitText::unquotedPath(line.substr(8));
        } else if (startsWith(line, "Binary files ") && endsWith(line, " differ")) {
            file.isBinary = true;
        } else if (startsWith(line, "+++ b/")) {
            file.path = headerPath(line.substr(6));
        } else if (startsWith(line, "+++ \"b/")) {
            if (auto path = quotedHeaderPath(line.substr(4), "b/"))
                file.path = std::move(*path);
        } else if (startsWith(line, "--- a/") && file.status.kind() == GitFileStatus::Kind::deleted) {
            file.path = headerPath(line.substr(6));
        } else if (startsWith(line, "--- \"a/") && file.status.kind() == GitFileStatus::Kind::deleted) {
            if (auto path = quotedHeaderPath(line.substr(4), "a/"))
                file.path = std::move(*path);
        } else {
            return false;
        }
        return true;
    }

    void openHunk(std::string_view line) {
        std::string_view pieces[3];
        std::size_t count = 0;
        std::size_t i = 0;
        while (i < line.size() && count < 3) {
            while (i < line.size() && line[i] == ' ')
                ++i;
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ')
                ++i;
            if (i > start)
                pieces[count++] = line.substr(start, i - start);
        }
        if (count < 3 || pieces[0] != "@@")
            return;
        const auto oldRange = readRange(pieces[1]);
        const auto newRange = readRange(pieces[2]);
        if (!oldRange || !newRange)
            return;
        m_hunk.emplace();
        m_hunk->oldStart = oldRange->start;
        m_hunk->oldCount = oldRange->count;
        m_hunk->newStart = newRange->start;
        m_hunk->newCount = newRange->count;
        m_hunk->header = std::string(line);
        m_oldLine = oldRange->start;
        m_newLine = newRange->start;
    }

    void body(char marker, std::string_view line) {
        auto& lines = m_lines;
        if (line.empty()) {
            const std::int64_t oldNumber = advanced(m_oldLine);
            lines.emplace_back(DiffLineType::context, oldNumber, advanced(m_newLine), DiffText());
            return;
        }
        const std::string_view text = line.substr(1);
        DiffText stored;
        if (text.empty()) {
            // Nothing to share.
        } else if (text.size() <= kMaxLineCharacters) {
            stored = DiffText(m_buffer, text);
        } else if (const auto cut = GitText::cutToCharacters(text, kMaxLineCharacters)) {
            std::string shortened;
            shortened.reserve(cut->size() + 3);
            shortened.append(*cut).append("\u2026");
            stored = DiffText(std::move(shortened));
        } else {
            stored = DiffText(m_buffer, text);
        }
        if (marker == '+') {
            ++m_file->additions;
            lines.emplace_back(DiffLineType::add, std::nullopt, advanced(m_newLine), std::move(stored));
        } else if (marker == '-') {
            ++m_file->deletions;
            lines.emplace_back(DiffLineType::deleted, advanced(m_oldLine), std::nullopt, std::move(stored));
        } else {
            const std::int64_t oldNumber = advanced(m_oldLine);
            lines.emplace_back(DiffLineType::context, oldNumber, advanced(m_newLine), std::move(stored));
        }
    }

    void closeHunk() {
        if (m_hunk && m_file) {
            // Hunk headers cannot size the lines (context lines count in both ranges, and a wrong
            // header could ask for anything): the lines gather in one reused vector and each hunk
            // gets exactly the room it needs.
            m_hunk->lines.reserve(m_lines.size());
            std::move(m_lines.begin(), m_lines.end(), std::back_inserter(m_hunk->lines));
            m_file->hunks.push_back(std::move(*m_hunk));
        }
        m_lines.clear();
        m_hunk.reset();
    }

    void closeFile() {
        if (!m_file)
            return;
        m_file->isLarge = m_file->additions + m_file->deletions > FileDiff::kLargeLineCount;
        m_result.push_back(std::move(*m_file));
        m_file.reset();
    }

    std::shared_ptr<const std::string> m_buffer;
    std::vector<FileDiff> m_result;
    std::optional<FileDiff> m_file;
    std::optional<DiffHunk> m_hunk;
    // The open hunk's lines.
    std::vector<DiffLine> m_lines;
    std::int64_t m_oldLine = 0;
    std::int64_t m_newLine = 0;
};

} // namespace

std::vector<FileDiff> parse(std::string_view text) {
    return parseOwned(std::string(text));
}

std::vector<FileDiff> parseOwned(std::string text) {
    return Parser(std::make_shared<const std::string>(std::move(text))).run();
}

} // namespace kelvra::UnifiedDiffParser
