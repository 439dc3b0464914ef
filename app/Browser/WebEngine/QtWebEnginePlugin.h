#pragma once

#include <QObject>

#include "Browser/WebEngine.h"

namespace kelvra {

// The module's entry: what `WebEngineModule` loads to make browser pages on Qt WebEngine.
class QtWebEnginePlugin final : public QObject, public WebEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KelvraWebEngine_iid)
    Q_INTERFACES(kelvra::WebEngine)

public:
    std::unique_ptr<WebPage> createPage(std::function<void()> changed) override;
};

} // namespace kelvra
