#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Settings/SettingsSearchEntry.h"

namespace kelvra {

// The fixed, in-memory index behind the settings window's search field: one entry per
// searchable setting across the nineteen pages (fixed rows, then themes, shortcut actions,
// usage providers, MCP connectors, remote hosts and setup steps), a normaliser that folds case,
// diacritics, width and punctuation, and a ranked substring search. Its lists are built once per
// process on first use and never change; search and normalize are pure.
namespace SettingsSearchIndex {

// The matching entries, best first: every word of the query must occur (as a substring) in an
// entry's title, summary, keywords, page label or anchor. Ranking favours a title equal to, then
// starting with, then containing the query, then titles containing its words; ties keep index
// order. Empty when the query has no letters or digits.
std::vector<SettingsSearchEntry> search(std::string_view query);

// The text folded for comparison: lower case, no diacritics, plain-width letters, words of
// letters and digits separated by single spaces.
std::string normalize(std::string_view text);

// Every entry, or all but the internal platform's two entries when `quennmark` is false.
std::vector<SettingsSearchEntry> entries(bool quennmark);
// entries(InternalIntegrations::quennmark()), built once.
const std::vector<SettingsSearchEntry>& entries();

} // namespace SettingsSearchIndex
} // namespace kelvra
