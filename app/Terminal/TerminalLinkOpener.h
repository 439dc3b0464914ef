#pragma once

#include <QMetaType>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <Qt>

#include <functional>

#include "Environment/InheritedValue.h"

namespace kelvra {

// The action terminal views call to open a clicked link, with the click's modifier flags. A
// terminal pane installs one that hands the link to the application model with the pane's id
// (which applies the link policy); tests install one that records the call.
struct TerminalLinkOpener final {
    std::function<void(const QUrl& url, Qt::KeyboardModifiers modifiers)> open;

    // Opens web links with the user's default browser and ignores the modifiers. Any other
    // scheme is dropped: without a pane there is no dialog to ask the user first.
    static TerminalLinkOpener system();
};

} // namespace kelvra

Q_DECLARE_METATYPE(kelvra::TerminalLinkOpener)

namespace kelvra {

// Carries the opener down a QObject tree (the `terminalLinkOpener` value of a pane's views): a
// terminal pane writes its own on its root widget; a view outside any pane reads the system one.
inline constexpr InheritedKey<TerminalLinkOpener> TerminalLinkOpenerKey{"_kelvra_terminalLinkOpener",
                                                                       &TerminalLinkOpener::system};
} // namespace kelvra
