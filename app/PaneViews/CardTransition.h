#pragma once

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace kelvra {

// A grabbed picture of a pane card that fades and scales in or out about its centre, so that a
// card opening or closing animates while the live card (a terminal, a web view) is never scaled.
// An entering transition keeps the real card hidden until it ends. Made by the tree view above
// its cards; deletes itself when done.
class CardTransition final : public QWidget {
    Q_OBJECT

public:
    enum class Direction { entering, leaving };

    // The picture fills `geometry` (in the parent's coordinates). `card`, when given, is hidden
    // while the picture enters and shown again at the end.
    CardTransition(Direction direction, QPixmap picture, const QRect& geometry, QWidget* card, QWidget* parent);

    QWidget* card() const { return m_card; }

    // The scales the picture starts from (entering) and ends at (leaving).
    static constexpr double enteringScale = 0.94;
    static constexpr double leavingScale = 0.97;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void finish();

    Direction m_direction;
    QPixmap m_picture;
    QPointer<QWidget> m_card;
    QVariantAnimation m_animation;
};

} // namespace kelvra
