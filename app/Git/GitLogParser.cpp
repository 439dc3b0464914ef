#include "Git/GitLogParser.h"

#include "Git/GitText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

namespace kelvra::GitLogParser {

namespace {

Date dateFromSeconds(std::string_view text) {
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds))
        return Date{};
    return Date{} + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

int rank(GitRef::Category category) {
    switch (category) {
    case GitRef::Category::head:
        return 0;
    case GitRef::Category::remote:
        return 1;
    case GitRef::Category::branch:
        return 2;
    case GitRef::Category::tag:
        return 3;
    case GitRef::Category::other:
        return 4;
    }
    return 4;
}

} // namespace

std::vector<GitCommit> parse(std::string_view text) {
    std::vector<GitCommit> commits;
    for (const auto record : GitText::split(text, kRecordSeparator, false)) {
        const auto fields = GitText::split(GitText::trimmed(record), kFieldSeparator, true);
        if (fields.size() < 6 || fields[0].size() < 7)
            continue;
        GitCommit commit;
        commit.id = std::string(fields[0]);
        commit.author = std::string(fields[1]);
        commit.authorDate = dateFromSeconds(fields[2]);
        for (const auto parent : GitText::split(fields[3], " ", false))
            commit.parents.emplace_back(parent);
        commit.refs = parseDecorations(fields[4]);
        commit.subject = std::string(fields[5]);
        commits.push_back(std::move(commit));
    }
    return commits;
}

std::vector<GitRef> parseDecorations(std::string_view text) {
    std::vector<GitRef> refs;
    if (text.empty())
        return refs;
    constexpr std::string_view headArrow = "HEAD -> ";
    constexpr std::string_view tagPrefix = "tag: ";
    for (const auto raw : GitText::split(text, ", ", true)) {
        const auto piece = GitText::trimmedHorizontal(raw);
        if (piece.empty())
            continue;
        if (const auto arrow = piece.find(headArrow); arrow != std::string_view::npos) {
            refs.push_back({std::string(piece.substr(arrow + headArrow.size())), GitRef::Category::head});
        } else if (piece == "HEAD") {
            continue;
        } else if (const auto tag = piece.find(tagPrefix); tag != std::string_view::npos) {
            refs.push_back({std::string(piece.substr(tag + tagPrefix.size())), GitRef::Category::tag});
        } else {
            const auto category = piece.find('/') != std::string_view::npos ? GitRef::Category::remote
                                                                            : GitRef::Category::branch;
            refs.push_back({std::string(piece), category});
        }
    }
    return refs;
}

std::vector<GitRef> dedupedRefs(const std::vector<GitRef>& refs) {
    std::unordered_set<std::string> localNames;
    for (const auto& ref : refs)
        if (ref.category == GitRef::Category::head || ref.category == GitRef::Category::branch)
            localNames.insert(ref.name);
    std::vector<GitRef> kept;
    for (const auto& ref : refs) {
        if (ref.category == GitRef::Category::remote) {
            const auto slash = ref.name.find('/');
            if (slash != std::string::npos && localNames.count(ref.name.substr(slash + 1)))
                continue;
        }
        kept.push_back(ref);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const GitRef& a, const GitRef& b) { return rank(a.category) < rank(b.category); });
    return kept;
}

} // namespace kelvra::GitLogParser
