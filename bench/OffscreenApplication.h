#pragma once

#include <QApplication>
#include <QTemporaryDir>

namespace kelvra::bench {

// The widgets application of a view benchmark, made on first use: offscreen, with a private home
// and data folder so the application model it builds writes nothing of the user's.
inline void ensureOffscreenApplication(const char* programName) {
    if (QCoreApplication::instance())
        return;
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static QByteArray name(programName);
    static char* argv[] = {name.data(), nullptr};
    new QApplication(argc, argv);
}

} // namespace kelvra::bench
