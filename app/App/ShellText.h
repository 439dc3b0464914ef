#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <string_view>

class QLabel;

namespace kelvra::ShellText {

QString fromView(std::string_view text);
// A label of plain text (never markup) in a design font and colour.
QLabel* label(const QString& text, double points, QFont::Weight weight, const QColor& color, bool monospaced = false);

} // namespace kelvra::ShellText
