// The six memory tools of MemoryMCPServer: their descriptors and handlers.
#include "memory-kit/MemoryMCPServer.h"

#include <nlohmann/json.hpp>

#include "core/TextTrim.h"
#include "core/JsonRpcError.h"
#include "memory-kit/MemoryPaths.h"
#include "memory-kit/MemoryText.h"
#include "memory-kit/SessionArchiveIndex.h"

#include <algorithm>

namespace kelvra::memory {

using nlohmann::json;

namespace {

constexpr int kSearchLimit = 8;
constexpr std::size_t kMatchLineCharacters = 200;
constexpr std::size_t kRecallPerEntryCap = 6000;
constexpr std::size_t kRecallTotalCap = 20000;

json property(const char* type, const char* description) {
    return json{{"type", type}, {"description", description}};
}

json schema(json properties, std::vector<const char*> required) {
    json result{{"type", "object"}, {"additionalProperties", false}};
    if (!properties.is_null())
        result["properties"] = std::move(properties);
    if (!required.empty())
        result["required"] = required;
    return result;
}

json descriptor(const char* name, const char* title, const char* description, json inputSchema) {
    return json{{"name", name}, {"title", title}, {"description", description}, {"inputSchema", std::move(inputSchema)}};
}

json buildDescriptors() {
    json noteTypes = json::array();
    for (auto type : MemoryNote::allTypes)
        noteTypes.push_back(MemoryNote::rawValue(type));
    json typeProperty = property("string", "Kind of memory (default: note)");
    typeProperty["enum"] = noteTypes;

    return json::array({
        descriptor("memory_list", "List memories",
                   "List every memory stored for this repository (the index with one line per note).",
                   schema(nullptr, {})),
        descriptor("memory_search", "Search memory",
                   "Search this repository's shared memory for decisions, fixes, and gotchas relevant to your "
                   "task. Use it before starting work so you do not repeat solved mistakes.",
                   schema(json{{"query", property("string", "Search terms")}}, {"query"})),
        descriptor("memory_read", "Read a memory",
                   "Read one memory in full by its name (as shown by memory_list or memory_search).",
                   schema(json{{"name", property("string", "Note name (kebab-case slug)")}}, {"name"})),
        descriptor(
            "memory_write", "Write a memory",
            "Create a durable memory for future agents in this repository: a decision made, a fix that worked, a "
            "gotcha to avoid, or a reference. Keep it one focused fact per note under a specific name. An existing "
            "note is never overwritten: the call is refused unless replace is true. To add to a note that already "
            "exists, use memory_append instead.",
            schema(json{{"name", property("string", "Kebab-case slug, e.g. auth-token-refresh-gotcha")},
                        {"description", property("string", "One-line summary used in the index")},
                        {"type", typeProperty},
                        {"body", property("string", "The full markdown body")},
                        {"replace", property("boolean", "Intentionally rewrite an existing note with this content "
                                                        "(its created stamp is kept, updated is set). Default false.")}},
                   {"name", "description", "body"})),
        descriptor(
            "memory_append", "Append to a memory",
            "Add to an existing memory without rewriting it: appends a dated update section to the note's body and "
            "optionally refreshes its one-line description. Use this when you learn something new about a topic "
            "that already has a note.",
            schema(json{{"name", property("string", "Name of the existing note")},
                        {"body", property("string", "Markdown to add under a dated \"## Update\" heading")},
                        {"description", property("string", "Optional new one-line summary for the index (keeps the "
                                                           "old one when omitted)")}},
                   {"name", "body"})),
        descriptor("session_recall", "Recall previous sessions",
                   "What previous agent sessions in this repository did: distilled summaries (or raw journal tails) "
                   "of recent terminal sessions, newest first. Use this to pick up where a cleared or closed session "
                   "left off.",
                   schema(json{{"limit", property("integer", "Max sessions to return (default 3)")}}, {})),
    });
}

std::string stringArgument(const json& arguments, const char* key) {
    const auto it = arguments.find(key);
    return it != arguments.end() && it->is_string() ? it->get<std::string>() : std::string();
}

json toolText(const std::string& text, bool isError) {
    return json{{"content", json::array({json{{"type", "text"}, {"text", text}}})}, {"isError", isError}};
}

std::string invalidNameText(const std::string& raw) {
    return "Invalid memory name \"" + raw + "\" \u2014 use kebab-case (a-z, 0-9, dashes).";
}

} // namespace

const json& MemoryMCPServer::toolDescriptors() {
    static const json descriptors = buildDescriptors();
    return descriptors;
}

std::string MemoryMCPServer::alreadyExistsText(const MemoryNote& note) {
    const std::string stamp = MemoryNote::dayString(note.updated.value_or(note.created));
    const std::string summary = note.description.empty() ? "(no description)" : note.description;
    return "Memory \"" + note.name + "\" already exists (" + std::string(MemoryNote::rawValue(note.type)) + ", " +
           stamp + "): " + summary +
           "\nNot overwritten. Either memory_append to add to it, memory_write with replace: true to rewrite it "
           "deliberately, or choose a more specific name if this is a different fact.";
}

json MemoryMCPServer::toolCallResult(const json& params) {
    const auto nameMember = params.find("name");
    if (nameMember == params.end() || !nameMember->is_string())
        throw JsonRpcError(JsonRpcError::invalidParams, "tools/call requires a tool name");
    const std::string name = nameMember->get<std::string>();
    const auto argumentsMember = params.find("arguments");
    const json arguments =
        argumentsMember != params.end() && argumentsMember->is_object() ? *argumentsMember : json::object();

    if (name == "memory_list")
        return toolText(m_config.store.indexText(), false);
    if (name == "memory_search")
        return toolText(searchText(stringArgument(arguments, "query")), false);
    if (name == "memory_read") {
        const std::string noteName = stringArgument(arguments, "name");
        if (auto note = m_config.store.read(noteName))
            return toolText(note->fileText(), false);
        return toolText("No memory named \"" + noteName + "\".", true);
    }
    if (name == "memory_write")
        return writeResult(arguments);
    if (name == "memory_append")
        return appendResult(arguments);
    if (name == "session_recall")
        return toolText(recallText(arguments), false);
    throw JsonRpcError(JsonRpcError::invalidParams, "Unknown tool: " + name);
}

std::string MemoryMCPServer::searchText(const std::string& query) const {
    const auto hits = MemoryNoteStore::rank(m_config.store.list(), query, kSearchLimit);
    if (hits.empty())
        return "No matches.";
    std::string text;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const auto& hit = hits[i];
        if (i > 0)
            text += "\n\n";
        text += "## " + hit.note.name + "\n" + hit.note.description;
        if (hit.matchLine && !hit.matchLine->empty()) {
            text += "\n\u2026";
            text += MemoryText::prefixCharacters(*hit.matchLine, kMatchLineCharacters);
        }
    }
    return text;
}

json MemoryMCPServer::writeResult(const json& arguments) {
    const std::string raw = stringArgument(arguments, "name");
    const auto slug = MemoryPaths::slug(raw);
    if (!slug)
        return toolText(invalidNameText(raw), true);

    MemoryNote note;
    note.name = *slug;
    note.description = std::string(TextTrim::whitespaceAndNewlines(stringArgument(arguments, "description")));
    note.type = MemoryNote::typeFromRawValue(stringArgument(arguments, "type")).value_or(MemoryNote::NoteType::note);
    note.created = m_clock();
    note.source = "agent";
    note.body = std::string(TextTrim::whitespaceAndNewlines(stringArgument(arguments, "body")));
    const auto replaceMember = arguments.find("replace");
    const bool replace = replaceMember != arguments.end() && replaceMember->is_boolean() && replaceMember->get<bool>();

    try {
        if (replace) {
            const bool existed = m_config.store.read(*slug).has_value();
            m_config.store.replace(note, m_clock());
            if (existed)
                return toolText("Rewrote memory \"" + *slug + "\".", false);
            return toolText("Saved memory \"" + *slug + "\" (nothing to replace \u2014 it is new).", false);
        }
        m_config.store.create(note);
        return toolText("Saved memory \"" + *slug + "\".", false);
    } catch (const MemoryStoreError& error) {
        if (error.kind() == MemoryStoreError::Kind::alreadyExists && error.existing())
            return toolText(alreadyExistsText(*error.existing()), true);
        return toolText(std::string("Could not save: ") + error.what(), true);
    } catch (const std::exception& error) {
        return toolText(std::string("Could not save: ") + error.what(), true);
    }
}

json MemoryMCPServer::appendResult(const json& arguments) {
    const std::string raw = stringArgument(arguments, "name");
    const auto slug = MemoryPaths::slug(raw);
    if (!slug)
        return toolText(invalidNameText(raw), true);
    const std::string body = stringArgument(arguments, "body");
    std::optional<std::string> description;
    if (const auto it = arguments.find("description"); it != arguments.end() && it->is_string())
        description = it->get<std::string>();

    try {
        const MemoryNote updated = m_config.store.append(*slug, body, description, m_clock());
        return toolText("Appended to memory \"" + *slug + "\" (now " +
                            std::to_string(MemoryText::characterCount(updated.body)) + " chars).",
                        false);
    } catch (const MemoryStoreError& error) {
        if (error.kind() == MemoryStoreError::Kind::notFound)
            return toolText("No memory named \"" + *slug + "\" to append to. Use memory_write to create it.",
                            true);
        return toolText(std::string("Could not append: ") + error.what(), true);
    } catch (const std::exception& error) {
        return toolText(std::string("Could not append: ") + error.what(), true);
    }
}

std::string MemoryMCPServer::recallText(const json& arguments) const {
    std::int64_t limit = 3;
    if (const auto it = arguments.find("limit"); it != arguments.end() && it->is_number_integer())
        limit = it->is_number_unsigned() ? std::int64_t(std::min<std::uint64_t>(it->get<std::uint64_t>(), 10))
                                         : it->get<std::int64_t>();
    limit = std::clamp<std::int64_t>(limit, 1, 10);

    std::vector<SessionArchiveIndex::Entry> entries;
    for (const auto& folder : m_config.sessionsDirs) {
        auto found = SessionArchiveIndex::recentSessions(folder, int(limit));
        entries.insert(entries.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.modifiedAt > b.modifiedAt; });
    if (entries.size() > std::size_t(limit))
        entries.resize(std::size_t(limit));
    return SessionArchiveIndex::recallText(entries, kRecallPerEntryCap, kRecallTotalCap);
}

} // namespace kelvra::memory
