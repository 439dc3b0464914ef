#include "Recycle/RecycleBriefingStats.h"

#include <QTextBoundaryFinder>

#include <cstdio>

namespace kelvra {

namespace {

// Between two ASCII characters (other than CR LF) there is always a cluster boundary, so only the
// stretches around other characters go through the boundary finder: it runs on every keystroke.
std::int64_t characterCount(const QString& text) {
    const qsizetype size = text.size();
    const QChar* data = text.constData();
    const auto certainBoundary = [&](qsizetype at) {
        if (at == size)
            return true;
        const char16_t before = data[at - 1].unicode();
        const char16_t after = data[at].unicode();
        return before < 0x80 && after < 0x80 && !(before == u'\r' && after == u'\n');
    };
    std::int64_t count = 0;
    qsizetype start = 0;
    for (qsizetype at = 1; at <= size; ++at) {
        if (!certainBoundary(at))
            continue;
        const qsizetype length = at - start;
        if (length == 1 || (length == 2 && data[start] == u'\r' && data[start + 1] == u'\n')) {
            ++count;
        } else {
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, data + start, length);
            while (finder.toNextBoundary() != -1)
                ++count;
        }
        start = at;
    }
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
