#include "memory-kit/MemoryNote.h"

#include "core/TextTrim.h"

#include <map>
#include <vector>

namespace kelvra::memory {

namespace {

constexpr std::array<std::string_view, 6> kRawValues = {"decision", "fix", "gotcha", "reference", "session", "note"};

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

std::string_view MemoryNote::rawValue(NoteType type) { return kRawValues[std::size_t(type)]; }

std::optional<MemoryNote::NoteType> MemoryNote::typeFromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < kRawValues.size(); ++i)
        if (kRawValues[i] == text)
            return NoteType(i);
    return std::nullopt;
}

std::string MemoryNote::isoString(Date date) { return IsoDate::format(date); }

std::string MemoryNote::dayString(Date date) { return IsoDate::format(date).substr(0, 10); }

std::string MemoryNote::fileText() const {
    std::string oneLineDescription = description;
    for (char& c : oneLineDescription)
        if (c == '\n')
            c = ' ';
    std::string text = "---\nname: " + name + "\ndescription: " + oneLineDescription + "\ntype: ";
    text += rawValue(type);
    text += "\ncreated: " + isoString(created);
    if (updated)
        text += "\nupdated: " + isoString(*updated);
    text += "\nsource: " + source + "\n---\n\n" + body;
    return text;
}

std::optional<MemoryNote> MemoryNote::parse(std::string_view fileText, std::string_view fallbackName, Date now) {
    const std::string_view trimmed = TextTrim::whitespaceAndNewlines(fileText);
    if (trimmed.empty())
        return std::nullopt;

    std::map<std::string, std::string, std::less<>> fields;
    std::string body(trimmed);
    if (trimmed.starts_with("---")) {
        const auto lines = splitLines(trimmed);
        std::size_t closing = 0;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (TextTrim::spacesAndTabs(lines[i]) == "---") {
                closing = i;
                break;
            }
        }
        if (closing > 0) {
            for (std::size_t i = 1; i < closing; ++i) {
                const auto colon = lines[i].find(':');
                if (colon == std::string_view::npos)
                    continue;
                fields[std::string(TextTrim::spacesAndTabs(lines[i].substr(0, colon)))] =
                    std::string(TextTrim::spacesAndTabs(lines[i].substr(colon + 1)));
            }
            std::string rest;
            for (std::size_t i = closing + 1; i < lines.size(); ++i) {
                if (i > closing + 1)
                    rest += '\n';
                rest += lines[i];
            }
            body = std::string(TextTrim::whitespaceAndNewlines(rest));
        }
    }

    const auto field = [&](std::string_view key) -> const std::string* {
        auto it = fields.find(key);
        return it == fields.end() ? nullptr : &it->second;
    };
    MemoryNote note;
    note.name = field("name") ? *field("name") : std::string(fallbackName);
    note.description = field("description") ? *field("description") : std::string();
    note.type = field("type") ? typeFromRawValue(*field("type")).value_or(NoteType::note) : NoteType::note;
    std::optional<Date> created = field("created") ? IsoDate::parse(*field("created")) : std::nullopt;
    note.created = created.value_or(now);
    note.updated = field("updated") ? IsoDate::parse(*field("updated")) : std::nullopt;
    note.source = field("source") ? *field("source") : std::string("kelvra");
    note.body = std::move(body);
    return note;
}

} // namespace kelvra::memory
