#include "DesignSystem/ReduceMotion.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include "Security/SessionBus.h"

namespace kelvra {

namespace {

constexpr const char* portalService = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* portalInterface = "org.freedesktop.portal.Settings";
constexpr const char* animationNamespace = "org.gnome.desktop.interface";
constexpr const char* animationKey = "enable-animations";

// The portal wraps the value in one variant (Read) or two (older portals).
QVariant unwrapped(QVariant value) {
    for (int depth = 0; depth < 3; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            QDBusVariant inner;
            value.value<QDBusArgument>() >> inner;
            value = inner.variant();
        } else
            break;
    }
    return value;
}

} // namespace

ReduceMotion& ReduceMotion::instance() {
    static ReduceMotion* shared = new ReduceMotion;
    return *shared;
}

ReduceMotion::ReduceMotion() { askPortal(); }

bool ReduceMotion::enabled() {
    const ReduceMotion& self = instance();
    return self.m_override.value_or(self.m_portalReduce);
}

void ReduceMotion::setOverride(std::optional<bool> value) {
    ReduceMotion& self = instance();
    const bool before = enabled();
    self.m_override = value;
    if (enabled() != before)
        emit self.changed();
}

std::optional<bool> ReduceMotion::reduceFromPortalValue(const QVariant& value) {
    const QVariant plain = unwrapped(value);
    if (plain.userType() != QMetaType::Bool)
        return std::nullopt;
    return !plain.toBool();
}

void ReduceMotion::setPortalValue(bool reduce) {
    const bool before = enabled();
    m_portalReduce = reduce;
    if (enabled() != before)
        emit changed();
}

// Asked without waiting: until the portal answers (or when none runs) motion stays on.
void ReduceMotion::askPortal() {
    // A desktop without a bus has no portal to ask.
    if (!SessionBus::isConfigured())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, "Read");
    read << QString::fromLatin1(animationNamespace) << QString::fromLatin1(animationKey);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            if (const auto reduce = reduceFromPortalValue(reply.arguments().first()))
                setPortalValue(*reduce);
        }
    });
    bus.connect(portalService, portalPath, portalInterface, "SettingChanged", this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void ReduceMotion::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group != QLatin1String(animationNamespace) || key != QLatin1String(animationKey))
        return;
    if (const auto reduce = reduceFromPortalValue(QVariant::fromValue(value)))
        setPortalValue(*reduce);
}

} // namespace kelvra
