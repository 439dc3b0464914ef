#include "Memory/ClaudeContextProbe.h"

#include "core/DataPaths.h"
#include "core/ProcessEnvironment.h"
#include "core/StandardizedPath.h"
#include "core/TextTrim.h"
#include "core/Utf8.h"
#include "memory-kit/MemoryText.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace kelvra {

namespace {

namespace fs = std::filesystem;

// Modification time of a file, to the nanosecond; none when it cannot be read.
std::optional<struct timespec> modificationTime(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return std::nullopt;
    return status.st_mtim;
}

Date dateOf(const struct timespec& time) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(time.tv_sec) +
                                                           std::chrono::nanoseconds(time.tv_nsec)));
}

// Milliseconds since 1970, the half rounded away from zero.
std::int64_t millisecondsOf(const struct timespec& time) {
    const std::int64_t nanoseconds = std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    return nanoseconds >= 0 ? (nanoseconds + 500'000) / 1'000'000 : -((-nanoseconds + 500'000) / 1'000'000);
}

fs::path expandingTilde(std::string_view text, const fs::path& home) {
    if (text == "~")
        return home;
    if (text.starts_with("~/"))
        return home / std::string(text.substr(2));
    return fs::path(std::string(text));
}

std::string_view trimmedLineBreaksToo(std::string_view text) { return TextTrim::whitespaceAndNewlines(text); }

// A JSON number as an integer, fractions dropped; none for anything else.
std::optional<std::int64_t> integerOf(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    if (found->is_number_float())
        return std::int64_t(found->get<double>());
    if (found->is_number_unsigned())
        return std::int64_t(found->get<std::uint64_t>());
    return found->get<std::int64_t>();
}

// Two digits or more, exactly `count` of them, from `text` at `at`.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::optional<Date> parseInternetDate(std::string_view text, bool fractional) {
    using namespace std::chrono;
    const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
        text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    if (*hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    const year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                              std::chrono::day(unsigned(*day))};
    if (!date.ok())
        return std::nullopt;
    std::size_t at = 19;
    nanoseconds fraction{0};
    if (fractional) {
        if (at >= text.size() || text[at] != '.')
            return std::nullopt;
        ++at;
        const std::size_t start = at;
        std::int64_t scale = 100'000'000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += nanoseconds((text[at] - '0') * scale);
            scale /= 10;
            ++at;
        }
        if (at == start)
            return std::nullopt;
    }
    seconds offset{0};
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const auto offsetHours = digits(text, at + 1, 2), offsetMinutes = digits(text, at + 4, 2);
        if (!offsetHours || !offsetMinutes || text[at + 3] != ':' || *offsetHours > 23 || *offsetMinutes > 59)
            return std::nullopt;
        offset = hours(*offsetHours) + minutes(*offsetMinutes);
        if (text[at] == '-')
            offset = -offset;
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    const auto time = sys_days(date) + hours(*hour) + minutes(*minute) + seconds(*second) - offset;
    return Date(duration_cast<Date::duration>(time.time_since_epoch() + fraction));
}

// readTail without the decoding: invalid bytes never make or hide a line feed or the usage key,
// so the scan may run on the raw bytes and decode only the lines it parses.
std::optional<std::string> readTailBytes(const fs::path& file, std::uint64_t maxBytes) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    const off_t end = ::lseek(descriptor, 0, SEEK_END);
    const std::uint64_t size = end < 0 ? 0 : std::uint64_t(end);
    const std::uint64_t start = size > maxBytes ? size - maxBytes : 0;
    ::lseek(descriptor, off_t(start), SEEK_SET);
    std::string bytes;
    bytes.resize(std::size_t(size - start));
    std::size_t filled = 0;
    bool failed = false;
    while (true) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() + 65536); // the file may have grown since
        const ssize_t count = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            failed = true;
            break;
        }
        if (count == 0)
            break;
        filled += std::size_t(count);
    }
    ::close(descriptor);
    bytes.resize(filled);
    if (failed || bytes.empty())
        return std::nullopt;
    if (start == 0)
        return bytes;
    const std::size_t lineFeed = bytes.find('\n');
    if (lineFeed == std::string::npos)
        return std::nullopt;
    return bytes.substr(lineFeed + 1);
}

} // namespace

ClaudeContextProbe::ClaudeContextProbe(std::function<Environment()> environment, std::function<fs::path()> home)
    : m_environment(environment ? std::move(environment)
                                : std::function<Environment()>([] { return ProcessEnvironment::current().variables(); })),
      m_home(home ? std::move(home) : std::function<fs::path()>(&DataPaths::homeDirectory)) {}

std::optional<PaneContextEstimate> ClaudeContextProbe::estimate(const std::string& workingDirectory, Date now) {
    if (m_roots.empty() && (!m_rootsCheckedAt || now - *m_rootsCheckedAt >= rootsRetryInterval)) {
        m_roots = claudeProjectRoots(m_environment(), m_home());
        m_rootsCheckedAt = now;
    }
    const auto slot = m_slots.find(workingDirectory);
    if (slot != m_slots.end() && now - slot->second.checkedAt < slotLifetime)
        return slot->second.estimate;

    const std::string folderName = projectDirectoryName(workingDirectory);
    std::optional<fs::path> newest;
    std::optional<struct timespec> newestTime;
    Date newestDate = Date::min();
    for (const fs::path& root : m_roots) {
        std::error_code error;
        fs::directory_iterator entries(root / "projects" / folderName, error);
        if (error)
            continue;
        for (const fs::directory_entry& entry : entries) {
            if (entry.path().extension() != ".jsonl")
                continue;
            const auto time = modificationTime(entry.path());
            const Date date = time ? dateOf(*time) : Date::min();
            if (!newest || date > newestDate) {
                newest = entry.path();
                newestTime = time;
                newestDate = date;
            }
        }
    }
    if (!newest || !newestTime || now - newestDate >= transcriptFreshness) {
        m_slots[workingDirectory] = CacheSlot{now, 0, std::nullopt};
        return std::nullopt;
    }
    const std::int64_t fileMTimeMs = millisecondsOf(*newestTime);
    if (slot != m_slots.end() && slot->second.fileMTimeMs == fileMTimeMs) {
        slot->second.checkedAt = now;
        return slot->second.estimate;
    }
    std::optional<PaneContextEstimate> found;
    ++m_transcriptReads;
    if (const auto tail = readTailBytes(*newest, tailBytes))
        if (const auto reply = latestContextTokens(*tail))
            found = PaneContextEstimate{reply->tokens, reply->model, reply->timestamp.value_or(newestDate)};
    m_slots[workingDirectory] = CacheSlot{now, fileMTimeMs, found};
    return found;
}

std::vector<fs::path> ClaudeContextProbe::claudeProjectRoots(const Environment& environment, const fs::path& home) {
    std::vector<fs::path> candidates;
    const auto configured = environment.find("CLAUDE_CONFIG_DIR");
    const auto xdg = environment.find("XDG_CONFIG_HOME");
    if (configured != environment.end() && !trimmedLineBreaksToo(configured->second).empty()) {
        std::string_view rest = configured->second;
        while (true) {
            const std::size_t comma = rest.find(',');
            const std::string_view piece = TextTrim::spacesAndTabs(rest.substr(0, comma));
            if (!piece.empty()) {
                fs::path folder = expandingTilde(piece, home);
                if (folder.filename() == "projects")
                    folder = folder.parent_path();
                candidates.push_back(std::move(folder));
            }
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    } else if (xdg != environment.end() && !xdg->second.empty()) {
        candidates.push_back(expandingTilde(xdg->second, home) / "claude");
        candidates.push_back(home / ".claude");
    } else {
        candidates.push_back(home / ".config" / "claude");
        candidates.push_back(home / ".claude");
    }
    std::vector<fs::path> roots;
    std::vector<std::string> kept;
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (!fs::exists(fs::symlink_status(candidate / "projects", error)))
            continue;
        std::string standardized = standardizedPath(candidate.string());
        if (std::find(kept.begin(), kept.end(), standardized) != kept.end())
            continue;
        kept.push_back(std::move(standardized));
        roots.push_back(candidate);
    }
    return roots;
}

std::string ClaudeContextProbe::projectDirectoryName(std::string_view path) {
    std::string name;
    name.reserve(path.size());
    const std::vector<std::size_t> boundaries = memory::MemoryText::graphemeBoundaries(path);
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        const std::string_view character = path.substr(boundaries[i], boundaries[i + 1] - boundaries[i]);
        const char first = character.front();
        const bool asciiLetterOrDigit = character.size() == 1 && ((first >= 'A' && first <= 'Z') ||
                                                                  (first >= 'a' && first <= 'z') ||
                                                                  (first >= '0' && first <= '9'));
        name += asciiLetterOrDigit ? first : '-';
    }
    return name;
}

std::optional<std::string> ClaudeContextProbe::readTail(const fs::path& file, std::uint64_t maxBytes) {
    std::optional<std::string> bytes = readTailBytes(file, maxBytes);
    if (!bytes)
        return std::nullopt;
    return toValidUtf8(*bytes);
}

std::optional<ClaudeContextProbe::LatestReply> ClaudeContextProbe::latestContextTokens(std::string_view tail) {
    std::size_t end = tail.size();
    while (true) {
        const std::size_t lineFeed = end == 0 ? std::string_view::npos : tail.rfind('\n', end - 1);
        const std::size_t begin = lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
        const std::string_view line = tail.substr(begin, end - begin);
        if (line.find("\"usage\":{") != std::string_view::npos) {
            const nlohmann::json object = nlohmann::json::parse(toValidUtf8(line), nullptr, false);
            const auto sidechain = object.is_object() ? object.find("isSidechain") : object.end();
            const bool passedOver = !object.is_object() || (sidechain != object.end() && sidechain->is_boolean() &&
                                                            sidechain->get<bool>());
            const auto message = passedOver ? object.end() : object.find("message");
            if (message != object.end() && message->is_object()) {
                const auto usage = message->find("usage");
                if (usage != message->end() && usage->is_object()) {
                    const auto input = integerOf(*usage, "input_tokens");
                    const auto output = integerOf(*usage, "output_tokens");
                    if (input && output) {
                        std::int64_t creation = 0;
                        const auto split = usage->find("cache_creation");
                        if (split != usage->end() && split->is_object())
                            creation = integerOf(*split, "ephemeral_5m_input_tokens").value_or(0) +
                                       integerOf(*split, "ephemeral_1h_input_tokens").value_or(0);
                        if (creation == 0)
                            creation = integerOf(*usage, "cache_creation_input_tokens").value_or(0);
                        const std::int64_t total =
                            *input + creation + integerOf(*usage, "cache_read_input_tokens").value_or(0);
                        if (total >= 1) {
                            LatestReply reply;
                            reply.tokens = total;
                            const auto model = message->find("model");
                            if (model != message->end() && model->is_string() && *model != "<synthetic>")
                                reply.model = model->get<std::string>();
                            const auto stamp = object.find("timestamp");
                            if (stamp != object.end() && stamp->is_string())
                                reply.timestamp = parseTimestamp(stamp->get<std::string>());
                            return reply;
                        }
                    }
                }
            }
        }
        if (begin == 0)
            return std::nullopt;
        end = begin - 1;
    }
}

std::optional<Date> ClaudeContextProbe::parseTimestamp(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    if (auto date = parseInternetDate(*text, true))
        return date;
    return parseInternetDate(*text, false);
}

} // namespace kelvra
