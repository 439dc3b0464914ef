#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Browser/WebPage.h"

namespace kelvra {

// The model behind one browser pane: owns the pane's only web page for its whole life (views
// come and go; the page, its history and its scripts stay) and mirrors the page's address and
// title. Created by the application model when a browser pane opens or is restored, kept under
// the pane id and destroyed when the pane closes. The page comes from the web engine module, loaded
// with the first browser model; without it the model keeps the address but shows no page. Main
// thread only.
class BrowserPaneModel final : public QObject {
    Q_OBJECT

public:
    // Opens `initialURL`, or a blank page when there is none or it is empty.
    explicit BrowserPaneModel(const std::optional<std::string>& initialURL, QObject* parent = nullptr);
    ~BrowserPaneModel() override;

    // The page's address; none for no page and for the blank page.
    const std::optional<std::string>& currentURLString() const { return m_currentURLString; }
    // The page's own title; none while the page names none.
    const std::optional<std::string>& pageTitle() const { return m_pageTitle; }
    // What the pane reopens on: the page's address, else the address still being opened (a page
    // that has not committed yet, or failed to, is not forgotten by a save).
    std::optional<std::string> addressToRestore() const;
    // Called after pageTitle changed.
    std::function<void()> onPageTitleChange;

    // Loads the address: text with "://" as it is, other text as an https address. Blank text
    // does nothing.
    void navigate(const std::string& text);

    // Null when the web engine is unavailable.
    WebPage* page() const { return m_page.get(); }

signals:
    void currentURLStringChanged();
    void pageTitleChanged();

private:
    // Copies the page's address and title, each only when it changed.
    void syncNavigationState();

    std::unique_ptr<WebPage> m_page;
    std::optional<std::string> m_currentURLString;
    std::optional<std::string> m_requestedURLString;
    std::optional<std::string> m_pageTitle;
};

} // namespace kelvra
