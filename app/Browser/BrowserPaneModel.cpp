#include "Browser/BrowserPaneModel.h"

#include "Browser/WebEngineModule.h"
#include "core/TextTrim.h"

namespace kelvra {

namespace {

const QUrl blankPage(QStringLiteral("about:blank"));

// The web engine names a page without a title after its address; that is no title.
std::optional<std::string> titleOf(const WebPage& page) {
    const QString title = page.title();
    const QUrl url = page.url();
    if (title.isEmpty() || title == url.toString() || title == url.toString(QUrl::RemoveScheme).mid(2) ||
        title == url.toDisplayString())
        return std::nullopt;
    return title.toStdString();
}

} // namespace

BrowserPaneModel::BrowserPaneModel(const std::optional<std::string>& initialURL, QObject* parent)
    : QObject(parent) {
    // Every change of the page reaches the model through one sync, after the page's own call.
    if (WebEngine* engine = WebEngineModule::engine())
        m_page = engine->createPage(
            [this] { QMetaObject::invokeMethod(this, &BrowserPaneModel::syncNavigationState, Qt::QueuedConnection); });
    if (initialURL && !initialURL->empty())
        navigate(*initialURL);
    else if (m_page)
        m_page->load(blankPage);
}

BrowserPaneModel::~BrowserPaneModel() = default;

void BrowserPaneModel::navigate(const std::string& text) {
    const std::string trimmed(TextTrim::spacesAndTabs(text));
    if (trimmed.empty())
        return;
    const std::string address = trimmed.find("://") != std::string::npos ? trimmed : "https://" + trimmed;
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid())
        return;
    m_requestedURLString = url.toString(QUrl::FullyEncoded).toStdString();
    if (m_page)
        m_page->load(url);
}

std::optional<std::string> BrowserPaneModel::addressToRestore() const {
    return m_currentURLString ? m_currentURLString : m_requestedURLString;
}

void BrowserPaneModel::syncNavigationState() {
    const QUrl url = m_page->url();
    std::optional<std::string> address;
    if (!url.isEmpty() && url != blankPage)
        address = url.toString(QUrl::FullyEncoded).toStdString();
    if (address != m_currentURLString) {
        m_currentURLString = std::move(address);
        emit currentURLStringChanged();
    }
    if (auto title = titleOf(*m_page); title != m_pageTitle) {
        m_pageTitle = std::move(title);
        emit pageTitleChanged();
        if (onPageTitleChange)
            onPageTitleChange();
    }
}

} // namespace kelvra

#include "moc_BrowserPaneModel.cpp"
