#pragma once

#include <QObject>
#include <QVariantAnimation>

namespace kelvra {

// The breathing of the recording dot: opacity between 0.35 and 1 and scale between 0.8 and 1,
// ease-in-out over 0.8 s each way, forever, starting from the faint end. Owned by the view it
// animates, which reads opacity() and scale() when it paints.
class PulseModifier final : public QObject {
    Q_OBJECT
public:
    static constexpr int halfPeriodMs = 800;

    explicit PulseModifier(QObject* parent = nullptr);

    // Starts from the faint end; stop() leaves it there.
    void start();
    void stop();
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

    double opacity() const { return 0.35 + 0.65 * m_amount; }
    double scale() const { return 0.8 + 0.2 * m_amount; }

signals:
    void changed();

private:
    double m_amount = 0;
    QVariantAnimation m_animation;
};

} // namespace kelvra
