#include "VintoraCore/Sites/LiveDatabaseDump.h"

#include "VintoraCore/Databases/SitePaths.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Records/VintoraFolders.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Sites/MultisiteDetector.h"
#include "VintoraCore/Support/JsonFile.h"

#include <QFileInfo>

namespace {

// The sites of the saved list served from the same folder, when the site is among them.
QList<Domain> membersToMove(const Domain& site)
{
    const auto folder = [](const Domain& domain) { return QDir::cleanPath(SitePaths::resolved(domain.path)); };
    const QString target = folder(site);
    QList<Domain> members;
    for (const Domain& saved : ConfigFileManager::shared().parseDomains())
        if (folder(saved) == target)
            members.append(saved);
    if (std::ranges::none_of(members, [&](const Domain& member) { return member.name == site.name; }))
        return {site};
    return members;
}

bool covers(const QString& held, const QString& path)
{
    const QString folder = Domain::normalizedPath(held);
    const QString candidate = Domain::normalizedPath(path);
    return !folder.isEmpty() && (candidate == folder || candidate.startsWith(folder + u'/'));
}

} // namespace

void requireNotHeldByRename(const QString& path, const QString& journal)
{
    if (!QFileInfo::exists(journal))
        return;
    bool held = true;
    try {
        const QJsonObject pending = readJsonObject(journal);
        const QString from = pending.value(QStringLiteral("from")).toString();
        const QString to = pending.value(QStringLiteral("to")).toString();
        if (!from.isEmpty() && !to.isEmpty())
            held = covers(from, path) || covers(to, path);
    } catch (const Error&) {
        held = true; // a journal that cannot be read holds every path
    }
    if (held)
        throw Error(QStringLiteral("A folder rename is unfinished. Finish it or roll it back first: vnta rename-folder "
                                   "--finish | --rollback"),
                    Error::Written::nothing);
}

DatabaseDump& liveDatabaseDump()
{
    static DatabaseDump dumps(DatabaseDump::Setting{
        .localRoot = DatabaseDump::defaultLocalRoot(),
        .runner = &ShellRunner::shared(),
        .client = &MySQLClient::shared(),
        .drives = &ExternalDatabase::shared(),
        .sniffer = &DatabaseSniffer::shared(),
        .surroundings = {
            .records =
                [] {
                    OffloadRecordStore::shared().refresh();
                    return OffloadRecordStore::shared().records();
                },
            .membersToMove = membersToMove,
            .projectName = [](const QString& root) { return MultisiteDetector::projectName(root); },
            .requireNotHeld =
                [](const QString& path) {
                    requireNotHeldByRename(path, vintoraConfigFile(QStringLiteral("folder-rename.json")));
                },
        },
    });
    return dumps;
}
