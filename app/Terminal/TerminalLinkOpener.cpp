#include "Terminal/TerminalLinkOpener.h"

#include "Terminal/TerminalLinkPolicy.h"

#include <QDesktopServices>

namespace kelvra {

TerminalLinkOpener TerminalLinkOpener::system() {
    return TerminalLinkOpener{[](const QUrl& url, Qt::KeyboardModifiers) {
        if (isWebLink(url))
            QDesktopServices::openUrl(url);
    }};
}

} // namespace kelvra
