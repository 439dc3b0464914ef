#pragma once

#include <QString>
#include <QTextCharFormat>

#include <optional>
#include <vector>

namespace kelvra {

// The inline layer of briefing Markdown: emphasis, strong emphasis, code spans, strikethrough and
// links become styled runs; everything else (block syntax included) stays literal, white space as
// written. Written by hand because a full Markdown reader would act on block syntax inside a block.
namespace BriefingInline {

struct Run {
    QString text;
    bool emphasis = false;
    bool strong = false;
    bool code = false;
    bool strikethrough = false;
    std::optional<QString> link; // the destination, as written
    bool operator==(const Run&) const = default;
};

// The runs of the text, neighbours of one style merged; none when the text cannot be interpreted
// (nesting deeper than the reader follows), which callers show plain.
std::optional<std::vector<Run>> interpret(const QString& text);

// The run's style over `base`.
QTextCharFormat format(const Run& run, const QTextCharFormat& base = {});

// Rich text for a label: every character escaped, white space kept, links in `linkColor`; the
// text plain (escaped) when it cannot be interpreted.
QString html(const QString& text, const QString& linkColor);

} // namespace BriefingInline
} // namespace kelvra
