#pragma once

#include <string>
#include <vector>

namespace kelvra::GitDiffArguments {

// git diff producing a patch the unified diff parser reads whatever the user's configuration
// says: no external diff tool (diff.external, GIT_EXTERNAL_DIFF), the "a/" and "b/" prefixes
// (against diff.noprefix and diff.mnemonicPrefix), no colour. `rest` holds the revisions and
// anything after them.
std::vector<std::string> patch(std::vector<std::string> rest);

// git diff's per-file line counts, which no diff configuration changes.
std::vector<std::string> numstat(std::vector<std::string> rest);

} // namespace kelvra::GitDiffArguments
