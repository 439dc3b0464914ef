#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvra::ToolConfig {

using Json = nlohmann::json;

// A configuration file left alone; the message is the user-facing sentence.
class LeftAlone final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --- TOML, edited as text line by line ---

// The three spellings of a server name as a TOML key: bare, double-quoted, single-quoted.
std::vector<std::string> keySpellings(std::string_view server);
// The text split at every kind of line end (CR LF counting once); empty lines kept.
std::vector<std::string> splitLines(std::string_view text);
// Whether a trimmed line is the header of the server's own table ([mcp_servers.<name>]) or of a
// sub-table of it, optionally followed by a comment; never an array-of-tables header.
bool isOwnTableHeader(std::string_view trimmedLine, std::string_view server);
bool tomlHasOwnTable(std::string_view text, std::string_view server);
// An entry for the server that line editing cannot replace safely: an inline table or dotted keys
// under [mcp_servers], or a dotted key mcp_servers.<name>... in any table.
bool tomlHasHandWrittenEntry(std::string_view text, std::string_view server);
// The text without the server's own tables. Comments after a block stay with what follows; one
// empty line goes with the block. Line ends become CR LF when the text held one, else LF.
std::string tomlRemoving(std::string_view text, std::string_view server);
// The server's three-line table, its values escaped for a TOML basic string.
std::string tomlBlock(std::string_view server, std::string_view command, const std::vector<std::string>& arguments);
// The text with any earlier own table removed and the table at its end, after one empty line.
std::string tomlRegistering(std::string_view text, std::string_view server, std::string_view command,
                            const std::vector<std::string>& arguments);

// --- JSON, read and written whole ---

// Where a file keeps its servers: "mcpServers", or OpenCode's "mcp".
enum class JsonShape { mcpServers, openCode };
// The "$schema" of a new OpenCode configuration: where OpenCode publishes the file's schema.
inline constexpr const char* openCodeSchema = "https://opencode.ai/config.json";
const char* serversMember(JsonShape shape);
// The shape's entry for a program started with `arguments`.
Json jsonEntry(JsonShape shape, const std::string& command, const std::vector<std::string>& arguments);
// Sets the server's entry, replacing a servers member that is not an object.
Json jsonRegistering(Json root, JsonShape shape, const std::string& server, const Json& entry);
// Deletes the server's entry; an emptied servers object stays.
Json jsonRemoving(Json root, JsonShape shape, const std::string& server);

// --- Files ---

// "<file>.kelvra-backup" beside the file.
std::filesystem::path backupPath(const std::filesystem::path& file);
// Copies the file to its backup when the file exists and no backup does; the copy keeps the
// file's mode. Never fails.
void backupOnce(const std::filesystem::path& file);

// Applies `transform` to the file's UTF-8 text (a missing file is empty text) and writes the
// result, after one backup, only when it changed. Throws LeftAlone when the file cannot be read
// or is not UTF-8, FileError when the write fails.
void rewriteText(const std::filesystem::path& file, const std::function<std::string(std::string)>& transform);
// rewriteText for an agent's config.toml: while the text holds a hand-written entry for the
// server nothing is written, and LeftAlone says so.
void rewriteTomlConfig(const std::filesystem::path& file, std::string_view server,
                       const std::function<std::string(std::string)>& transform);

// How written JSON shows "/": as it is, or escaped as "\/".
enum class Slashes { plain, escaped };
// Applies `transform` to the file's top-level object (`seed` for a missing or blank file) and
// writes it, pretty-printed with sorted keys after one backup, only when it changed. Throws
// LeftAlone when the file cannot be read or is not strict JSON with an object at the top.
void rewriteJson(const std::filesystem::path& file, const Json& seed, const std::function<Json(Json)>& transform,
                 Slashes slashes);

// The user-facing text of any error an edit throws.
std::string describe(const std::exception& error);

} // namespace kelvra::ToolConfig
