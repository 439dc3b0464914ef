#include "ToolInstallers/ToolConfigFiles.h"

#include <cerrno>
#include <system_error>

#include "core/DataPaths.h"
#include "core/FileError.h"
#include "core/StoreJson.h"
#include "core/TextTrim.h"
#include "core/Utf8.h"

namespace kelvra::ToolConfig {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxConfigBytes = 64ull << 20;

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The length of the line end at `at` (0 when there is none): LF, CR, CR LF, VT, FF, NEL, LS, PS.
std::size_t lineEndAt(std::string_view text, std::size_t at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '\r')
        return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f')
        return 1;
    const std::string_view rest = text.substr(at);
    if (startsWith(rest, "\xC2\x85"))
        return 2;
    if (startsWith(rest, "\xE2\x80\xA8") || startsWith(rest, "\xE2\x80\xA9"))
        return 3;
    return 0;
}

// The length of a white-space character at `at`, line ends included (0 when there is none).
std::size_t whiteSpaceAt(std::string_view text, std::size_t at) {
    if (const std::size_t end = lineEndAt(text, at))
        return end;
    const char c = text[at];
    if (c == ' ' || c == '\t')
        return 1;
    const std::string_view rest = text.substr(at);
    if (startsWith(rest, "\xC2\xA0"))
        return 2;
    if (startsWith(rest, "\xE1\x9A\x80") || startsWith(rest, "\xE2\x80\xAF") || startsWith(rest, "\xE2\x81\x9F") ||
        startsWith(rest, "\xE3\x80\x80"))
        return 3;
    if (rest.size() >= 3 && startsWith(rest, "\xE2\x80") && static_cast<unsigned char>(rest[2]) >= 0x80 &&
        static_cast<unsigned char>(rest[2]) <= 0x8A)
        return 3;
    return 0;
}

std::string withoutWhiteSpace(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = whiteSpaceAt(text, i)) {
            i += n;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

std::string_view trimmed(std::string_view line) { return TextTrim::spacesAndTabs(line); }

bool namesServer(std::string_view name, std::string_view server, std::string_view prefix) {
    for (const std::string& spelling : keySpellings(server)) {
        const std::string own = std::string(prefix) + spelling;
        if (name == own || startsWith(name, own + "."))
            return true;
    }
    return false;
}

bool isEmptyOrComment(std::string_view line) {
    const std::string_view t = trimmed(line);
    return t.empty() || t.front() == '#';
}

std::string escaped(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    return out;
}

// The file's bytes, or none when it does not exist; LeftAlone when it exists but cannot be read.
std::optional<std::string> readExisting(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec)))
        return std::nullopt;
    if (auto bytes = DataPaths::readBounded(file, kMaxConfigBytes))
        return bytes;
    throw LeftAlone(file.filename().string() + " could not be read, so it was left alone.");
}

void write(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec)
        throw FileError("create the folder of", file, ec.value());
    // An edited file keeps its mode: a private configuration stays private.
    DataPaths::writeKeepingMode(bytes, file);
}

} // namespace

std::vector<std::string> keySpellings(std::string_view server) {
    const std::string name(server);
    return {name, "\"" + name + "\"", "'" + name + "'"};
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = lineEndAt(text, i)) {
            lines.emplace_back();
            i += n;
        } else {
            lines.back() += text[i];
            ++i;
        }
    }
    return lines;
}

bool isOwnTableHeader(std::string_view line, std::string_view server) {
    if (!startsWith(line, "[") || startsWith(line, "[["))
        return false;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos)
        return false;
    const std::string_view after = trimmed(line.substr(close + 1));
    if (!after.empty() && after.front() != '#')
        return false;
    return namesServer(withoutWhiteSpace(line.substr(1, close - 1)), server, "mcp_servers.");
}

bool tomlHasOwnTable(std::string_view text, std::string_view server) {
    for (const std::string& line : splitLines(text)) {
        if (isOwnTableHeader(trimmed(line), server))
            return true;
    }
    return false;
}

bool tomlHasHandWrittenEntry(std::string_view text, std::string_view server) {
    bool inServersTable = false;
    for (const std::string& raw : splitLines(text)) {
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            const std::string_view name = close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1);
            inServersTable = withoutWhiteSpace(name) == "mcp_servers";
            continue;
        }
        const std::string key = withoutWhiteSpace(line.substr(0, line.find('=')));
        if (namesServer(key, server, "mcp_servers.") || (inServersTable && namesServer(key, server, "")))
            return true;
    }
    return false;
}

std::string tomlRemoving(std::string_view text, std::string_view server) {
    const bool crlf = text.find("\r\n") != std::string_view::npos;
    std::vector<std::string> lines = splitLines(text);
    std::size_t i = 0;
    while (i < lines.size()) {
        if (!isOwnTableHeader(trimmed(lines[i]), server)) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < lines.size()) {
            const std::string_view t = trimmed(lines[end]);
            if (startsWith(t, "[") && !isOwnTableHeader(t, server))
                break;
            ++end;
        }
        std::size_t j = end;
        while (j > i + 1 && isEmptyOrComment(lines[j - 1]))
            --j;
        if (j < end) {
            if (trimmed(lines[j]).empty() && j + 1 != lines.size())
                end = j + 1;
            else
                end = j;
        }
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.begin() + static_cast<std::ptrdiff_t>(end));
    }
    std::string out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0)
            out += crlf ? "\r\n" : "\n";
        out += lines[k];
    }
    return out;
}

std::string tomlBlock(std::string_view server, std::string_view command, const std::vector<std::string>& arguments) {
    std::string args;
    for (const std::string& argument : arguments)
        args += (args.empty() ? "\"" : ", \"") + escaped(argument) + "\"";
    return "[mcp_servers." + std::string(server) + "]\ncommand = \"" + escaped(command) + "\"\nargs = [" + args + "]\n";
}

std::string tomlRegistering(std::string_view text, std::string_view server, std::string_view command,
                            const std::vector<std::string>& arguments) {
    std::string out = tomlRemoving(text, server);
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    if (!out.empty() && !(out.size() >= 2 && out.ends_with("\n\n")))
        out += '\n';
    return out + tomlBlock(server, command, arguments);
}

const char* serversMember(JsonShape shape) { return shape == JsonShape::openCode ? "mcp" : "mcpServers"; }

Json jsonEntry(JsonShape shape, const std::string& command, const std::vector<std::string>& arguments) {
    if (shape == JsonShape::openCode) {
        Json line = Json::array({command});
        for (const std::string& argument : arguments)
            line.push_back(argument);
        return Json{{"type", "local"}, {"command", line}, {"enabled", true}};
    }
    return Json{{"command", command}, {"args", arguments}};
}

Json jsonRegistering(Json root, JsonShape shape, const std::string& server, const Json& entry) {
    const char* member = serversMember(shape);
    Json servers = root.contains(member) && root[member].is_object() ? root[member] : Json::object();
    servers[server] = entry;
    root[member] = std::move(servers);
    return root;
}

Json jsonRemoving(Json root, JsonShape shape, const std::string& server) {
    const char* member = serversMember(shape);
    if (root.contains(member) && root[member].is_object())
        root[member].erase(server);
    return root;
}

fs::path backupPath(const fs::path& file) {
    fs::path backup = file;
    backup += ".kelvra-backup";
    return backup;
}

void backupOnce(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec) || fs::exists(fs::symlink_status(backupPath(file), ec)))
        return;
    // copy_file gives the copy the file's permission bits.
    fs::copy_file(file, backupPath(file), fs::copy_options::none, ec);
}

void rewriteText(const fs::path& file, const std::function<std::string(std::string)>& transform) {
    std::string old;
    if (auto bytes = readExisting(file)) {
        if (!isValidUtf8(*bytes))
            throw LeftAlone(file.filename().string() + " could not be read, so it was left alone.");
        old = std::move(*bytes);
    }
    const std::string updated = transform(old);
    if (updated == old)
        return;
    backupOnce(file);
    write(file, updated);
}

void rewriteTomlConfig(const fs::path& file, std::string_view server,
                       const std::function<std::string(std::string)>& transform) {
    rewriteText(file, [&](std::string text) {
        return tomlHasHandWrittenEntry(text, server) ? text : transform(std::move(text));
    });
    std::optional<std::string> text;
    try {
        text = readExisting(file);
    } catch (const LeftAlone&) {
        return;
    }
    if (text && isValidUtf8(*text) && tomlHasHandWrittenEntry(*text, server))
        throw LeftAlone(file.filename().string() + " already defines " + std::string(server) +
                        " by hand, so it was left alone.");
}

void rewriteJson(const fs::path& file, const Json& seed, const std::function<Json(Json)>& transform, Slashes slashes) {
    Json root = seed;
    if (auto bytes = readExisting(file)) {
        const bool blank = isValidUtf8(*bytes) && TextTrim::whitespaceAndNewlines(*bytes).empty();
        if (!blank) {
            Json parsed = Json::parse(*bytes, nullptr, false, false);
            if (parsed.is_discarded() || !parsed.is_object())
                throw LeftAlone(file.filename().string() +
                                " is not plain JSON, so it was left alone. Add the server by hand.");
            root = std::move(parsed);
        }
    }
    Json updated = transform(root);
    if (updated == root)
        return;
    backupOnce(file);
    std::string bytes = encodeStoreJson(updated);
    if (slashes == Slashes::plain) {
        // Every "\" followed by "/" in the store form is the escape of a "/": a literal backslash
        // is written as two, and a "/" after it is escaped in turn.
        std::string plain;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\\' && i + 1 < bytes.size() && bytes[i + 1] == '/')
                continue;
            plain += bytes[i];
        }
        bytes = std::move(plain);
    }
    write(file, bytes);
}

std::string describe(const std::exception& error) { return error.what(); }

} // namespace kelvra::ToolConfig
