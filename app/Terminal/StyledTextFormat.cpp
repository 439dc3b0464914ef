#include "Terminal/StyledTextFormat.h"

#include <QFontDatabase>

namespace kelvra::StyledTextFormat {

QTextCharFormat attributed(const StyledRun& run, const Theme& theme, double fontSize, bool includeBackground) {
    const TextStyle& style = run.style;
    Color foreground = style.foreground.resolve(theme, true).value_or(theme.foreground);
    std::optional<Color> background = style.background.resolve(theme, false);
    if (style.inverse) {
        const Color oldForeground = foreground;
        foreground = background.value_or(theme.background);
        background = oldForeground;
    }
    if (style.dim)
        foreground = foreground.withOpacity(0.6);

    QTextCharFormat format;
    format.setForeground(foreground.toQColor());
    if (includeBackground && background)
        format.setBackground(background->toQColor());

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(fontSize);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    format.setFont(font);
    format.setFontUnderline(style.underline);
    format.setFontStrikeOut(style.strikethrough);
    return format;
}

} // namespace kelvra::StyledTextFormat
