#pragma once

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

namespace kelvra {

// The small block syntax of recycle briefings: headings, paragraphs, flat bullet and numbered
// lists, fenced code and rules. No nesting, quotes, tables or HTML; styling inside a block is the
// inline layer's (BriefingInline). The reader never fails.
namespace BriefingMarkdown {

struct Heading {
    int level = 1; // 1 to 6
    QString text;  // without the hashes, trimmed
    bool operator==(const Heading&) const = default;
};
struct Paragraph {
    QString text; // consecutive lines, untrimmed, joined with line feeds
    bool operator==(const Paragraph&) const = default;
};
struct Bullets {
    QStringList items;
    bool operator==(const Bullets&) const = default;
};
struct Numbered {
    QStringList items; // the numbers of the text are dropped
    bool operator==(const Numbered&) const = default;
};
struct Code {
    QString text; // the lines between the fences, verbatim
    bool operator==(const Code&) const = default;
};
struct Rule {
    bool operator==(const Rule&) const = default;
};

using Block = std::variant<Heading, Paragraph, Bullets, Numbered, Code, Rule>;

std::vector<Block> parse(const QString& text);

} // namespace BriefingMarkdown
} // namespace kelvra
