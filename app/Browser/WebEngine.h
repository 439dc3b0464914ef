#pragma once

#include <QtPlugin>

#include <functional>
#include <memory>

#include "Browser/WebPage.h"

namespace kelvra {

// The web engine behind browser panes, reached through a module loaded on first use
// (`WebEngineModule`), so that the application starts without the engine's libraries and the
// graphics context it makes when loaded.
class WebEngine {
public:
    virtual ~WebEngine() = default;

    // A new blank page. `changed` is called after the page's address or title changed and after
    // a load finished, from inside the engine's own call: act on it later.
    virtual std::unique_ptr<WebPage> createPage(std::function<void()> changed) = 0;
};

} // namespace kelvra

#define KelvraWebEngine_iid "dev.kelvra.KelvraIDE.WebEngine/1"
Q_DECLARE_INTERFACE(kelvra::WebEngine, KelvraWebEngine_iid)
