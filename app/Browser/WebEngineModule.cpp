#include "Browser/WebEngineModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QStringList>
#include <QtDebug>

// Qt Gui's setter of the context every later OpenGL context shares with (exported, but declared
// only in a private header; Qt WebEngine declares it the same way).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace kelvra::WebEngineModule {

namespace {

// Qt WebEngine renders through a context shared with the application's, which it makes itself
// only when loaded before the application object exists (the cost this module spares the start)
// and without which it crashes on a display with OpenGL. Made here as it would have made it:
// before the engine loads, kept for the application's life, set even when it could not be
// created. The attribute makes the contexts of widgets made from now on share with it (Qt warns
// that it comes late; no widget made before needs it).
void shareOpenGLContexts() {
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext;
    context->create();
    qt_gl_set_global_share_context(context);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

WebEngine* load() {
    shareOpenGLContexts();
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/" KELVRA_WEB_ENGINE_FILE_NAME);
    candidates << QStringLiteral(KELVRA_WEB_ENGINE_BUILD_PATH);
    QStringList failures;
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: pages made by the engine live until the application quits.
        auto* loader = new QPluginLoader(path);
        if (auto* engine = qobject_cast<WebEngine*>(loader->instance()))
            return engine;
        failures << loader->errorString();
        delete loader;
    }
    qWarning().noquote() << "Browser panes are unavailable: the web engine module did not load."
                         << (failures.isEmpty() ? QStringLiteral("No " KELVRA_WEB_ENGINE_FILE_NAME " was found.")
                                                : failures.join(QStringLiteral("; ")));
    return nullptr;
}

} // namespace

WebEngine* engine() {
    static WebEngine* const loaded = load();
    return loaded;
}

} // namespace kelvra::WebEngineModule
