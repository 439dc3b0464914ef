#pragma once

#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace kelvra {

// Grabbed pictures of a pane card standing in for it while the pane area re-flows, so that the
// live card (a terminal, a web view) is never scaled: an opening card fades and scales in about
// its centre, a closing one fades and scales out, and a card that moves cross-fades its old
// picture into its new one on the way from its old rectangle to its new one. Entering and moving
// keep the real card invisible until they end, yet shown, so that it keeps and takes the keyboard.
// Made by the tree view above its cards; deletes itself when done.
class CardTransition final : public QWidget {
    Q_OBJECT

public:
    enum class Direction { entering, leaving, moving };

    // The picture fills `geometry` (in the parent's coordinates). `card`, when given, is invisible
    // while the picture enters and seen again at the end.
    CardTransition(Direction direction, QPixmap picture, const QRect& geometry, QWidget* card,
                   QWidget* parent);
    // A card moving from `from`, where it looked like `before`, to where it is now.
    CardTransition(QPixmap before, const QRect& from, QWidget* card, QWidget* parent);
    ~CardTransition() override;

    QWidget* card() const { return m_card; }

    // The card as it shows, on a transparent ground: only what the card itself draws.
    static QPixmap pictureOf(QWidget* card);

    // The scales the picture starts from (entering) and ends at (leaving).
    static constexpr double enteringScale = 0.94;
    static constexpr double leavingScale = 0.97;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void start();
    void step();
    void finish();
    void veil();
    void unveil();

    Direction m_direction;
    QPixmap m_picture;
    QPointer<QWidget> m_card;
    QPointer<QGraphicsEffect> m_veil;
    QPixmap m_before; // moving: the card as it was
    QRect m_from;
    QRect m_to;
    QVariantAnimation m_animation;
};

} // namespace kelvra
