#include "Settings/SettingsStore.h"

#include <nlohmann/json.hpp>

#include "core/DataPaths.h"
#include "core/FileError.h"
#include "core/StoreFile.h"

#include <QDebug>
#include <QPointer>

#include <vector>

namespace kelvra {

namespace {

constexpr std::uint64_t maxFileBytes = 1024 * 1024;

QDebug warning() {
    return qWarning().noquote() << "SettingsStore:";
}

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

} // namespace

SettingsStore::SettingsStore(std::unique_ptr<SettingsSecretStore> secrets, QObject* parent)
    : QObject(parent), m_secrets(std::move(secrets)) {}

std::filesystem::path SettingsStore::filePath() {
    return DataPaths::configDirectory() / "settings.json";
}

const SecretState& SettingsStore::known(std::string_view key) const {
    static const SecretState unread;
    const auto it = m_known.find(key);
    return it == m_known.end() ? unread : it->second;
}

QCoro::Task<AppSettings> SettingsStore::load() {
    const auto turn = co_await m_turns.take();
    const QPointer<SettingsStore> self(this);
    const auto result = StoreFile::load<AppSettings>(filePath(), maxFileBytes, [](const std::string& bytes) {
        return AppSettings::fromJson(StoreFile::parse(bytes));
    });
    if (result.status == StoreFile::LoadStatus::setAside)
        warning() << "settings.json could not be used and was set aside as"
                  << (result.setAsidePath ? QString::fromStdString(result.setAsidePath->string())
                                          : QStringLiteral("(rename failed)"));
    AppSettings settings = result.value.value_or(AppSettings{});
    m_known.clear();
    m_clearText.clear();

    co_await m_secrets->adoptOlderEntries({AppSettings::secretKeys.begin(), AppSettings::secretKeys.end()});
    if (!self)
        co_return settings;
    for (std::string_view key : AppSettings::secretKeys) {
        std::string& field = settings.secret(key);
        if (!field.empty())
            m_clearText.emplace(key, field);
        SecretState stored = co_await m_secrets->read(std::string(key));
        if (!self)
            co_return settings;
        if (!stored.isKnown())
            warning() << "the secret" << text(key) << "could not be read:" << text(stored.reason());
        // A secret still in an older file wins; the next save moves it to the store.
        if (field.empty())
            field = stored.value();
        m_known.insert_or_assign(std::string(key), std::move(stored));
    }
    co_return settings;
}

QCoro::Task<bool> SettingsStore::save(AppSettings settings) {
    const auto turn = co_await m_turns.take();
    const QPointer<SettingsStore> self(this);
    bool complete = true;
    for (std::string_view key : AppSettings::secretKeys) {
        const std::string& value = settings.secret(key);
        const SecretState& before = known(key);
        // An unreadable secret shows as empty, which is no wish to remove it; one cleared after
        // it was shown from an older file is.
        if (before.holds(value) || (value.empty() && !before.isKnown() && !m_clearText.contains(key)))
            continue;
        SecretState after = co_await m_secrets->write(std::string(key), value);
        if (!self)
            co_return false;
        if (!after.isKnown()) {
            complete = false;
            warning() << "the secret" << text(key) << "could not be stored:" << text(after.reason());
        }
        m_known.insert_or_assign(std::string(key), std::move(after));
    }

    std::erase_if(m_clearText, [&](const auto& entry) {
        const std::string& value = settings.secret(entry.first);
        return value.empty() || known(entry.first).holds(value);
    });
    Json document = settings.toJson();
    for (const auto& [key, value] : m_clearText)
        document[key] = value;
    try {
        StoreFile::save(filePath(), document);
    } catch (const FileError& error) {
        complete = false;
        warning() << error.what();
    }
    co_return complete;
}

} // namespace kelvra

#include "moc_SettingsStore.cpp"
