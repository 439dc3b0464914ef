#include "Git/UnifiedDiffParser.h"

#include <cstring>
#include <optional>

#include "Git/GitText.h"

namespace kelvra::UnifiedDiffParser {

namespace {

struct Range {
    std::int64_t start = 0;
    std::int64_t count = 1;
};

// "-12,3" or "+7": the sign is skipped unchecked, the count defaults to 1.
std::optional<Range> readRange(std::string_view piece) {
    if (piece.empty())
        return std::nullopt;
    std::string_view rest = piece.substr(1);
    std::vector<std::string_view> parts;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const auto part = rest.substr(0, comma);
        if (!part.empty())
            parts.push_back(part);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (parts.empty())
        return std::nullopt;
    const auto start = GitText::decimalInteger(parts[0]);
    if (!start)
        return std::nullopt;
    Range range{*start, 1};
    if (parts.size() > 1)
        if (const auto count = GitText::decimalInteger(parts[1]))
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

class Parser final {
public:
    std::vector<FileDiff> run(std::string_view text) {
        std::size_t position = 0;
        while (position < text.size()) {
            const char* newline =
                static_cast<const char*>(std::memchr(text.data() + position, '\n', text.size() - position));
            const std::size_t end = newline ? static_cast<std::size_t>(newline - text.data()) : text.size();
            handle(text.substr(position, end - position));
            position = end + 1;
        }
        closeHunk();
        closeFile();
        return std::move(m_result);
    }

private:
    void handle(std::string_view line) {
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
            return;
        }
        if (m_hunk)
            body(line);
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

    void body(std::string_view line) {
        DiffHunk& hunk = *m_hunk;
        if (line.empty()) {
            hunk.lines.push_back({DiffLineType::context, m_oldLine++, m_newLine++, {}, false});
            return;
        }
        const char marker = line[0];
        if (marker == '\\') {
            if (!hunk.lines.empty())
                hunk.lines.back().noTrailingNewline = true;
            return;
        }
        if (marker != '+' && marker != '-' && marker != ' ')
            return;
        DiffLine diffLine;
        const std::string_view text = line.substr(1);
        if (const auto cut = GitText::cutToCharacters(text, kMaxLineCharacters))
            diffLine.text = std::string(*cut) + "\u2026";
        else
            diffLine.text = std::string(text);
        if (marker == '+') {
            diffLine.type = DiffLineType::add;
            diffLine.newLineNumber = m_newLine++;
            ++m_file->additions;
        } else if (marker == '-') {
            diffLine.type = DiffLineType::deleted;
            diffLine.oldLineNumber = m_oldLine++;
            ++m_file->deletions;
        } else {
            diffLine.oldLineNumber = m_oldLine++;
            diffLine.newLineNumber = m_newLine++;
        }
        hunk.lines.push_back(std::move(diffLine));
    }

    void closeHunk() {
        if (m_hunk && m_file)
            m_file->hunks.push_back(std::move(*m_hunk));
        m_hunk.reset();
    }

    void closeFile() {
        if (!m_file)
            return;
        m_file->isLarge = m_file->additions + m_file->deletions > FileDiff::kLargeLineCount;
        m_result.push_back(std::move(*m_file));
        m_file.reset();
    }

    std::vector<FileDiff> m_result;
    std::optional<FileDiff> m_file;
    std::optional<DiffHunk> m_hunk;
    std::int64_t m_oldLine = 0;
    std::int64_t m_newLine = 0;
};

} // namespace

std::vector<FileDiff> parse(std::string_view text) {
    return Parser().run(text);
}

} // namespace kelvra::UnifiedDiffParser
