#include "Browser/WebEngine/QtWebPage.h"

namespace kelvra {

QtWebPage::QtWebPage(std::function<void()> changed) : m_changed(std::move(changed)) {
    QObject::connect(&m_page, &QWebEnginePage::urlChanged, [this] { m_changed(); });
    QObject::connect(&m_page, &QWebEnginePage::titleChanged, [this] { m_changed(); });
    QObject::connect(&m_page, &QWebEnginePage::loadFinished, [this] {
        m_loading = false;
        m_changed();
    });
}

void QtWebPage::load(const QUrl& url) {
    m_loading = true;
    m_page.load(url);
}

QUrl QtWebPage::url() const { return m_page.url(); }

QString QtWebPage::title() const { return m_page.title(); }

bool QtWebPage::isLoading() const { return m_loading; }

} // namespace kelvra
