#include "vintora/Models/SiteSizeStore.h"

#include "VintoraCore/Databases/DatabaseSniffer.h"
#include "VintoraCore/Offload/OffloadManager.h"
#include "VintoraCore/PHP/SpacedPath.h"
#include "VintoraCore/Records/VintoraFolders.h"
#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/ByteCount.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/JsonFile.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace {

QString resolved(const QString& path)
{
    return FolderResolver::normalizedRoot(path);
}

// A file system entry of any kind, a dangling link included: a drive folder is there or it is not.
bool exists(const QString& path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

QString filesMark(const QString& folder)
{
    return QStringLiteral("f:") + folder;
}

QString databaseMark(const QString& site)
{
    return QStringLiteral("d:") + site;
}

template <typename Value>
QJsonObject jsonOf(const QMap<QString, Value>& map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

const SiteSizeStore::SizeMark archivedMark{QStringLiteral("archivebox"),
                                           QStringLiteral("Archived: size before archiving shown")};
const SiteSizeStore::SizeMark driveAwayMark{QStringLiteral("externaldrive.badge.xmark"),
                                            QStringLiteral("Drive not connected: last known size shown")};

} // namespace

SiteSizeStore::Services SiteSizeStore::Services::live()
{
    return {.records = [] { return OffloadManager::shared().records(); },
            .folderBytes = [](const QString& folder,
                              const QSet<QString>& excluding) { return directoryBytes(folder, excluding); },
            .databaseInfo = [](const Domain& site) { return DatabaseSniffer::shared().databaseInfo(site); },
            .driveDatabaseBytes =
                [](const OffloadRecord& record) { return DatabaseSniffer::externalDatabaseBytes(record); },
            .cacheFile = vintoraConfigFile(QStringLiteral("site-sizes.json"))};
}

SiteSizeStore::SiteSizeStore(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    load();
}

std::optional<OffloadRecord> SiteSizeStore::record(const Domain& domain) const
{
    const auto records = m_services.records();
    const auto found = records.constFind(domain.name);
    return found == records.cend() ? std::nullopt : std::optional(*found);
}

std::optional<qint64> SiteSizeStore::storedFiles(const Domain& domain) const
{
    if (const auto found = m_fileBytes.constFind(folderOf(domain.path)); found != m_fileBytes.cend())
        return *found;
    if (const auto offloaded = record(domain)) {
        if (const auto found = m_fileBytes.constFind(folderOf(offloaded->originalPath)); found != m_fileBytes.cend())
            return *found;
    }
    return std::nullopt;
}

bool SiteSizeStore::filesMeasurable(const Domain& domain) const
{
    const auto offloaded = record(domain);
    if (!offloaded)
        return true;
    return offloaded->mode == OffloadMode::external && exists(domain.path);
}

bool SiteSizeStore::databaseMeasurable(const Domain& domain) const
{
    const auto offloaded = record(domain);
    if (!offloaded)
        return true;
    if (offloaded->mode == OffloadMode::archive || !offloaded->database)
        return false;
    return exists(offloaded->serverDataDir());
}

bool SiteSizeStore::needsFiles(const Domain& domain) const
{
    if (!filesMeasurable(domain) || m_measured.contains(filesMark(folderOf(domain.path))))
        return false;
    return !m_initialPassDone || !storedFiles(domain);
}

bool SiteSizeStore::needsDatabase(const Domain& domain) const
{
    if (!databaseMeasurable(domain) || m_measured.contains(databaseMark(domain.name)))
        return false;
    return !m_initialPassDone || !m_dbBytes.contains(domain.name);
}

QSet<QString> SiteSizeStore::nestedProjectDirs(const QString& root, const QList<Domain>& domains)
{
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    QSet<QString> nested;
    for (const Domain& site : domains) {
        const QString folder = resolved(site.path);
        if (!folder.startsWith(prefix))
            continue;
        const QStringList rest = folder.mid(prefix.size()).split(u'/', Qt::SkipEmptyParts);
        if (!rest.isEmpty())
            nested.insert(prefix + rest.first());
    }
    return nested;
}

QCoro::Task<> SiteSizeStore::measureFiles(Domain domain, QList<Domain> domains, std::optional<int> generation)
{
    QPointer<SiteSizeStore> self(this);
    const QString root = folderOf(domain.path);
    const auto walk = m_services.folderBytes;
    // Finding the nested projects resolves every site's folder: off the interface thread, which would otherwise do
    // it once per site measured.
    const auto bytes =
        co_await background([walk, root, domains] { return walk(root, nestedProjectDirs(root, domains)); });
    if (!self || !bytes || !current(generation))
        co_return;
    m_fileBytes.insert(root, *bytes);
    m_measured.insert(filesMark(root));
    emit changed();
}

QCoro::Task<> SiteSizeStore::measureDatabase(Domain domain, std::optional<int> generation)
{
    QPointer<SiteSizeStore> self(this);
    const auto offloaded = record(domain);
    if (!offloaded) {
        const auto lookUp = m_services.databaseInfo;
        const auto info = co_await background([lookUp, domain] { return lookUp(domain); });
        if (!self || !current(generation))
            co_return;
        if (info) {
            m_dbBytes.insert(domain.name, info->second);
            m_dbKeys.insert(domain.name, QStringLiteral("l:") + info->first);
        } else {
            m_dbBytes.insert(domain.name, 0);
            m_dbKeys.remove(domain.name);
        }
    } else {
        if (!offloaded->dbInstance || !offloaded->database)
            co_return;
        const auto measureDrive = m_services.driveDatabaseBytes;
        const OffloadRecord onDrive = *offloaded;
        const auto bytes = co_await background([measureDrive, onDrive] { return measureDrive(onDrive); });
        if (!self || !bytes || !current(generation))
            co_return;
        m_dbBytes.insert(domain.name, *bytes);
        m_dbKeys.insert(domain.name, QStringLiteral("x:") + *onDrive.dbInstance + u':' + *onDrive.database);
    }
    m_measured.insert(databaseMark(domain.name));
    emit changed();
}

QString SiteSizeStore::folderOf(const QString& path) const
{
    return m_folders.resolved(path);
}

void SiteSizeStore::refresh(const QList<Domain>& domains)
{
    const int generation = ++m_generation;
    m_folders.clear();
    if (!m_lastOffloaded)
        return;
    QSet<QString> folders;
    int databases = 0;
    for (const Domain& site : domains) {
        if (needsFiles(site))
            folders.insert(folderOf(site.path));
        if (needsDatabase(site))
            ++databases;
    }
    const int total = int(folders.size()) + databases;
    if (total == 0) {
        setProgress(std::nullopt);
        m_initialPassDone = true;
        return;
    }
    pass(domains, total, generation);
}

QCoro::Task<> SiteSizeStore::pass(QList<Domain> domains, int total, int generation)
{
    QPointer<SiteSizeStore> self(this);
    int done = 0;
    for (const Domain& site : domains) {
        if (!self || !current(generation))
            co_return;
        if (needsFiles(site)) {
            setProgress(Progress{done, total, displayPath(folderOf(site.path))});
            co_await measureFiles(site, domains, generation);
            ++done;
            if (!self || !current(generation))
                co_return;
        }
        if (needsDatabase(site)) {
            setProgress(Progress{done, total, QStringLiteral("database · ") + site.name});
            co_await measureDatabase(site, generation);
            ++done;
        }
    }
    if (!self || !current(generation))
        co_return;
    setProgress(std::nullopt);
    m_initialPassDone = true;
    save();
}

void SiteSizeStore::recalculateAll(const QList<Domain>& domains)
{
    m_measured.clear();
    m_initialPassDone = false;
    refresh(domains);
}

void SiteSizeStore::offloadStateChanged(const QSet<QString>& offloaded, const QList<Domain>& domains)
{
    m_folders.clear();
    if (m_lastOffloaded) {
        const QSet<QString> changedNames = (*m_lastOffloaded - offloaded) + (offloaded - *m_lastOffloaded);
        QList<Domain> moved;
        for (const Domain& site : domains)
            if (changedNames.contains(site.name))
                moved.append(site);
        invalidate(moved);
    }
    m_lastOffloaded = offloaded;
    refresh(domains);
}

void SiteSizeStore::invalidate(const QList<Domain>& domains)
{
    for (const Domain& site : domains) {
        m_measured.remove(filesMark(folderOf(site.path)));
        m_measured.remove(databaseMark(site.name));
    }
}

QCoro::Task<> SiteSizeStore::measure(Domain domain, QList<Domain> domains)
{
    QPointer<SiteSizeStore> self(this);
    m_folders.clear();
    if (filesMeasurable(domain) && !m_measured.contains(filesMark(folderOf(domain.path))))
        co_await measureFiles(domain, domains, std::nullopt);
    if (!self)
        co_return;
    if (databaseMeasurable(domain) && !m_measured.contains(databaseMark(domain.name)))
        co_await measureDatabase(domain, std::nullopt);
    if (self)
        save();
}

void SiteSizeStore::relocate(const QString& from, const QString& to)
{
    if (exists(from) || !exists(to))
        return;
    QMap<QString, qint64> moved;
    for (auto it = m_fileBytes.cbegin(); it != m_fileBytes.cend(); ++it)
        moved.insert(SpacedPath::rebase(it.key(), from, to).value_or(it.key()), it.value());
    m_fileBytes = moved;
    m_folders.clear();
    emit changed();
    save();
}

SiteSizeStore::Snapshot SiteSizeStore::snapshot(const Domain& domain) const
{
    const auto offloaded = record(domain);
    const bool cached = offloaded && (offloaded->mode == OffloadMode::archive || !exists(domain.path));
    const auto database = m_dbBytes.constFind(domain.name);
    return {.files = storedFiles(domain),
            .database = database == m_dbBytes.cend() ? std::nullopt : std::optional(*database),
            .cached = cached,
            .hasDatabase = m_dbKeys.contains(domain.name) || m_dbBytes.value(domain.name) > 0};
}

std::optional<qint64> SiteSizeStore::size(const Domain& domain) const
{
    const qint64 total = storedFiles(domain).value_or(0) + m_dbBytes.value(domain.name);
    return total < 1 ? std::nullopt : std::optional(total);
}

std::optional<qint64> SiteSizeStore::size(const MultisiteGroup& group, const QList<Domain>& members) const
{
    QSet<QString> counted;
    qint64 databases = 0;
    for (const Domain& member : members) {
        const QString key = m_dbKeys.value(member.name, QStringLiteral("n:") + member.name);
        if (counted.contains(key))
            continue;
        counted.insert(key);
        databases += m_dbBytes.value(member.name);
    }
    const auto first = members.isEmpty() ? std::nullopt : storedFiles(members.first());
    const qint64 total = first.value_or(m_fileBytes.value(group.docroot)) + databases;
    return total < 1 ? std::nullopt : std::optional(total);
}

std::optional<SiteSizeStore::SizeMark> SiteSizeStore::sizeMark(const Domain& domain) const
{
    if (!snapshot(domain).cached)
        return std::nullopt;
    return record(domain)->mode == OffloadMode::external ? driveAwayMark : archivedMark;
}

std::optional<SiteSizeStore::SizeMark> SiteSizeStore::sizeMark(const QList<Domain>& members) const
{
    std::optional<SizeMark> first;
    for (const Domain& member : members) {
        const auto mark = sizeMark(member);
        if (!mark)
            continue;
        if (mark->symbol.startsWith(u"externaldrive"))
            return mark;
        if (!first)
            first = mark;
    }
    return first;
}

QString SiteSizeStore::displayPath(const QString& path) const
{
    return Domain{.path = path}.shortPath(m_services.home);
}

void SiteSizeStore::setProgress(std::optional<Progress> progress)
{
    if (progress == m_progress)
        return;
    m_progress = std::move(progress);
    emit changed();
}

void SiteSizeStore::load()
{
    std::optional<QJsonValue> file;
    try {
        file = readJsonFile(m_services.cacheFile);
    } catch (const Error&) {
        // A damaged cache holds only sizes, which the first pass measures again.
        return;
    }
    const QJsonObject cache = file ? file->toObject() : QJsonObject();
    if (!cache.value(u"fileBytes").isObject() || !cache.value(u"dbBytes").isObject())
        return;
    const auto bytesOf = [](const QJsonObject& object) {
        QMap<QString, qint64> map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), it.value().toInteger());
        return map;
    };
    m_fileBytes = bytesOf(cache.value(u"fileBytes").toObject());
    m_dbBytes = bytesOf(cache.value(u"dbBytes").toObject());
    const QJsonObject keys = cache.value(u"dbKeys").toObject();
    for (auto it = keys.begin(); it != keys.end(); ++it)
        m_dbKeys.insert(it.key(), it.value().toString());
}

void SiteSizeStore::save() const
{
    const QJsonObject cache{{QStringLiteral("fileBytes"), jsonOf(m_fileBytes)},
                            {QStringLiteral("dbBytes"), jsonOf(m_dbBytes)},
                            {QStringLiteral("dbKeys"), jsonOf(m_dbKeys)}};
    // The cache is only a head start for the next launch: a write that fails leaves the sizes in memory as they are.
    ignoringFailure("the sizes are measured again at the next launch", [&] {
        if (QFileInfo(m_services.cacheFile).dir().exists())
            writeAtomically(m_services.cacheFile, QJsonDocument(cache).toJson(QJsonDocument::Compact));
    });
}
