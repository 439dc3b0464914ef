#include "Race/RaceNaming.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace kelvra {

namespace {

bool isAsciiLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

} // namespace

std::string RaceNaming::slug(std::string_view text) {
    // Full case mapping first, so that a sign such as the Kelvin sign becomes the letter it stands for.
    const QString lowered = QString::fromUtf8(text.data(), qsizetype(text.size())).toLower();
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, lowered);
    std::string result;
    bool separated = false;
    for (qsizetype start = 0; start < lowered.size() && result.size() < kMaxSlugLength;) {
        qsizetype end = characters.toNextBoundary();
        if (end < 0)
            end = lowered.size();
        if (end - start == 1 && isAsciiLetterOrDigit(lowered[start])) {
            if (separated && !result.empty())
                result.push_back('-');
            result.push_back(char(lowered[start].unicode()));
            separated = false;
        } else {
            separated = true;
        }
        start = end;
    }
    if (result.size() > kMaxSlugLength)
        result.resize(kMaxSlugLength);
    while (!result.empty() && result.back() == '-')
        result.pop_back();
    return result;
}

} // namespace kelvra
