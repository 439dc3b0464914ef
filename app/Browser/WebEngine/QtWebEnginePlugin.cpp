#include "Browser/WebEngine/QtWebEnginePlugin.h"

#include "Browser/WebEngine/QtWebPage.h"

namespace kelvra {

std::unique_ptr<WebPage> QtWebEnginePlugin::createPage(std::function<void()> changed) {
    return std::make_unique<QtWebPage>(std::move(changed));
}

} // namespace kelvra

#include "moc_QtWebEnginePlugin.cpp"
