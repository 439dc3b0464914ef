#pragma once

#include <QWebEnginePage>

#include <functional>

#include "Browser/WebPage.h"

namespace kelvra {

// A browser pane's page on Qt WebEngine's default profile. Made by `QtWebEnginePlugin`.
class QtWebPage final : public WebPage {
public:
    explicit QtWebPage(std::function<void()> changed);

    void load(const QUrl& url) override;
    QUrl url() const override;
    QString title() const override;
    bool isLoading() const override;

private:
    std::function<void()> m_changed;
    bool m_loading = false;
    // Last, so it goes first: its connections call into the fields above.
    QWebEnginePage m_page;
};

} // namespace kelvra
