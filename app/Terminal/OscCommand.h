#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Theme/Color.h"

namespace kelvra {

// The pure pieces of a pane's OSC handling: splitting a payload into its number and argument,
// and decoding the values the commands carry (a file URL, clipboard and command-report Base64,
// an exit code, a colour reply). The session decides what to do with them. Everything in an
// OSC string was written by whatever runs in the pane, so decoders reject rather than guess.
namespace OscCommand {

// The longest title or notification body taken from the stream, in UTF-8 bytes; longer texts
// are cut at a character boundary. They are plain text and must be shown as such.
inline constexpr std::size_t kMaxDisplayTextLength = 4096;

struct Split final {
    std::int64_t number = 0;
    std::string_view argument; // after the first ";", empty when there is none
};

// The number before the first ";" (decimal digits only) and the rest; none when the number is
// not a decimal integer.
std::optional<Split> split(std::string_view payload);

// `text` split at every `separator`, empty pieces kept; at most `maxPieces` pieces, the last
// holding the rest (0: no limit).
std::vector<std::string_view> pieces(std::string_view text, char separator, std::size_t maxPieces = 0);

// The path of a "file:" URL, percent-decoded; none for another scheme, an unparsable URL or an
// empty path. The host part is ignored.
std::optional<std::string> fileURLPath(std::string_view url);

// OSC 52 data: white space removed, missing padding added; none for "?" (a read request, never
// answered), an empty or undecodable payload, or bytes that are not UTF-8.
std::optional<std::string> decodeClipboardPayload(std::string_view data);

// OSC 6973 "E;<base64>": the command line as the shell saw it; none when malformed or empty.
std::optional<std::string> decodeCommandReport(std::string_view argument);

// A signed 32-bit decimal exit code; 0 when absent, empty or not a number that fits.
std::int32_t exitCode(std::optional<std::string_view> field);

// "rgb:rrrr/gggg/bbbb" with four lower-case hex digits per channel (channels clamped to 0...1).
std::string colorString(const Color& color);

// The text cut to at most `limit` bytes without splitting a UTF-8 character.
std::string capped(std::string_view text, std::size_t limit = kMaxDisplayTextLength);

} // namespace OscCommand
} // namespace kelvra
