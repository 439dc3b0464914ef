#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "DesignSystem/SpringValue.h"
#include "PaneOverlays/DefaultBrowserApp.h"
#include "Terminal/TerminalLinkPolicy.h"
#include "Theme/Theme.h"

class QKeyEvent;

namespace kelvra {

class AppModel;
namespace ModalCardParts {
class CardCheckbox;
class ShownKeyMonitor;
}

// The card that asks where a link clicked in a pane opens: in a new tab of the in-app browser in
// that pane's workspace, or in the application the desktop assigns to it. It also copies the link
// and can make the choice the policy. Every way out empties the model's pending link, directly
// (cancel) or through the model (confirm, copy); the window drops the card then, and gives each
// request a card of its own. While shown it holds the modal key capture and a key monitor.
class OpenLinkDialogView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 440;

    // One of the two destinations.
    class DestinationCard final : public QAbstractButton {
    public:
        DestinationCard(QIcon icon, QString fallbackSymbol, QString title, QString subtitle, QString key, Theme theme,
                        std::function<void()> onHover, QWidget* parent = nullptr);

        void setSelected(bool selected, bool animated);
        bool isSelected() const { return m_selected; }
        // How far the selected look is drawn now: 0 not selected, 1 selected.
        double selectionAmount() const;
        // The card's rounded rectangle in `bounds` at that amount (unselected cards sit a little smaller).
        static QRectF shape(const QRectF& bounds, double selectionAmount);
        QString title() const { return text(); }
        QSize sizeHint() const override;
        // Jumps the selection look to where it is heading.
        void finishAnimations() { m_selection.snapTo(m_selection.target()); }

    protected:
        void paintEvent(QPaintEvent* event) override;
        void enterEvent(QEnterEvent* event) override;
        bool hitButton(const QPoint& pos) const override;

    private:
        QIcon m_icon;
        QString m_fallbackSymbol;
        QString m_subtitle;
        QString m_key;
        Theme m_theme;
        std::function<void()> m_onHover;
        bool m_selected = false;
        SpringValue m_selection;
    };

    // The three runs the link shows as: scheme prefix, host, and everything after the host.
    struct LinkRuns {
        QString prefix;
        QString host;
        QString rest;
        bool operator==(const LinkRuns&) const = default;
    };
    static LinkRuns linkRuns(const QUrl& url);
    // The text cut in the middle with "…" when it holds more than `capacity` characters.
    static QString middleCut(const QString& text, int capacity);
    // A plain-http link to a host off this computer and its local network names.
    static bool isInsecureRemote(const QUrl& url);

    OpenLinkDialogView(AppModel& app, TerminalLinkRequest request, TerminalLinkTarget initialSelection,
                       QWidget* parent = nullptr);
    ~OpenLinkDialogView() override;

    const TerminalLinkRequest& request() const { return m_request; }
    TerminalLinkTarget selection() const { return m_selection; }
    bool remember() const;
    const std::optional<DefaultBrowserApp>& browser() const { return m_browser; }
    bool hasKeyMonitor() const;
    DestinationCard* card(TerminalLinkTarget target) const;
    ModalCardParts::CardCheckbox* rememberBox() const { return m_remember; }
    QAbstractButton* copyButton() const { return m_copy; }
    // The link as shown, for the window's tests.
    QString shownLink() const;
    bool showsWarning() const { return m_warning != nullptr; }

    void confirm(TerminalLinkTarget target);
    void copy();
    void cancel();

private:
    void select(TerminalLinkTarget target, bool animated);
    bool handleKey(QKeyEvent* event);
    QWidget* makeUrlChip(const Theme& theme);
    QWidget* makeFooter(const Theme& theme);

    AppModel& m_app;
    TerminalLinkRequest m_request;
    TerminalLinkTarget m_selection;
    std::optional<DefaultBrowserApp> m_browser;
    ModalCardParts::ShownKeyMonitor* m_keys = nullptr;
    DestinationCard* m_inApp = nullptr;
    DestinationCard* m_system = nullptr;
    ModalCardParts::CardCheckbox* m_remember = nullptr;
    QAbstractButton* m_copy = nullptr;
    QWidget* m_linkText = nullptr;
    QWidget* m_warning = nullptr;
};

} // namespace kelvra
