#include "Account/KelvraAccountController.h"

#include <QPointer>

#include "Account/KelvraAccountError.h"

namespace kelvra {

void KelvraAccountController::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = std::move(phase);
    emit phaseChanged();
}

void KelvraAccountController::adopt() {
    if (!m_provider)
        return;
    if (m_provider->snapshot() != m_snapshot) {
        m_snapshot = m_provider->snapshot();
        emit snapshotChanged();
    }
    if (m_provider->signInOptions() != m_signInOptions) {
        m_signInOptions = m_provider->signInOptions();
        emit signInOptionsChanged();
    }
    const KelvraAccountStatus& status = m_snapshot.status;
    switch (status.kind) {
    case KelvraAccountStatus::Kind::signedOut:
        setPhase(Phase::of(Phase::Kind::signedOut));
        break;
    case KelvraAccountStatus::Kind::signedIn:
        setPhase(Phase::of(Phase::Kind::signedIn));
        break;
    case KelvraAccountStatus::Kind::needsAttention:
        setPhase(Phase::needsAttention(status.message.toStdString()));
        break;
    }
    resyncCloudLink();
}

QCoro::Task<std::optional<QString>> KelvraAccountController::switchOrganization(std::optional<QString> to) {
    // The provider stays alive for the call even if the controller lets it go meanwhile.
    const std::shared_ptr<ClerkIdentityProvider> provider = m_provider;
    if (!provider)
        co_return QStringLiteral("Your Kelvra session has ended. Sign in again.");
    const QPointer<KelvraAccountController> self(this);
    try {
        co_await provider->setActiveOrganization(std::move(to));
    } catch (const KelvraAccountError& error) {
        co_return error.userMessage();
    } catch (...) {
        co_return QStringLiteral("Couldn't switch organization. Try again.");
    }
    if (self && self->m_provider == provider)
        self->adopt();
    co_return std::nullopt;
}

QCoro::Task<> KelvraAccountController::signOut() {
    const std::shared_ptr<ClerkIdentityProvider> provider = m_provider;
    if (!provider)
        co_return;
    const QPointer<KelvraAccountController> self(this);
    co_await provider->signOut();
    if (self && self->m_provider == provider)
        self->adopt();
}

} // namespace kelvra

#include "moc_KelvraAccountController.cpp"
