#include "VintoraCore/Sites/MultisiteDetector.h"

#include "VintoraCore/Databases/SitePaths.h"
#include "VintoraCore/Sites/FolderResolver.h"
#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// A folder whose shared sites cannot be looked at: it is missing, unreadable, or holds nothing at all.
bool isEmptyOrMissing(const QString& folder)
{
    QDir directory(folder);
    if (!directory.exists() || !directory.isReadable())
        return true;
    return directory.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

} // namespace

QString MultisiteGroup::name() const
{
    return recordedName.value_or(MultisiteDetector::projectName(docroot));
}

MultisiteDetector& MultisiteDetector::shared()
{
    static MultisiteDetector detector(vintoraConfigFile(QStringLiteral("multisite-roots.json")));
    return detector;
}

MultisiteDetector::MultisiteDetector(QString rootsFile)
    : m_rootsFile(std::move(rootsFile))
{
}

QString MultisiteDetector::projectName(const QString& docroot)
{
    const QStringList parts = docroot.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return docroot;
    if (parts.size() > 1 && SitePaths::webRootNames().contains(parts.last().toLower()))
        return parts[parts.size() - 2];
    return parts.last();
}

bool MultisiteDetector::isDrupalRootLocked(const QString& folder)
{
    const auto cached = m_drupal.constFind(folder);
    if (cached != m_drupal.cend())
        return *cached;
    const QDir root(folder);
    const bool drupal =
        QFileInfo::exists(root.filePath("core/lib/Drupal.php"))
        || (QFileInfo::exists(root.filePath("sites/default")) && QFileInfo::exists(root.filePath("index.php")));
    m_drupal.insert(folder, drupal);
    return drupal;
}

void MultisiteDetector::resetCache()
{
    std::lock_guard lock(m_mutex);
    m_drupal.clear();
}

QList<MultisiteGroup> MultisiteDetector::groups(const QList<Domain>& sites, const QMap<QString, OffloadRecord>& records)
{
    QStringList folders;
    QHash<QString, QList<const Domain*>> members;
    FolderResolver resolver;
    for (const Domain& site : sites) {
        const QString folder = resolver.resolved(site.path);
        if (!members.contains(folder))
            folders.append(folder);
        members[folder].append(&site);
    }

    std::lock_guard lock(m_mutex);
    loadLocked();
    QList<MultisiteGroup> groups;
    for (const QString& folder : std::as_const(folders)) {
        const QList<const Domain*>& shared = members[folder];
        if (shared.size() < 2)
            continue;

        const bool drupal = isDrupalRootLocked(folder);
        if (drupal && !m_roots->contains(folder)) {
            m_roots->insert(folder);
            saveLocked();
        }
        const bool offloaded =
            std::any_of(shared.begin(), shared.end(), [&](const Domain* site) { return records.contains(site->name); });
        const bool remembered = offloaded && m_roots->contains(folder);

        MultisiteGroup group{folder, {}, drupal || remembered, std::nullopt};
        if (!group.verifiedDrupal && !isEmptyOrMissing(folder)) {
            if (!offloaded && m_roots->remove(folder))
                saveLocked();
            continue;
        }
        for (const Domain* site : shared) {
            group.domainIDs.append(site->id);
            const auto record = records.constFind(site->name);
            if (!group.recordedName && record != records.cend() && record->groupName)
                group.recordedName = record->groupName;
        }
        groups.append(group);
    }
    return groups;
}

void MultisiteDetector::relocate(const QString& from, const QString& to)
{
    const QString oldFolder = Domain::normalizedPath(from);
    const QString newFolder = Domain::normalizedPath(to);
    std::lock_guard lock(m_mutex);
    loadLocked();
    QSet<QString> moved;
    for (const QString& root : std::as_const(*m_roots)) {
        if (root == oldFolder || root.startsWith(oldFolder + u'/'))
            moved.insert(newFolder + root.mid(oldFolder.size()));
        else
            moved.insert(root);
    }
    if (moved != *m_roots) {
        m_roots = moved;
        saveLocked();
    }
}

void MultisiteDetector::loadLocked()
{
    if (m_roots)
        return;
    m_roots.emplace();
    QFile file(m_rootsFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray())
        return;
    QSet<QString> roots;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return;
        roots.insert(value.toString());
    }
    m_roots = roots;
}

void MultisiteDetector::saveLocked() const
{
    QStringList sorted(m_roots->begin(), m_roots->end());
    sorted.sort();
    // Compact, with "/" written as "\/" as the other programs that read this file write it. A slash stands only
    // inside the strings of this array, so the replacement cannot touch the structure.
    QByteArray json = QJsonDocument(QJsonArray::fromStringList(sorted)).toJson(QJsonDocument::Compact);
    json.replace("/", "\\/");
    if (!QFileInfo(QFileInfo(m_rootsFile).path()).isDir())
        return;
    ignoringFailure("the remembered Drupal folders stay in memory", [&] { writeAtomically(m_rootsFile, json); });
}
