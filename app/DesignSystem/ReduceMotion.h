#pragma once

#include <QDBusVariant>
#include <QObject>

#include <optional>

namespace kelvra {

// Whether the desktop asks for less motion. Qt has no such setting, so it is read once from the
// desktop's settings portal (org.gnome.desktop.interface enable-animations, false meaning reduce)
// and followed while the portal reports changes; without a portal it is off. Tests pin it with
// setOverride. One per process, main thread only.
class ReduceMotion final : public QObject {
    Q_OBJECT

public:
    static ReduceMotion& instance();

    // The portal's answer, or the override while one is set.
    static bool enabled();
    // Pins the value (tests, a future settings switch); none goes back to the portal's answer.
    static void setOverride(std::optional<bool> value);

    // Reads the desktop's "enable-animations" value as the portal returns it: a boolean, possibly
    // wrapped in one or two variants; false means reduce motion. Anything else: no answer.
    static std::optional<bool> reduceFromPortalValue(const QVariant& value);

signals:
    // enabled() changed.
    void changed();

private Q_SLOTS:
    // The portal's change signal; only the animation key matters.
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    ReduceMotion();
    void askPortal();
    void setPortalValue(bool reduce);

    bool m_portalReduce = false;
    std::optional<bool> m_override;
};

} // namespace kelvra
