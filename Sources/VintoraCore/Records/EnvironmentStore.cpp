#include "VintoraCore/Records/EnvironmentStore.h"

#include "VintoraCore/Records/VintoraFolders.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/JsonFile.h"

namespace {

enum class Reading { missing, unreadable, read };

struct FileContent {
    Reading reading;
    QJsonValue value;
};

FileContent contentOf(const QString& file)
{
    try {
        const auto value = readJsonFile(file);
        return {value ? Reading::read : Reading::missing, value.value_or(QJsonValue())};
    } catch (const Error&) {
        return {Reading::unreadable, {}};
    }
}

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

} // namespace

EnvironmentStore& EnvironmentStore::shared()
{
    static EnvironmentStore store(vintoraConfigFile(QStringLiteral("environments.json")));
    return store;
}

EnvironmentStore::EnvironmentStore(QString file)
    : m_file(std::move(file))
{
    m_entries = decoded(contentOf(m_file).value).value_or(QMap<QString, SiteEnvironment>());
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
    m_entries.insert(site, environment);
    persist();
}

void EnvironmentStore::remove(const QString& site)
{
    std::lock_guard lock(m_mutex);
    m_entries.remove(site);
    persist();
}

void EnvironmentStore::reload()
{
    std::lock_guard lock(m_mutex);
    const FileContent content = contentOf(m_file);
    if (content.reading == Reading::missing) {
        m_entries.clear();
        return;
    }
    if (auto entries = decoded(content.value))
        m_entries = std::move(*entries);
}

void EnvironmentStore::persist()
{
    QJsonObject object;
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry)
        object.insert(entry.key(), entry.value().toJson());
    ignoringFailure("the PHP settings are kept in memory only", [&] { writeJsonFile(m_file, object); });
}
