#pragma once

#include <QImage>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>

#include "Theme/Color.h"

namespace kelvra {

// The brief glow of a pane that has just arrived beside another: a bright rim in the arrival's
// colour with a soft halo and a faint wash, which fades out from 0.22 s to 1.27 s after it is
// shown. Laid over the pane's card by PaneArrivalGlowLayer; it never takes the pointer, so clicks
// reach the pane beneath. The halo is blurred once per size and colour and only faded after that.
class PaneArrivalGlow final : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 12;
    static constexpr std::chrono::milliseconds fadeDelay{220};
    static constexpr std::chrono::milliseconds fadeDuration{1050};
    // How far the halo reaches past the card; the layer makes the glow this much larger.
    static int bleed();

    // Every animated value of the glow.
    struct Look {
        double fillOpacity;
        double borderOpacity;
        double lineWidth;
        double shadowOpacity;
        double shadowRadius;
    };
    // The look this long after the glow was shown.
    static Look lookAt(std::chrono::milliseconds sinceShown);

    explicit PaneArrivalGlow(Color color, QWidget* parent = nullptr);

    const Color& color() const { return m_color; }
    Look look() const;
    // The fade's own timeline (its current time is the time since the glow was shown).
    QVariantAnimation& animation() { return m_animation; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Color m_color;
    QVariantAnimation m_animation;
    // The rim's shape the halo is blurred from, for the size drawn last.
    QImage m_ring;
    QString m_ringKey;
};

} // namespace kelvra
