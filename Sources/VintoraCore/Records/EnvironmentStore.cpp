#include "VintoraCore/Records/EnvironmentStore.h"

#include "VintoraCore/Records/VintoraFolders.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/JsonFile.h"

namespace {

enum class Reading { missing, damaged, read };

struct FileContent {
    Reading reading = Reading::missing;
    QMap<QString, SiteEnvironment> entries;
};

std::optional<QMap<QString, SiteEnvironment>> decoded(const QJsonValue& content)
{
    if (!content.isObject())
        return std::nullopt;
    QMap<QString, SiteEnvironment> entries;
    const QJsonObject object = content.toObject();
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        const auto environment = SiteEnvironment::fromJson(entry.value().toObject());
        if (!entry.value().isObject() || !environment)
            return std::nullopt;
        entries.insert(entry.key(), *environment);
    }
    return entries;
}

FileContent contentOf(const QString& file)
{
    std::optional<QJsonValue> value;
    try {
        value = readJsonFile(file);
    } catch (const Error&) {
        return {Reading::damaged, {}};
    }
    if (!value)
        return {};
    auto entries = decoded(*value);
    return entries ? FileContent{Reading::read, std::move(*entries)} : FileContent{Reading::damaged, {}};
}

} // namespace

EnvironmentStore& EnvironmentStore::shared()
{
    static EnvironmentStore store(vintoraConfigFile(QStringLiteral("environments.json")));
    return store;
}

EnvironmentStore::EnvironmentStore(QString file)
    : m_file(std::move(file))
{
    FileContent content = contentOf(m_file);
    m_fileDamaged = content.reading == Reading::damaged;
    m_entries = std::move(content.entries);
}

std::optional<SiteEnvironment> EnvironmentStore::environment(const QString& site) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.constFind(site);
    return found == m_entries.cend() ? std::nullopt : std::optional(*found);
}

QMap<QString, SiteEnvironment> EnvironmentStore::all() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

void EnvironmentStore::set(const SiteEnvironment& environment, const QString& site)
{
    std::lock_guard lock(m_mutex);
    reread();
    refuseIfDamaged();
    auto changed = m_entries;
    changed.insert(site, environment);
    persist(changed);
    m_entries = std::move(changed);
}

void EnvironmentStore::remove(const QString& site)
{
    std::lock_guard lock(m_mutex);
    reread();
    refuseIfDamaged();
    auto changed = m_entries;
    changed.remove(site);
    persist(changed);
    m_entries = std::move(changed);
}

void EnvironmentStore::reload()
{
    std::lock_guard lock(m_mutex);
    reread();
}

void EnvironmentStore::ensureReadable()
{
    std::lock_guard lock(m_mutex);
    reread();
    refuseIfDamaged();
}

void EnvironmentStore::refuseIfDamaged() const
{
    if (m_fileDamaged)
        throw Error(QStringLiteral("Nothing was saved: %1 could not be read. Restore it from a copy, or move it aside "
                                   "to start without PHP settings, then save again.")
                        .arg(m_file),
                    Error::Written::nothing);
}

void EnvironmentStore::reread()
{
    FileContent content = contentOf(m_file);
    m_fileDamaged = content.reading == Reading::damaged;
    if (content.reading != Reading::damaged)
        m_entries = std::move(content.entries);
}

void EnvironmentStore::persist(const QMap<QString, SiteEnvironment>& entries)
{
    QJsonObject object;
    for (auto entry = entries.begin(); entry != entries.end(); ++entry)
        object.insert(entry.key(), entry.value().toJson());
    try {
        writeJsonFile(m_file, object);
    } catch (const Error& failure) {
        throw Error(QStringLiteral("Could not save the PHP settings: ") + failure.message(), Error::Written::nothing);
    }
}
