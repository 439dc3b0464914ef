#include "Git/WorktreeNames.h"

#include <QString>

#include "core/ShellQuote.h"

namespace kelvra::WorktreeNames {

std::string shellQuote(const std::string& word) {
    if (word.empty())
        return "''";
    const QString text = QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    bool bare = true;
    for (qsizetype i = 0; i < text.size() && bare;) {
        char32_t scalar = text.at(i).unicode();
        qsizetype width = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        bare = QChar::isLetterOrNumber(scalar) || scalar == U'-' || scalar == U'_' || scalar == U'.' || scalar == U'/';
        i += width;
    }
    return bare ? word : shellSingleQuote(word);
}

} // namespace kelvra::WorktreeNames
