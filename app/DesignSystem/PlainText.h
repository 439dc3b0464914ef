#pragma once

#include <QString>

namespace kelvra {

// Texts that come from programs or users (terminal titles, tab titles, account names) shown
// exactly as they are where Qt would read them as something else.

// A tooltip of `text`. Qt takes a tooltip that looks like markup for rich text, so "<b>x</b>"
// would be drawn bold and "<img>" fetched; such text is escaped and wrapped, anything else kept.
QString plainToolTip(const QString& text);
// A menu item's text: "&" would otherwise underline the next letter and vanish.
QString plainMenuText(const QString& text);

} // namespace kelvra
