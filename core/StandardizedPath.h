#pragma once

#include <string>
#include <string_view>

namespace kelvra {

// A path as text with "." and empty components dropped and ".." resolved, without touching the
// disk: one text for one folder in every program. ".." never climbs above the root of an
// absolute path; a relative path keeps the ".." that climb above its start. No trailing "/";
// "." for a relative path that comes to nothing; "" stays "".
std::string standardizedPath(std::string_view path);

} // namespace kelvra
