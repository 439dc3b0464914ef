#include "Checkpoints/CheckpointGit.h"

#include "Checkpoints/CheckpointGitDefaults.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <set>
#include <cctype>
#include <charconv>
#include <chrono>
#include <utility>
#include <vector>

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include "Checkpoints/CheckpointInPlaceWriter.h"
#include "Checkpoints/CheckpointPathRemover.h"
#include "Checkpoints/CheckpointTempDirectory.h"
#include "Git/GitBlobBatch.h"
#include "Git/GitRepositoryFiles.h"
#include "Git/GitRunner.h"
#include "Git/GitText.h"
#include "Git/IndexCacheTree.h"
#include "core/DataPaths.h"
#include "core/IsoDate.h"
#include "core/TextTrim.h"
#include "core/Uuid.h"

namespace kelvra {

namespace fs = std::filesystem;

namespace {

using Arguments = std::vector<std::string>;
using Environment = GitRunner::Environment;

constexpr std::chrono::milliseconds kIndexLockRetryDelay{400};
// An index is read whole to look at its cached tree; beyond this size git is asked instead.
constexpr std::uint64_t kIndexReadLimit = 512ull << 20;
// Looked for in the git directory, in this order, before a restore writes anything.
constexpr const char* kOperationMarkers[] = {"MERGE_HEAD", "CHERRY_PICK_HEAD", "REVERT_HEAD",
                                             "rebase-merge", "rebase-apply", "BISECT_LOG"};


// Commands that read or write an index also leave the file-system monitor out of it.
Arguments indexTouching(Arguments arguments) {
    arguments.insert(arguments.begin(), {"-c", "core.fsmonitor=false"});
    return arguments;
}

// Callers make each run in a statement of its own and await it by name: GCC 12 mishandles the
// temporaries of a braced argument list inside a co_await expression.
QCoro::Task<GitRunner::Output> runGit(const std::string& toplevel, Arguments arguments, Environment environment = {},
                                      std::optional<std::string> standardInput = std::nullopt) {
    return GitRunner::git(std::move(arguments), toplevel, std::move(environment), std::move(standardInput),
                          CheckpointGitDefaults::timeout);
}

std::vector<std::string> splitAtNul(const std::string& output) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\0', start);
        if (end == std::string::npos)
            end = output.size();
        if (end > start)
            pieces.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string nulTerminated(const std::vector<std::string>& paths) {
    std::string input;
    for (const auto& path : paths) {
        input += path;
        input.push_back('\0');
    }
    return input;
}

enum class DiffSide { source = 0, destination = 1 };

// One record of raw "-z" diff output (":<mode> <mode> <id> <id> <status>\0<path>\0").
struct RawChange {
    std::array<std::string, 2> modes; // source, destination
    std::array<std::string, 2> ids;
    std::string status;
    std::string path;
};

// The records of raw "-z" diff output; none when one is not in that shape or is unmerged.
std::optional<std::vector<RawChange>> rawChanges(const std::string& rawDiff) {
    const auto pieces = splitAtNul(rawDiff);
    if (pieces.size() % 2 != 0)
        return std::nullopt;
    std::vector<RawChange> changes;
    changes.reserve(pieces.size() / 2);
    for (std::size_t i = 0; i < pieces.size(); i += 2) {
        const std::string& header = pieces[i];
        // ":" old mode, new mode, old id, new id, status, separated by single spaces.
        std::vector<std::string> fields;
        for (std::size_t start = 1, end; start <= header.size(); start = end + 1) {
            end = std::min(header.find(' ', start), header.size());
            fields.emplace_back(header, start, end - start);
        }
        if (header.empty() || header[0] != ':' || fields.size() != 5 || fields[4] == "U")
            return std::nullopt;
        changes.push_back({{fields[0], fields[1]}, {fields[2], fields[3]}, fields[4], pieces[i + 1]});
    }
    return changes;
}

// One side of the changes as "update-index -z --index-info" input ("<mode> <id>\t<path>\0"; an
// all-zero side is mode 0, which removes the path).
std::string indexInfo(const std::vector<RawChange>& changes, DiffSide side) {
    const auto at = std::size_t(side);
    std::string info;
    for (const auto& change : changes) {
        info.append(change.modes[at]).append(" ").append(change.ids[at]).append("\t").append(change.path);
        info.push_back('\0');
    }
    return info;
}

// One temporary index file in this process's folder, named by a fresh UUID; gone with the object.
class TemporaryIndex final {
public:
    explicit TemporaryIndex(const fs::path& directory) : m_path(directory / (Uuid::random().toString() + ".index")) {}
    ~TemporaryIndex() { discard(); }
    TemporaryIndex(const TemporaryIndex&) = delete;
    TemporaryIndex& operator=(const TemporaryIndex&) = delete;

    const fs::path& path() const { return m_path; }
    Environment environment() const { return {{"GIT_INDEX_FILE", m_path.string()}}; }
    void discard() const {
        std::error_code ec;
        fs::remove(m_path, ec);
    }

private:
    fs::path m_path;
};

// HEAD's commit and the tree it records.
struct Revision {
    std::string commit;
    std::string tree;
};

// The arguments that print HEAD's commit and tree, one line each, after what `before` prints;
// "--" keeps a file of the same name from being taken for either (git prints it last).
Arguments withHeadRevision(Arguments before) {
    before.insert(before.end(), {"HEAD^{commit}", "HEAD^{tree}", "--"});
    return before;
}

// HEAD from the lines of a run of withHeadRevision's arguments, beginning at `at`; none when
// HEAD names no commit (the run fails).
std::optional<Revision> headRevisionFrom(const GitRunner::Output& output, std::size_t at) {
    const auto lines = GitText::split(output.standardOutput, "\n", false);
    if (!output.succeeded() || lines.size() < at + 2)
        return std::nullopt;
    return Revision{std::string(lines[at]), std::string(lines[at + 1])};
}

QCoro::Task<std::optional<Revision>> headRevision(const std::string& toplevel) {
    auto headRun = runGit(toplevel, withHeadRevision({"rev-parse"}));
    const auto head = co_await std::move(headRun);
    co_return headRevisionFrom(head, 0);
}

// Whether an index file's cached tree shows it holding exactly `tree`, read off the calling
// thread: the file of a large repository runs to megabytes.
QCoro::Task<bool> indexHolds(fs::path indexFile, std::string tree) {
    QFuture<bool> reading = QtConcurrent::run([indexFile = std::move(indexFile), tree = std::move(tree)] {
        const auto bytes = DataPaths::readBounded(indexFile, kIndexReadLimit);
        return bytes && IndexCacheTree::holdsExactly(*bytes, tree);
    });
    co_return co_await reading;
}

// Makes an index (the user's, or the one `environment` names) hold `tree`'s entries. Only the
// entries that differ are rewritten (usually none): reading a large tree into the index costs
// more than the rest of a snapshot, and entries that match keep their file times, so the next
// status or "add -A" hashes only what changed. Unmerged entries need the whole tree read over
// them. The output is that of the last command run.
QCoro::Task<GitRunner::Output> resetIndexTo(const std::string& toplevel, const std::string& tree,
                                            Environment environment = {}) {
    auto stagedRun = runGit(toplevel, indexTouching({"diff-index", "--cached", "-z", "--no-renames", "--end-of-options", tree}),
                            environment);
    auto staged = co_await std::move(stagedRun);
    if (!staged.succeeded())
        co_return staged;
    const auto stagedChanges = rawChanges(staged.standardOutput);
    if (!stagedChanges) {
        auto readRun = runGit(toplevel, indexTouching({"read-tree", "--reset", "--end-of-options", tree}), environment);
        co_return co_await std::move(readRun);
    }
    if (stagedChanges->empty())
        co_return staged;
    auto fixRun = runGit(toplevel, indexTouching({"update-index", "-z", "--index-info"}), environment,
                         indexInfo(*stagedChanges, DiffSide::source));
    co_return co_await std::move(fixRun);
}

// Starts the temporary index from a copy of the user's index (`userIndex`, relative to the top
// level or absolute) holding `head`'s entries, so that "add -A" hashes only what changed instead
// of every file. An index whose cached tree already is HEAD's needs no git run to tell it. False
// when that did not work (no index yet, a copy that failed); the caller then reads HEAD alone.
QCoro::Task<bool> seedFromUserIndex(const std::string& toplevel, fs::path userIndex, const Revision& head,
                                    const TemporaryIndex& index) {
    if (userIndex.is_relative())
        userIndex = fs::path(toplevel) / userIndex;
    std::error_code ec;
    if (!fs::is_regular_file(userIndex, ec) ||
        !fs::copy_file(userIndex, index.path(), fs::copy_options::overwrite_existing, ec))
        co_return false;
    // git trusts an entry's file times only when they are older than the index file itself;
    // the copy keeps the original's time, or files changed in its last moments would pass for
    // unchanged.
    fs::last_write_time(index.path(), fs::last_write_time(userIndex, ec), ec);
    if (ec)
        co_return false;
    auto holdsRun = indexHolds(index.path(), head.tree);
    if (co_await std::move(holdsRun))
        co_return true;
    auto resetRun = resetIndexTo(toplevel, head.commit, index.environment());
    const auto reset = co_await std::move(resetRun);
    co_return reset.succeeded();
}

// What writeInPlace leaves to checkout-index, and whether it changed any file itself.
struct InPlaceOutcome {
    std::vector<RawChange> rest;
    bool wroteAny = false;
};

bool isAttributesFile(const std::string& path) {
    return path == ".gitattributes" || path.ends_with("/.gitattributes");
}

// A configuration value read as git reads a boolean: a key without a value is true; numbers
// (with an optional k, m or g) are true unless zero. None for anything else.
std::optional<bool> gitBoolean(const std::optional<std::string>& value) {
    if (!value)
        return true;
    std::string lower(*value);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower == "true" || lower == "yes" || lower == "on")
        return true;
    if (lower.empty() || lower == "false" || lower == "no" || lower == "off")
        return false;
    if (lower.ends_with('k') || lower.ends_with('m') || lower.ends_with('g'))
        lower.pop_back();
    long long number = 0;
    const char* first = lower.data() + (lower.starts_with('+') ? 1 : 0);
    const auto parsed = std::from_chars(first, lower.data() + lower.size(), number);
    if (parsed.ec != std::errc() || parsed.ptr != lower.data() + lower.size())
        return std::nullopt;
    return number != 0;
}

// What the restore needs of the configuration, from one "config -z --get-regexp" run.
struct CheckoutConfig {
    bool sparse = false;   // core.sparseCheckout is true
    bool autoCrlf = true;  // core.autocrlf may convert files on checkout
};

CheckoutConfig checkoutConfig(const GitRunner::Output& config) {
    // Exit 1: neither is set.
    if (config.ending != ProcessRunner::Ending::finished || (config.status != 0 && config.status != 1))
        return {};
    // "<key>\n<value>\0", or "<key>\0" for a key without a value; the last one counts.
    std::optional<std::string> sparse = std::string("false"), autoCrlf = std::string("false");
    for (const auto& entry : splitAtNul(config.standardOutput)) {
        const std::size_t newline = entry.find('\n');
        const std::string key = entry.substr(0, newline);
        const std::optional<std::string> value =
            newline == std::string::npos ? std::nullopt : std::optional(entry.substr(newline + 1));
        (key == "core.sparsecheckout" ? sparse : autoCrlf) = value;
    }
    return {gitBoolean(sparse).value_or(false), autoCrlf != "input" && gitBoolean(autoCrlf) != false};
}

// The attributes under which git may convert a file on its way out.
const Arguments kConversionAttributes{"text", "eol", "crlf", "filter", "ident", "working-tree-encoding"};

// The paths among `paths` that some conversion attribute applies to; none when git cannot say.
QCoro::Task<std::optional<std::set<std::string>>> convertedPaths(std::string toplevel, std::vector<std::string> paths,
                                                                  Environment environment) {
    Arguments arguments{"check-attr", "-z", "--stdin"};
    arguments.insert(arguments.end(), kConversionAttributes.begin(), kConversionAttributes.end());
    auto checkRun = runGit(toplevel, std::move(arguments), std::move(environment), nulTerminated(paths));
    const auto check = co_await std::move(checkRun);
    // "<path>\0<attribute>\0<value>\0" for every path and attribute; empty pieces are kept.
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0, end; (end = check.standardOutput.find('\0', start)) != std::string::npos; start = end + 1)
        pieces.emplace_back(check.standardOutput.data() + start, end - start);
    if (!check.succeeded() || pieces.size() != paths.size() * kConversionAttributes.size() * 3)
        co_return std::nullopt;
    std::set<std::string> converted;
    for (std::size_t i = 0; i < pieces.size(); i += 3)
        if (pieces[i + 2] != "unspecified" && pieces[i + 2] != "unset")
            converted.emplace(pieces[i]);
    co_return converted;
}

// The blobs' contents, read by a few cat-file runs at once: reading loose objects costs git
// more than writing the files does. None for a part whose run failed.
QCoro::Task<std::vector<std::optional<std::string>>> readBlobs(std::string toplevel, std::vector<std::string> ids,
                                                               Environment environment) {
    constexpr std::size_t kReaders = 4, kLeastPerReader = 64;
    const std::size_t perReader = std::max(kLeastPerReader, (ids.size() + kReaders - 1) / kReaders);
    std::vector<std::pair<std::size_t, QCoro::Task<GitRunner::Output>>> runs;
    for (std::size_t first = 0; first < ids.size(); first += perReader) {
        const std::vector<std::string> part(ids.begin() + std::ptrdiff_t(first),
                                            ids.begin() + std::ptrdiff_t(std::min(ids.size(), first + perReader)));
        runs.emplace_back(part.size(), runGit(toplevel, {"cat-file", "--batch", "-z"}, environment, nulTerminated(part)));
    }
    std::vector<std::optional<std::string>> contents;
    contents.reserve(ids.size());
    for (auto& [count, run] : runs) {
        const auto output = co_await std::move(run);
        const auto blobs = output.succeeded() ? GitBlobBatch::contents(output.standardOutput, count) : std::nullopt;
        for (std::size_t i = 0; i < count; ++i)
            contents.push_back(blobs ? std::optional<std::string>((*blobs)[i]) : std::nullopt);
    }
    co_return contents;
}

// Rewrites the files of `changes` that CheckpointInPlaceWriter accepts, and that git converts
// no way on checkout, with their destination contents; the rest is checkout-index's. An
// attributes file among the changes could alter how the others convert, in an order only
// checkout-index knows: then every change is left to it, as when core.autocrlf may convert.
QCoro::Task<InPlaceOutcome> writeInPlace(std::string toplevel, std::vector<RawChange> changes,
                                         Environment indexEnvironment, bool autoCrlf) {
    if (autoCrlf ||
        std::any_of(changes.begin(), changes.end(), [](const RawChange& change) { return isAttributesFile(change.path); }))
        co_return InPlaceOutcome{std::move(changes), false};
    const auto writer = std::make_shared<const CheckpointInPlaceWriter>(toplevel);
    using Split = std::pair<std::vector<RawChange>, std::vector<RawChange>>;
    QFuture<Split> sorting = QtConcurrent::run([writer, changes = std::move(changes)]() mutable {
        Split split;
        for (auto& change : changes)
            (writer->accepts(change.path, change.modes[1]) ? split.first : split.second).push_back(std::move(change));
        return split;
    });
    Split split = co_await sorting;
    std::vector<RawChange>& accepted = split.first;
    std::vector<RawChange>& rest = split.second;
    if (accepted.empty())
        co_return InPlaceOutcome{std::move(rest), false};

    std::vector<std::string> paths, ids;
    for (const auto& change : accepted) {
        paths.push_back(change.path);
        ids.push_back(change.ids[1]);
    }
    auto convertedRun = convertedPaths(toplevel, std::move(paths), indexEnvironment);
    auto readRun = readBlobs(toplevel, std::move(ids), std::move(indexEnvironment));
    const auto converted = co_await std::move(convertedRun);
    const auto contents = co_await std::move(readRun);
    QFuture<InPlaceOutcome> writing =
        QtConcurrent::run([writer, &accepted, &contents, &converted, rest = std::move(rest)]() mutable {
            InPlaceOutcome outcome{std::move(rest), false};
            for (std::size_t i = 0; i < accepted.size(); ++i) {
                RawChange& change = accepted[i];
                if (converted && !converted->contains(change.path) && contents[i] &&
                    writer->write(change.path, change.modes[1], *contents[i]))
                    outcome.wroteAny = true;
                else
                    outcome.rest.push_back(std::move(change));
            }
            return outcome;
        });
    co_return co_await writing;
}

} // namespace

std::string CheckpointGit::refPrefix(const std::string& repoKey) { return "refs/kelvra/checkpoints/" + repoKey + "/"; }

std::string CheckpointGit::refName(const std::string& repoKey, std::int64_t seq) {
    return refPrefix(repoKey) + std::to_string(seq);
}

fs::path CheckpointGit::tempIndexDirectory() { return CheckpointTempDirectory::processDirectory(); }

CheckpointGit::ShortStat CheckpointGit::parseShortstat(std::string_view output) {
    // The first run of digits followed by one of the words, as in " 3 files changed, 1 insertion(+)".
    // A scan rather than std::regex, whose templates cost this library seconds of compiling.
    const auto count = [output](std::string_view singular, std::string_view plural) -> std::int64_t {
        const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        for (std::size_t begin = 0; begin < output.size();) {
            if (!isDigit(output[begin])) {
                ++begin;
                continue;
            }
            std::size_t end = begin;
            while (end < output.size() && isDigit(output[end]))
                ++end;
            const auto rest = output.substr(end);
            if (rest.starts_with(singular) || rest.starts_with(plural)) {
                std::int64_t value = 0;
                const auto parsed = std::from_chars(output.data() + begin, output.data() + end, value);
                return parsed.ec == std::errc() ? value : 0;
            }
            begin = end;
        }
        return 0;
    };
    return {count(" file changed", " files changed"), count(" insertion(+)", " insertions(+)"),
            count(" deletion(-)", " deletions(-)")};
}

QCoro::Task<std::optional<std::string>> CheckpointGit::resolveToplevel(std::string directory) {
    std::error_code ec;
    if (directory.empty() || !fs::is_directory(directory, ec))
        co_return std::nullopt;
    // Every recording asks this first: the repository's files answer without starting git.
    QFuture<std::optional<GitRepositoryFiles::Repository>> finding =
        QtConcurrent::run([directory] { return GitRepositoryFiles::find(directory); });
    if (const auto found = co_await finding)
        co_return found->topLevel.string();
    auto resultRun = GitRunner::git({"rev-parse", "--show-toplevel"}, directory, {}, std::nullopt,
                                                CheckpointGitDefaults::timeout);
    const auto result = co_await std::move(resultRun);
    if (!result.succeeded())
        co_return std::nullopt;
    std::string toplevel = CheckpointGitDefaults::trimmed(result.standardOutput);
    if (toplevel.empty())
        co_return std::nullopt;
    co_return toplevel;
}

QCoro::Task<CheckpointGit::SnapshotOutcome> CheckpointGit::snapshot(std::string toplevel, std::string repoKey,
                                                                    std::int64_t seq, CheckpointTrigger trigger,
                                                                    std::optional<Previous> previous) {
    const auto prepared = CheckpointTempDirectory::prepare();
    if (!prepared.directory)
        co_return Failed{"temporary index", prepared.error};
    const TemporaryIndex index(*prepared.directory);

    // One run names the user's index and HEAD; it fails, after the index, when HEAD is unborn.
    auto whereRun = runGit(toplevel, withHeadRevision({"rev-parse", "--git-path", "index"}));
    const auto where = co_await std::move(whereRun);
    const auto head = headRevisionFrom(where, 1);
    bool seeded = false;
    if (head) {
        auto seedRun = seedFromUserIndex(toplevel, std::string(GitText::split(where.standardOutput, "\n", false)[0]),
                                         *head, index);
        seeded = co_await std::move(seedRun);
    }
    if (!seeded) {
        index.discard();
        auto readTreeRun =
            runGit(toplevel, indexTouching({"read-tree", head ? head->commit : "--empty"}), index.environment());
        const auto readTree = co_await std::move(readTreeRun);
        if (!readTree.succeeded())
            co_return Failed{"read-tree", CheckpointGitDefaults::trimmed(readTree.standardError)};
    }

    auto addRun = runGit(toplevel, indexTouching({"add", "-A", "--ignore-errors", "--", "."}), index.environment());
    const auto add = co_await std::move(addRun);
    if (!add.succeeded())
        co_return Failed{"add", CheckpointGitDefaults::trimmed(add.standardError)};

    auto writeTreeRun = runGit(toplevel, indexTouching({"write-tree"}), index.environment());
    const auto writeTree = co_await std::move(writeTreeRun);
    if (!writeTree.succeeded())
        co_return Failed{"write-tree", CheckpointGitDefaults::trimmed(writeTree.standardError)};
    const std::string tree = CheckpointGitDefaults::trimmed(writeTree.standardOutput);

    if (head && (tree == kEmptyTreeSha1 || tree == kEmptyTreeSha256))
        co_return Failed{"write-tree", "empty tree for a repository with commits — refusing to record"};
    if (previous && previous->treeSha == tree)
        co_return Unchanged{previous->sha, tree};

    // The counts compare trees only: they are taken while the commit is made and its ref set.
    const std::optional<std::string> base = previous ? std::optional(previous->sha) : head ? std::optional(head->commit) : std::nullopt;
    std::optional<QCoro::Task<GitRunner::Output>> diffRun;
    if (base)
        diffRun.emplace(runGit(toplevel, {"diff", "--shortstat", "--end-of-options", *base, tree}));

    Arguments commitArguments{"commit-tree", tree};
    if (head)
        commitArguments.insert(commitArguments.end(), {"-p", head->commit});
    commitArguments.insert(commitArguments.end(),
                           {"-m", "kelvra checkpoint (" + std::string(checkpointTriggerRawValue(trigger)) + ") " +
                                      IsoDate::format(std::chrono::system_clock::now())});
    auto commitRun = runGit(toplevel, std::move(commitArguments),
                            {{"GIT_AUTHOR_NAME", kAuthorName},
                             {"GIT_AUTHOR_EMAIL", kAuthorEmail},
                             {"GIT_COMMITTER_NAME", kAuthorName},
                             {"GIT_COMMITTER_EMAIL", kAuthorEmail}});
    const auto commit = co_await std::move(commitRun);
    if (!commit.succeeded())
        co_return Failed{"commit-tree", CheckpointGitDefaults::trimmed(commit.standardError)};
    const std::string sha = CheckpointGitDefaults::trimmed(commit.standardOutput);

    // An empty old value: the ref must not exist yet, so no checkpoint is ever overwritten.
    auto updateRefRun = runGit(toplevel, {"update-ref", refName(repoKey, seq), sha, ""});
    const auto updateRef = co_await std::move(updateRefRun);
    if (!updateRef.succeeded())
        co_return Failed{"update-ref", CheckpointGitDefaults::trimmed(updateRef.standardError)};

    if (!diffRun)
        co_return Created{sha, tree, 0, 0, 0};
    const auto diff = co_await std::move(*diffRun);
    ShortStat stat;
    if (diff.ending == ProcessRunner::Ending::finished && (diff.status == 0 || diff.status == 1))
        stat = parseShortstat(diff.standardOutput);
    co_return Created{sha, tree, stat.filesChanged, stat.additions, stat.deletions};
}

QCoro::Task<std::optional<std::string>> CheckpointGit::restoreFiles(std::string toplevel, std::string targetSha,
                                                                    std::string safetySha) {
    // What the restore reads before it writes runs at once: where the git folder and the user's
    // index are, the tree comparison, whether the work tree is sparse and whether core.autocrlf
    // converts files on checkout. One comparison gives
    // both what to write (added, modified or changed in type since the safety checkpoint) and
    // what the target lacks. The files checkout-index writes go into a temporary index of their
    // own: checking them out of a copy of the whole target tree would first read every entry of
    // a large repository into it, and then read them back.
    auto locationRun = runGit(toplevel, {"rev-parse", "--absolute-git-dir", "--git-path", "index"});
    // diff-tree reads the index although raw output needs none of it: a large repository's
    // costs it more than the comparison. It reads the empty one not yet written instead.
    const auto prepared = CheckpointTempDirectory::prepare();
    std::optional<TemporaryIndex> index;
    if (prepared.directory)
        index.emplace(*prepared.directory);
    auto comparedRun = runGit(toplevel, {"diff-tree", "-r", "-z", "--diff-filter=AMTD", "--end-of-options",
                                         safetySha, targetSha}, index ? index->environment() : Environment{});
    auto configRun = runGit(toplevel, {"config", "-z", "--get-regexp", "^core\\.(sparsecheckout|autocrlf)$"});
    const auto location = co_await std::move(locationRun);
    const auto compared = co_await std::move(comparedRun);
    const auto configOutput = co_await std::move(configRun);
    const CheckoutConfig config = checkoutConfig(configOutput);

    const auto locationLines = GitText::split(location.standardOutput, "\n", false);
    if (!location.succeeded() || locationLines.size() < 2)
        co_return "rev-parse: " + CheckpointGitDefaults::trimmed(location.standardError);
    const fs::path gitDir(locationLines[0]);
    fs::path userIndex(locationLines[1]);
    if (userIndex.is_relative())
        userIndex = fs::path(toplevel) / userIndex;
    for (const char* marker : kOperationMarkers) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(gitDir / marker, ec)))
            co_return "a merge, rebase, cherry-pick, revert, or bisect is in progress — finish or abort it first";
    }

    if (!index)
        co_return "temporary index: " + prepared.error;
    if (!compared.succeeded())
        co_return "diff-tree: " + CheckpointGitDefaults::trimmed(compared.standardError);
    auto changes = rawChanges(compared.standardOutput);
    if (!changes)
        co_return "diff-tree: unexpected output";
    std::vector<RawChange> toWrite;
    std::vector<std::string> candidates;
    for (auto& change : *changes) {
        if (change.status == "D")
            candidates.push_back(std::move(change.path));
        else
            toWrite.push_back(std::move(change));
    }

    const std::string partial(kPartialPrefix);
    if (!toWrite.empty()) {
        auto inPlaceRun = writeInPlace(toplevel, std::move(toWrite), index->environment(), config.autoCrlf);
        const auto inPlace = co_await std::move(inPlaceRun);
        const std::string failurePrefix = inPlace.wroteAny ? partial : std::string();
        if (!inPlace.rest.empty()) {
            auto fillRun = runGit(toplevel, indexTouching({"update-index", "-z", "--index-info"}), index->environment(),
                                  indexInfo(inPlace.rest, DiffSide::destination));
            const auto fill = co_await std::move(fillRun);
            if (!fill.succeeded())
                co_return failurePrefix + "update-index: " + CheckpointGitDefaults::trimmed(fill.standardError);
            auto checkoutRun = runGit(toplevel, indexTouching({"checkout-index", "-f", "-a"}), index->environment());
            const auto checkout = co_await std::move(checkoutRun);
            if (!checkout.succeeded())
                co_return partial + "checkout-index: " + CheckpointGitDefaults::trimmed(checkout.standardError);
        }
    }

    if (!candidates.empty()) {
        auto ignoredRun = runGit(toplevel, {"check-ignore", "-z", "--stdin"}, {}, nulTerminated(candidates));
        const auto ignored = co_await std::move(ignoredRun);
        if (ignored.succeeded()) {
            const auto keep = splitAtNul(ignored.standardOutput);
            std::erase_if(candidates, [&keep](const std::string& path) {
                return std::find(keep.begin(), keep.end(), path) != keep.end();
            });
        } else if (ignored.ending != ProcessRunner::Ending::finished || ignored.status != 1) {
            co_return partial + "check-ignore: " + CheckpointGitDefaults::trimmed(ignored.standardError);
        }
    }
    for (const auto& path : candidates)
        CheckpointPathRemover::remove(toplevel, path);

    // HEAD is read only now: a commit made while the files were written is what the index must
    // hold. An index that holds HEAD already (nothing staged, the usual case) is left as it is.
    auto headRun = headRevision(toplevel);
    const auto head = co_await std::move(headRun);
    bool holdsHead = false;
    if (head) {
        auto holdsRun = indexHolds(userIndex, head->tree);
        holdsHead = co_await std::move(holdsRun);
    }
    const auto resetUserIndex = [&]() -> QCoro::Task<GitRunner::Output> {
        if (head)
            return resetIndexTo(toplevel, head->commit);
        return runGit(toplevel, indexTouching({"read-tree", "--empty"}));
    };
    if (!holdsHead) {
        auto resetRun = resetUserIndex();
        auto reset = co_await std::move(resetRun);
        if (!reset.succeeded() && reset.standardError.find("index.lock") != std::string::npos) {
            co_await QCoro::sleepFor(kIndexLockRetryDelay);
            auto retryRun = resetUserIndex();
            reset = co_await std::move(retryRun);
        }
        if (!reset.succeeded())
            co_return partial + "read-tree HEAD: " + CheckpointGitDefaults::trimmed(reset.standardError);
    }

    if (config.sparse) {
        auto reapplyRun = runGit(toplevel, {"sparse-checkout", "reapply"});
        const auto reapply = co_await std::move(reapplyRun);
        if (!reapply.succeeded())
            co_return partial + "sparse-checkout reapply: " + CheckpointGitDefaults::trimmed(reapply.standardError);
    }
    co_return std::nullopt;
}

} // namespace kelvra
