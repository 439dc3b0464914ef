#include "Terminal/StyledText.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace kelvra {

std::optional<Color> TermColor::resolve(const Theme& theme, bool isForeground) const {
    switch (m_kind) {
    case Kind::rgb:
        return Color{red() / 255.0, green() / 255.0, blue() / 255.0, 1};
    case Kind::standard:
        if (isForeground)
            return theme.foreground;
        return std::nullopt;
    case Kind::ansi: {
        const std::int64_t i = std::clamp<std::int64_t>(m_value, 0, 255);
        if (i <= 7)
            return theme.ansiNormal[std::size_t(i)];
        if (i <= 15)
            return theme.ansiBright[std::size_t(i - 8)];
        return Theme::xterm256Color(i);
    }
    }
    return std::nullopt;
}

namespace {

std::uint8_t colorChannel(std::int64_t v) { return std::uint8_t(std::clamp<std::int64_t>(v, 0, 255)); }

// One ":" group such as 38:2:r:g:b. The group is one parameter, so whatever it holds never
// spills into the codes that follow it.
void applySGRGroup(TextStyle& style, std::span<const std::int64_t> group) {
    const std::int64_t code = group[0];
    if (code == 4) {
        // 4:0 is "no underline"; 4:1 to 4:5 are single, double, curly, dotted and dashed, all
        // drawn as the one underline this model has.
        if (group.size() >= 2 && group[1] == 0)
            style.underline = false;
        else if (group.size() >= 2 && group[1] >= 1 && group[1] <= 5)
            style.underline = true;
        return;
    }
    if (code != 38 && code != 48 && code != 58)
        return;
    std::optional<TermColor> color;
    if (group.size() >= 3 && group[1] == 5) {
        color = TermColor::ansi(group[2]);
    } else if (group.size() >= 3 && group[1] == 2) {
        // 38:2:cs:r:g:b carries a colour-space id before the channels; 38:2:r:g:b does not.
        const std::size_t first = group.size() >= 6 ? 3 : 2;
        if (group.size() >= first + 3)
            color = TermColor::rgb(colorChannel(group[first]), colorChannel(group[first + 1]), colorChannel(group[first + 2]));
    }
    if (!color)
        return;
    if (code == 38)
        style.foreground = *color;
    else if (code == 48)
        style.background = *color;
    // 58 colours the underline, which this model does not draw: the group is consumed.
}

} // namespace

void TextStyle::applySGR(std::span<const std::int64_t> params) { applySGR(params, {}); }

void TextStyle::applySGR(std::span<const std::int64_t> params, CsiSubParameters groups) {
    static constexpr std::int64_t reset[] = {0};
    if (params.empty())
        params = reset;
    const bool hasGroups = !groups.counts.empty() && groups.counts.size() == params.size();
    std::size_t groupOffset = 0;
    auto groupSize = [&](std::size_t i) -> std::size_t { return hasGroups ? groups.counts[i] : 0; };
    // A following parameter counts toward a 38;5;n form only when it is a plain number.
    auto plainFollowers = [&](std::size_t i) {
        std::size_t n = 0;
        for (std::size_t j = i + 1; j < params.size() && groupSize(j) == 0; ++j)
            ++n;
        return n;
    };

    for (std::size_t i = 0; i < params.size(); ++i) {
        if (const std::size_t size = groupSize(i)) {
            if (groupOffset + size <= groups.values.size())
                applySGRGroup(*this, groups.values.subspan(groupOffset, size));
            groupOffset += size;
            continue;
        }
        const std::int64_t code = params[i];
        if (code == 38 || code == 48 || code == 58) {
            const std::size_t left = plainFollowers(i);
            std::optional<TermColor> color;
            if (left >= 2 && params[i + 1] == 5) {
                color = TermColor::ansi(params[i + 2]);
                i += 2;
            } else if (left >= 4 && params[i + 1] == 2) {
                color = TermColor::rgb(colorChannel(params[i + 2]), colorChannel(params[i + 3]), colorChannel(params[i + 4]));
                i += 4;
            }
            // Otherwise only the introducer itself is consumed; what follows reads as ordinary
            // codes. 58 (underline colour) is consumed whole but has nothing to set.
            if (color && code == 38)
                foreground = *color;
            else if (color && code == 48)
                background = *color;
            continue;
        }
        switch (code) {
        case 0: *this = plain(); break;
        case 1: bold = true; break;
        case 2: dim = true; break;
        case 3: italic = true; break;
        case 4: underline = true; break;
        case 7: inverse = true; break;
        case 9: strikethrough = true; break;
        case 21:
        case 22: bold = dim = false; break;
        case 23: italic = false; break;
        case 24: underline = false; break;
        case 27: inverse = false; break;
        case 29: strikethrough = false; break;
        case 39: foreground = TermColor::standard(); break;
        case 49: background = TermColor::standard(); break;
        default:
            if (code >= 30 && code <= 37)
                foreground = TermColor::ansi(code - 30);
            else if (code >= 40 && code <= 47)
                background = TermColor::ansi(code - 40);
            else if (code >= 90 && code <= 97)
                foreground = TermColor::ansi(code - 82);
            else if (code >= 100 && code <= 107)
                background = TermColor::ansi(code - 92);
        }
    }
}

std::optional<Color> TextStyle::resolvedBackground(const Theme& theme) const {
    return inverse ? foreground.resolve(theme, true) : background.resolve(theme, false);
}

std::string StyledLine::plainText() const {
    std::string text;
    for (const auto& run : runs)
        text += run.text;
    return text;
}

bool StyledLine::isEmpty() const {
    return std::all_of(runs.begin(), runs.end(), [](const StyledRun& run) { return run.text.empty(); });
}

Json toJson(const TermColor& color) {
    switch (color.kind()) {
    case TermColor::Kind::standard:
        return {{"standard", Json::object()}};
    case TermColor::Kind::ansi:
        return {{"ansi", {{"_0", color.index()}}}};
    case TermColor::Kind::rgb:
        return {{"rgb", {{"_0", color.red()}, {"_1", color.green()}, {"_2", color.blue()}}}};
    }
    return Json::object();
}

Json toJson(const TextStyle& style) {
    return {{"foreground", toJson(style.foreground)},
            {"background", toJson(style.background)},
            {"bold", style.bold},
            {"dim", style.dim},
            {"italic", style.italic},
            {"underline", style.underline},
            {"strikethrough", style.strikethrough},
            {"inverse", style.inverse}};
}

Json toJson(const StyledRun& run) {
    return {{"text", run.text}, {"style", toJson(run.style)}};
}

Json toJson(const StyledLine& line) {
    Json runs = Json::array();
    for (const auto& run : line.runs)
        runs.push_back(toJson(run));
    return {{"runs", std::move(runs)}};
}

TermColor termColorFromJson(const Json& json) {
    switch (JsonRead::enumCase(json, {"standard", "ansi", "rgb"})) {
    case 0:
        return TermColor::standard();
    case 1:
        return TermColor::ansi(JsonRead::integer(json["ansi"], "_0"));
    default: {
        const Json& value = json["rgb"];
        auto channel = [&](const char* key) {
            const std::int64_t v = JsonRead::integer(value, key);
            if (v < 0 || v > 255)
                throw DecodeError(std::string("Expected a value from 0 to 255 for key \"") + key + "\".");
            return std::uint8_t(v);
        };
        return TermColor::rgb(channel("_0"), channel("_1"), channel("_2"));
    }
    }
}

TextStyle textStyleFromJson(const Json& json) {
    TextStyle style;
    style.foreground = termColorFromJson(JsonRead::required(json, "foreground"));
    style.background = termColorFromJson(JsonRead::required(json, "background"));
    style.bold = JsonRead::boolean(json, "bold");
    style.dim = JsonRead::boolean(json, "dim");
    style.italic = JsonRead::boolean(json, "italic");
    style.underline = JsonRead::boolean(json, "underline");
    style.strikethrough = JsonRead::boolean(json, "strikethrough");
    style.inverse = JsonRead::boolean(json, "inverse");
    return style;
}

StyledRun styledRunFromJson(const Json& json) {
    return {JsonRead::string(json, "text"), textStyleFromJson(JsonRead::required(json, "style"))};
}

StyledLine styledLineFromJson(const Json& json) {
    const Json& runs = JsonRead::required(json, "runs");
    if (!runs.is_array())
        throw DecodeError("Expected an array for key \"runs\".");
    StyledLine line;
    line.runs.reserve(runs.size());
    for (const auto& run : runs)
        line.runs.push_back(styledRunFromJson(run));
    return line;
}

} // namespace kelvra
