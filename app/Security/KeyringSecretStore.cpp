#include "Security/KeyringSecretStore.h"

#include "Security/SessionBus.h"
#include "core/DataPaths.h"
#include "core/FileError.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <qt6keychain/keychain.h>

namespace kelvra {

namespace {

const QString kService = QStringLiteral("KelvraIDE");
const QString kSecretServiceName = QStringLiteral("org.freedesktop.secrets");
// Older versions gave the unnamed profile the entries of the profile named "default".
const QString kOlderUnnamedPrefix = QStringLiteral("default/");
constexpr const char* kAdoptedMarker = "keyring-entries-adopted";

using Attributes = QMap<QString, QString>;

QString qString(const std::string& text) {
    return QString::fromStdString(text);
}

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// A QtKeychain job for one entry, deleted from the event loop once it has finished.
template <class Job> std::unique_ptr<Job, DeleteLater> makeJob(const QString& key) {
    std::unique_ptr<Job, DeleteLater> job(new Job(kService));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Starts the job and resumes from the event loop once it has finished. QtKeychain starts jobs
// from a queued call, so the finished signal cannot come before the coroutine waits for it.
QCoro::Task<> finished(QKeychain::Job& job) {
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

SecretState failure(const char* what, const QKeychain::Job& job) {
    return SecretState::unavailable(std::string("The keyring could not ") + what + ": " +
                                    job.errorString().toStdString());
}

// QtKeychain reports an entry it found locked and could not unlock (prompt dismissed, no prompt
// possible) as not found. The Secret Service lists locked entries apart, so ask it before
// calling an entry absent.
QCoro::Task<SecretState> confirmAbsent(QString key) {
    static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    Q_UNUSED(registered);
    QDBusMessage search = QDBusMessage::createMethodCall(
        kSecretServiceName, QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(
        Attributes{{QStringLiteral("user"), key}, {QStringLiteral("server"), kService}});
    const QDBusMessage reply = co_await QDBusConnection::sessionBus().asyncCall(search);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        co_return SecretState::unavailable("The keyring could not be searched: " +
                                           reply.errorMessage().toStdString());
    if (!qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1)).isEmpty())
        co_return SecretState::unavailable("The keyring is locked.");
    if (!qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0)).isEmpty())
        co_return SecretState::unavailable("The keyring did not hand out the entry it holds.");
    co_return SecretState::absent();
}

QCoro::Task<SecretState> readEntry(QString key) {
    const auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await finished(*job);
    switch (job->error()) {
    case QKeychain::NoError:
        co_return SecretState::found(job->textData().toStdString());
    case QKeychain::EntryNotFound:
        co_return co_await confirmAbsent(key);
    default:
        co_return failure("be read", *job);
    }
}

QCoro::Task<SecretState> writeEntry(QString key, std::string value) {
    if (value.empty()) {
        const auto job = makeJob<QKeychain::DeletePasswordJob>(key);
        co_await finished(*job);
        if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
            co_return SecretState::absent();
        co_return failure("remove the secret", *job);
    }
    const auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(qString(value));
    co_await finished(*job);
    if (job->error() != QKeychain::NoError)
        co_return failure("store the secret", *job);
    co_return SecretState::found(std::move(value));
}

} // namespace

KeyringSecretStore::KeyringSecretStore() {
    const auto profile = DataPaths::activeProfile();
    m_unnamed = !profile;
    m_prefix = qString(profile.value_or(std::string())) + QLatin1Char('/');
}

bool KeyringSecretStore::isAvailable() {
    if (!SessionBus::isConfigured())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kSecretServiceName))
        return true;
    const QStringList activatable = bus.interface()->activatableServiceNames();
    return activatable.contains(kSecretServiceName);
}

QString KeyringSecretStore::entryKey(const std::string& name) const {
    return m_prefix + qString(name);
}

QCoro::Task<SecretState> KeyringSecretStore::read(std::string name) {
    return readEntry(entryKey(name));
}

QCoro::Task<SecretState> KeyringSecretStore::write(std::string name, std::string value) {
    return writeEntry(entryKey(name), std::move(value));
}

QCoro::Task<> KeyringSecretStore::adoptOlderEntries(std::vector<std::string> names) {
    if (!m_unnamed)
        co_return;
    const std::filesystem::path marker = DataPaths::configDirectory() / kAdoptedMarker;
    std::error_code error;
    if (std::filesystem::exists(marker, error))
        co_return;
    const bool olderStaysInUse =
        std::filesystem::is_directory(DataPaths::directoryOfProfile(std::string("default")), error);
    const QString prefix = m_prefix; // the loop runs on after suspensions: nothing of the store
    bool complete = true;
    for (const std::string& name : names) {
        const QString older = kOlderUnnamedPrefix + qString(name);
        const QString current = prefix + qString(name);
        const SecretState old = co_await readEntry(older);
        if (old.kind() == SecretState::Kind::absent)
            continue;
        if (!old.isKnown()) {
            complete = false;
            continue;
        }
        SecretState now = co_await readEntry(current);
        if (now.kind() == SecretState::Kind::absent)
            now = co_await writeEntry(current, old.value());
        if (!now.isKnown()) {
            complete = false;
            continue;
        }
        if (!olderStaysInUse) {
            const SecretState removed = co_await writeEntry(older, std::string());
            complete = complete && removed.isKnown();
        }
    }
    if (!complete)
        co_return; // the next load tries again
    try {
        DataPaths::writeAtomically({}, marker);
    } catch (const FileError&) {
        // Adopting again finds nothing left to move, or keeps what is already adopted.
    }
}

std::string KeyringSecretStore::locationDescription() const {
    return "Stored in the system keyring.";
}

} // namespace kelvra
