#include "Account/KelvraInitials.h"

#include <QTextBoundaryFinder>

namespace kelvra::KelvraInitials {
namespace {

QString firstCharacter(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = graphemes.toNextBoundary();
    return text.left(end > 0 ? end : 1);
}

bool isSeparator(QChar c) {
    return c == u' ' || c == u'-' || c == u'_';
}

} // namespace

QString make(const std::vector<std::optional<QString>>& from, const std::optional<QString>& fallback) {
    QString letters;
    int words = 0;
    for (const auto& part : from) {
        if (!part)
            continue;
        qsizetype i = 0;
        while (i < part->size() && words < 2) {
            while (i < part->size() && isSeparator(part->at(i)))
                ++i;
            qsizetype end = i;
            while (end < part->size() && !isSeparator(part->at(end)))
                ++end;
            if (end > i) {
                letters += firstCharacter(part->mid(i, end - i));
                ++words;
            }
            i = end;
        }
        if (words == 2)
            break;
    }
    if (!letters.isEmpty())
        return letters.toUpper();
    if (fallback && !fallback->isEmpty())
        return firstCharacter(*fallback).toUpper();
    return QStringLiteral("?");
}

} // namespace kelvra::KelvraInitials
