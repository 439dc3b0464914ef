#include "Recycle/BriefingInline.h"

#include <QFont>
#include <QStringView>

namespace kelvra::BriefingInline {

namespace {

// Deeper nesting than any briefing uses ends the reading: the text is then shown plain.
constexpr int kMaxDepth = 24;

struct Failed {};

bool isSpaceAt(QStringView text, qsizetype at) { return at < 0 || at >= text.size() || text[at].isSpace(); }

bool isAsciiPunctuation(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

qsizetype runLength(QStringView text, qsizetype at, QChar c) {
    qsizetype end = at;
    while (end < text.size() && text[end] == c)
        ++end;
    return end - at;
}

class Reader {
public:
    std::vector<Run> runs;

    void read(QStringView text, Run style, int depth) {
        if (depth > kMaxDepth)
            throw Failed{};
        qsizetype at = 0;
        QString literal;
        const auto flush = [&] {
            if (!literal.isEmpty()) {
                Run run = style;
                run.text = std::exchange(literal, {});
                append(std::move(run));
            }
        };
        while (at < text.size()) {
            const QChar c = text[at];
            if (c == u'\\' && at + 1 < text.size() && isAsciiPunctuation(text[at + 1])) {
                literal += text[at + 1];
                at += 2;
                continue;
            }
            if (c == u'`') {
                const qsizetype ticks = runLength(text, at, c);
                const qsizetype close = closingTicks(text, at + ticks, ticks);
                if (close < 0) {
                    literal += text.sliced(at, ticks);
                    at += ticks;
                    continue;
                }
                flush();
                QStringView content = text.sliced(at + ticks, close - at - ticks);
                if (content.size() >= 2 && content.front() == u' ' && content.back() == u' ' && !content.trimmed().isEmpty())
                    content = content.sliced(1, content.size() - 2);
                Run run = style;
                run.code = true;
                run.text = content.toString();
                append(std::move(run));
                at = close + ticks;
                continue;
            }
            if (c == u'[') {
                if (const auto link = linkAt(text, at)) {
                    flush();
                    Run inner = style;
                    inner.link = link->destination;
                    read(text.sliced(at + 1, link->labelEnd - at - 1), inner, depth + 1);
                    at = link->end;
                    continue;
                }
            }
            if (c == u'~' || c == u'*' || c == u'_') {
                const qsizetype run = runLength(text, at, c);
                // "~~" only; "*" and "_" once or twice, the longest that finds its closer.
                const qsizetype smallest = c == u'~' ? 2 : 1;
                bool styled = false;
                for (qsizetype size = c == u'~' ? 2 : std::min<qsizetype>(run, 2); size >= smallest; --size) {
                    if (run < size)
                        continue;
                    const qsizetype close = closer(text, at, size, c);
                    if (close < 0)
                        continue;
                    flush();
                    Run inner = style;
                    if (c == u'~')
                        inner.strikethrough = true;
                    else if (size == 2)
                        inner.strong = true;
                    else
                        inner.emphasis = true;
                    read(text.sliced(at + size, close - at - size), inner, depth + 1);
                    at = close + size;
                    styled = true;
                    break;
                }
                if (!styled) {
                    literal += text.sliced(at, run);
                    at += run;
                }
                continue;
            }
            literal += c;
            ++at;
        }
        flush();
    }

private:
    struct Link {
        qsizetype labelEnd; // the "]"
        QString destination;
        qsizetype end; // past ")"
    };

    void append(Run run) {
        if (!runs.empty()) {
            Run& last = runs.back();
            Run probe = run;
            probe.text = last.text;
            if (probe == last) {
                last.text += run.text;
                return;
            }
        }
        runs.push_back(std::move(run));
    }

    static qsizetype closingTicks(QStringView text, qsizetype from, qsizetype ticks) {
        for (qsizetype at = from; at < text.size();) {
            if (text[at] != u'`') {
                ++at;
                continue;
            }
            const qsizetype length = runLength(text, at, u'`');
            if (length == ticks)
                return at;
            at += length;
        }
        return -1;
    }

    // The closing delimiter of `size` marks opened at `at`: the opener must not be followed by
    // white space, the closer not preceded by it; "_" does not open or close inside a word.
    static qsizetype closer(QStringView text, qsizetype at, qsizetype size, QChar c) {
        if (isSpaceAt(text, at + size))
            return -1;
        if (c == u'_' && !isSpaceAt(text, at - 1) && text[at - 1].isLetterOrNumber())
            return -1;
        for (qsizetype close = at + size + 1; close + size <= text.size(); ++close) {
            if (text[close] == u'`') { // code spans bind first
                const qsizetype ticks = runLength(text, close, u'`');
                const qsizetype end = closingTicks(text, close + ticks, ticks);
                if (end >= 0) {
                    close = end + ticks - 1;
                    continue;
                }
            }
            if (text[close] != c || isSpaceAt(text, close - 1))
                continue;
            const qsizetype length = runLength(text, close, c);
            if (length < size)
                continue;
            if (c == u'_' && close + size < text.size() && text[close + size].isLetterOrNumber())
                continue;
            // A closer of one mark inside a longer run closes at the run's end.
            return close + length - size;
        }
        return -1;
    }

    static std::optional<Link> linkAt(QStringView text, qsizetype at) {
        int depth = 0;
        qsizetype label = -1;
        for (qsizetype i = at; i < text.size(); ++i) {
            if (text[i] == u'\\') {
                ++i;
                continue;
            }
            if (text[i] == u'[')
                ++depth;
            else if (text[i] == u']' && --depth == 0) {
                label = i;
                break;
            }
        }
        if (label < 0 || label + 1 >= text.size() || text[label + 1] != u'(')
            return std::nullopt;
        const qsizetype close = text.indexOf(u')', label + 2);
        if (close < 0)
            return std::nullopt;
        const QStringView destination = text.sliced(label + 2, close - label - 2).trimmed();
        for (const QChar c : destination)
            if (c.isSpace())
                return std::nullopt;
        return Link{label, destination.toString(), close + 1};
    }
};

} // namespace

std::optional<std::vector<Run>> interpret(const QString& text) {
    Reader reader;
    try {
        reader.read(text, Run{}, 0);
    } catch (const Failed&) {
        return std::nullopt;
    }
    return std::move(reader.runs);
}

QTextCharFormat format(const Run& run, const QTextCharFormat& base) {
    QTextCharFormat format = base;
    if (run.strong)
        format.setFontWeight(QFont::Bold);
    if (run.emphasis)
        format.setFontItalic(true);
    if (run.strikethrough)
        format.setFontStrikeOut(true);
    if (run.code) {
        format.setFontFixedPitch(true);
        format.setFontFamilies({QStringLiteral("monospace")});
    }
    if (run.link) {
        format.setAnchor(true);
        format.setAnchorHref(*run.link);
        format.setFontUnderline(true);
    }
    return format;
}

QString html(const QString& text, const QString& linkColor) {
    const auto escape = [](const QString& plain) {
        return plain.toHtmlEscaped().replace(u'\n', QStringLiteral("<br/>"));
    };
    const std::optional<std::vector<Run>> runs = interpret(text);
    QString out = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    if (!runs) {
        out += escape(text);
    } else {
        for (const Run& run : *runs) {
            QString piece = escape(run.text);
            if (run.code)
                piece = QStringLiteral("<code>") + piece + QStringLiteral("</code>");
            if (run.strikethrough)
                piece = QStringLiteral("<s>") + piece + QStringLiteral("</s>");
            if (run.emphasis)
                piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
            if (run.strong)
                piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
            if (run.link)
                piece = QStringLiteral("<a href=\"%1\" style=\"color:%2\">").arg(run.link->toHtmlEscaped(), linkColor) +
                        piece + QStringLiteral("</a>");
            out += piece;
        }
    }
    return out + QStringLiteral("</span>");
}

} // namespace kelvra::BriefingInline
