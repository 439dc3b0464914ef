#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace kelvra::test {

// The web engine's sandbox refuses to start as root (as CI runs); read when the first page of the
// process is made, so call it before any browser model exists.
inline void allowWebEngineAsRoot() {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArray("1"));
}

} // namespace kelvra::test
