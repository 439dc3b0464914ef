#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

#include "core/Uuid.h"

namespace kelvra {

class AppModel;

// Shows one kind of the model's modal cards over a window: the open-link dialog while
// AppModel::pendingLinkOpen holds a request, or the close confirmation while pendingPaneClose
// does. The card stands centred over a black backdrop across the whole window (0.45 in a dark
// theme, 0.2 in a light one) that fades in and out; a click on the backdrop cancels the request.
// Each request gets a card of its own, entering faded and grown from 0.94 and leaving faded and
// shrunk to 0.97 as a picture, so the leaving card's keys are gone at once. Made by the main
// window as a child of the widget to cover; without a request it is hidden and takes no clicks.
class ModalCardLayer final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { openLink, closeConfirmation };

    ModalCardLayer(AppModel& app, Kind kind, QWidget* window);

    // The card of the request shown now; null when there is none.
    QWidget* card() const { return m_card; }
    // The backdrop's opacity as drawn now.
    double backdropOpacity() const;
    QVariantAnimation& backdropFade() { return m_fade; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    std::optional<Uuid> requestID() const;
    QWidget* makeCard();
    void dropCard();
    void placeCard();
    void cancel();

    AppModel& m_app;
    Kind m_kind;
    QPointer<QWidget> m_card;
    std::optional<Uuid> m_shownRequest;
    QVariantAnimation m_fade;
};

} // namespace kelvra
