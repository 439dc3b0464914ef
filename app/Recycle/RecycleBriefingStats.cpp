#include "Recycle/RecycleBriefingStats.h"

#include <QTextBoundaryFinder>

#include <cstdio>

namespace kelvra {

namespace {

// Most briefings are ASCII, where every character but CR LF is its own cluster; the boundary
// finder is only needed beyond that.
std::int64_t characterCount(const QString& text) {
    bool plain = true;
    std::int64_t crlf = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            plain = false;
            break;
        }
        if (c == u'\n' && i > 0 && text[i - 1] == u'\r')
            ++crlf;
    }
    if (plain)
        return text.size() - crlf;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    std::int64_t count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

RecycleBriefingStats RecycleBriefingStats::measure(const QString& text) {
    if (text.isEmpty())
        return {};
    RecycleBriefingStats stats;
    stats.lines = text.count(u'\n') + 1;
    bool inWord = false;
    for (const QChar c : text) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++stats.words;
        inWord = !space;
    }
    stats.characters = characterCount(text);
    return stats;
}

std::int64_t RecycleBriefingStats::tokenEstimate() const {
    if (characters == 0)
        return 0;
    if (characters <= 3)
        return 1;
    return characters / 4;
}

QString RecycleBriefingStats::compact(std::int64_t number) {
    if (number < 1000)
        return QString::number(number);
    const double thousands = double(number) / 1000.0;
    char text[64];
    std::snprintf(text, sizeof text, thousands < 100 ? "%.1f" : "%.0f", thousands);
    QString result = QString::fromLatin1(text);
    if (result.endsWith(QStringLiteral(".0")))
        result.chop(2);
    return result + u'K';
}

QString RecycleBriefingStats::label() const {
    return compact(lines) + (lines == 1 ? QStringLiteral(" line") : QStringLiteral(" lines")) +
           QStringLiteral(" \u00B7 ") + compact(words) + (words == 1 ? QStringLiteral(" word") : QStringLiteral(" words")) +
           QStringLiteral(" \u00B7 ~") + compact(tokenEstimate()) + QStringLiteral(" tokens");
}

} // namespace kelvra
