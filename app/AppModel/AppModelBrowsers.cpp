#include "AppModel/AppModel.h"

#include <QPointer>

namespace kelvra {

void AppModel::registerBrowser(const Uuid& pane, const std::optional<std::string>& url) {
    auto model = std::make_unique<BrowserPaneModel>(url);
    // A browser pane is titled after its page.
    model->onPageTitleChange = [owner = QPointer<AppModel>(this)] {
        if (owner)
            owner->setPaneTitleGeneration(owner->paneTitleGeneration() + 1);
    };
    // The page of a replaced model may still be inside one of its own calls.
    if (auto replaced = m_browserModels.take(pane))
        replaced.release()->deleteLater();
    m_browserModels.insert(pane, std::move(model));
}

} // namespace kelvra
