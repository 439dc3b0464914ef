#include "AppModel/AppModel.h"

#include <QDesktopServices>

#include "Terminal/SystemClipboard.h"

namespace kelvra {

namespace {

void openWithSystem(const QUrl& url) {
    // Whether a handler took it is not ours to report: an unhandled link has no visible effect.
    QDesktopServices::openUrl(url);
}

} // namespace

// Only web links open at one click: any other scheme is handed to whatever the system registered
// for it, and text in a terminal comes from programs, so those wait for the user's choice.
void AppModel::openTerminalLink(const QUrl& url, const Uuid& fromPane, Qt::KeyboardModifiers modifiers) {
    if (m_appLock->isBlocking() || isAccountGateBlocking())
        return;
    if (const auto target = decideLinkOpen(url, m_settings.terminalLinkPolicy, modifiers).target) {
        openLink(url, *target, fromPane);
        return;
    }
    setPendingLinkOpen(TerminalLinkRequest{Uuid::random(), url, fromPane});
}

void AppModel::openLink(const QUrl& url, TerminalLinkTarget target, const Uuid& fromPane) {
    if (target == TerminalLinkTarget::systemBrowser) {
        openWithSystem(url);
        return;
    }
    const auto location = locatePane(fromPane);
    if (location && location->first != m_activeTabIndex) {
        leaveAppPage();
        setActiveTabIndex(location->first);
    }
    const auto workspace = location ? m_tabs[std::size_t(location->first)] : activeTab();
    if (!workspace) {
        openWithSystem(url);
        return;
    }
    const PaneLeaf leaf{Uuid::random(), PaneKind::browser, std::nullopt};
    registerBrowser(leaf.id, url.toString(QUrl::FullyEncoded).toStdString());
    auto paneTabs = workspace->paneTabs();
    paneTabs.push_back(WorkspaceTab::PaneTab::forLeaf(leaf));
    const int shown = int(paneTabs.size()) - 1;
    workspace->setPaneTabs(std::move(paneTabs));
    leaveAppPage();
    workspace->setActivePaneTabIndex(shown);
    persistSessionSoon();
}

void AppModel::confirmPendingLinkOpen(TerminalLinkTarget target, bool remember) {
    if (!m_pendingLinkOpen)
        return;
    const TerminalLinkRequest request = *m_pendingLinkOpen;
    setPendingLinkOpen(std::nullopt);
    m_lastLinkOpenTarget = target;
    if (remember) {
        const bool system = target == TerminalLinkTarget::systemBrowser;
        AppSettings settings = m_settings;
        settings.terminalLinkPolicy = system ? TerminalLinkPolicy::systemBrowser : TerminalLinkPolicy::kelvraBrowser;
        setSettings(std::move(settings));
        ToastOptions options;
        options.detail = "Switch back to Ask in Settings \u25B8 Terminal";
        showToast(std::string("Links now open in the ") + (system ? "Default browser" : "Kelvra browser"),
                  std::move(options));
    }
    openLink(request.url, target, request.paneID);
}

void AppModel::copyPendingLink() {
    if (!m_pendingLinkOpen)
        return;
    const QUrl url = m_pendingLinkOpen->url;
    setPendingLinkOpen(std::nullopt);
    writeToSystemClipboard(url.toString(QUrl::FullyEncoded).toStdString());
    showToast("Link copied");
}

} // namespace kelvra
