#include "VintoraCore/PHP/FPMConfig.h"
#include "VintoraCore/PHP/FPMManager.h"
#include "VintoraCore/Records/PoolName.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

const QRegularExpression versionName(QStringLiteral(R"(\A\d+\.\d+\z)"));
const QRegularExpression poolFileName(QStringLiteral(R"(\As-[0-9a-f]{12}\.conf\z)"));
const QRegularExpression poolNamePattern(QStringLiteral(R"(\As-[0-9a-f]{12}\z)"));
const QRegularExpression agentFileName(QStringLiteral(R"(\Aorg\.vintora\.fpm\.\d+\.\d+\.plist\z)"));
const QRegularExpression socketFileName(QStringLiteral(R"(\Afpm-s-[0-9a-f]{12}\.sock\z)"));

QStringList listDir(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Unsorted);
}

QStringList matching(const QStringList& names, const QRegularExpression& pattern)
{
    QStringList found;
    for (const QString& name : names) {
        if (pattern.match(name).hasMatch())
            found.append(name);
    }
    return found;
}

QString socketFile(const QString& pool)
{
    return QStringLiteral("fpm-") + pool + QStringLiteral(".sock");
}

// Site names by their lower-cased form, the first of a list winning when two differ only in case.
QHash<QString, Domain> byLowerCaseName(const QList<Domain>& domains)
{
    QHash<QString, Domain> listed;
    for (const Domain& domain : domains) {
        if (!listed.contains(domain.name.toLower()))
            listed.insert(domain.name.toLower(), domain);
    }
    return listed;
}

// "<version>/<pool>" entries by version; anything of another shape is no pool of ours.
QMap<QString, QStringList> removalsByVersion(const QStringList& poolsToRemove)
{
    QMap<QString, QStringList> removals;
    for (const QString& entry : poolsToRemove) {
        const QStringList parts = entry.split(u'/');
        if (parts.size() == 2 && versionName.match(parts[0]).hasMatch() && poolNamePattern.match(parts[1]).hasMatch())
            removals[parts[0]].append(parts[1]);
    }
    return removals;
}

} // namespace

FPMManager::SyncPlan FPMManager::plan(const QMap<QString, SiteEnvironment>& environments,
                                      const QMap<QString, QStringList>& existingPools)
{
    SyncPlan plan;
    QHash<QString, QSet<QString>> wanted;
    for (auto entry = environments.begin(); entry != environments.end(); ++entry) {
        plan.poolsToWrite[entry->phpVersion].append(entry.key());
        wanted[entry->phpVersion].insert(poolName(entry.key()));
    }
    for (QStringList& names : plan.poolsToWrite)
        names.sort();

    for (auto version = existingPools.begin(); version != existingPools.end(); ++version) {
        for (const QString& pool : *version) {
            if (!wanted.value(version.key()).contains(pool))
                plan.poolsToRemove.append(version.key() + u'/' + pool);
        }
        if (!wanted.contains(version.key()))
            plan.versionsToStop.append(version.key());
    }
    for (auto version = plan.poolsToWrite.begin(); version != plan.poolsToWrite.end(); ++version) {
        if (existingPools.value(version.key()).isEmpty())
            plan.versionsToStart.append(version.key());
    }
    plan.poolsToRemove.sort();
    plan.versionsToStart.sort();
    plan.versionsToStop.sort();
    return plan;
}

QMap<QString, QStringList> FPMManager::scanExistingPools() const
{
    QMap<QString, QStringList> existing;
    for (const QString& version : matching(listDir(m_setting.root), versionName)) {
        QStringList pools = matching(listDir(m_setting.root + u'/' + version + QStringLiteral("/pools")), poolFileName);
        for (QString& pool : pools)
            pool.chop(5);
        pools.sort();
        if (!pools.isEmpty())
            existing.insert(version, pools);
    }
    const QString labelPrefix = FPMConfig::launchAgentLabel(QString());
    for (const QString& agent : matching(listDir(m_setting.agentsDir), agentFileName)) {
        const QString version = agent.mid(labelPrefix.size()).chopped(6);
        if (!existing.contains(version))
            existing.insert(version, {});
    }
    return existing;
}

QStringList FPMManager::scanSockets() const
{
    return matching(listDir(m_setting.runDir), socketFileName);
}

void FPMManager::forgetSitesNotIn(const QList<Domain>& domains, SyncOptions options)
{
    if (domains.isEmpty() && !options.authoritative)
        return;
    m_setting.store->reload();
    const QHash<QString, Domain> listed = byLowerCaseName(domains);
    const auto environments = m_setting.store->all();
    for (auto entry = environments.begin(); entry != environments.end(); ++entry) {
        if (!listed.contains(entry.key().toLower()))
            m_setting.store->remove(entry.key());
    }
}

void FPMManager::sync(const QList<Domain>& domains, SyncOptions options)
{
    if (domains.isEmpty() && !options.authoritative)
        return;
    m_setting.store->reload();
    const QHash<QString, Domain> listed = byLowerCaseName(domains);
    QMap<QString, SiteEnvironment> environments = m_setting.store->all();
    environments.removeIf([&](const auto& entry) { return !listed.contains(entry.key().toLower()); });

    const QMap<QString, QStringList> existing = scanExistingPools();
    const QStringList sockets = scanSockets();
    if (environments.isEmpty() && existing.isEmpty() && sockets.isEmpty())
        return;

    const SyncPlan plan = FPMManager::plan(environments, existing);
    const QMap<QString, QStringList> removals = removalsByVersion(plan.poolsToRemove);
    if (!plan.poolsToWrite.isEmpty()) {
        secureDirectory(m_setting.runDir);
        if (!QDir().mkpath(m_setting.agentsDir))
            throw Error(QStringLiteral("Could not create the folder %1").arg(m_setting.agentsDir),
                        Error::Written::nothing);
    }

    for (const QString& version : plan.versionsToStop) {
        for (const QString& pool : removals.value(version))
            QFile::remove(m_setting.root + u'/' + version + QStringLiteral("/pools/") + pool + QStringLiteral(".conf"));
    }

    QStringList staged = plan.poolsToWrite.keys() + removals.keys();
    staged.removeIf([&](const QString& version) { return plan.versionsToStop.contains(version); });
    staged.sort();
    staged.removeDuplicates();

    QSet<QString> changed;
    QSet<QString> agentChanged;
    QMap<QString, QString> failed;
    for (const QString& version : staged) {
        try {
            const Staged result =
                stage(version, plan.poolsToWrite.value(version), removals.value(version), environments, listed);
            if (result.changed)
                changed.insert(version);
            if (result.agentChanged)
                agentChanged.insert(version);
        } catch (const Error& failure) {
            failed.insert(version, failure.message());
        }
    }
    QStringList succeeded = staged;
    succeeded.removeIf([&](const QString& version) { return failed.contains(version); });

    for (const QString& version : plan.versionsToStop) {
        const QString label = FPMConfig::launchAgentLabel(version);
        m_agents.bootout(label);
        QFile::remove(m_agents.plistPath(label));
    }

    // A master that lost a pool is restarted now, so that it lets go of the pool's socket before the cleanup.
    QSet<QString> restartedEarly;
    for (const QString& version : succeeded) {
        if (removals.contains(version) && !agentChanged.contains(version) && !plan.versionsToStart.contains(version)
            && m_agents.kickstart(FPMConfig::launchAgentLabel(version), {.restart = true}))
            restartedEarly.insert(version);
    }

    QSet<QString> expectedSockets;
    for (auto entry = environments.begin(); entry != environments.end(); ++entry)
        expectedSockets.insert(socketFile(poolName(entry.key())));
    QSet<QString> socketsOfRemovedPools;
    for (auto version = removals.begin(); version != removals.end(); ++version) {
        if (failed.contains(version.key()))
            continue;
        for (const QString& pool : *version)
            socketsOfRemovedPools.insert(socketFile(pool));
    }
    QSet<QString> deletedSockets;
    for (const QString& socket : sockets) {
        if (!expectedSockets.contains(socket) || socketsOfRemovedPools.contains(socket)) {
            QFile::remove(m_setting.runDir + u'/' + socket);
            deletedSockets.insert(socket);
        }
    }

    for (const QString& version : succeeded) {
        const QString label = FPMConfig::launchAgentLabel(version);
        const bool loaded = m_agents.isLoaded(label);
        const bool fresh = agentChanged.contains(version) || !loaded || plan.versionsToStart.contains(version);
        // A master restarted early may have made a socket that the cleanup then took away from it.
        const QStringList names = plan.poolsToWrite.value(version);
        const bool lostSocket =
            restartedEarly.contains(version) && std::any_of(names.begin(), names.end(), [&](const QString& name) {
                return deletedSockets.contains(socketFile(poolName(name)));
            });
        const bool restart = (changed.contains(version) && !restartedEarly.contains(version)) || lostSocket;
        if (!fresh && !restart)
            continue;
        // A master that will not restart would go on serving its old pools, and no later sync would notice.
        if (!fresh && m_agents.kickstart(label, {.restart = true}))
            continue;
        m_agents.bootout(label);
        try {
            m_agents.bootstrap(label);
        } catch (const Error& failure) {
            failed.insert(version, FPMError::launchctl(failure.message()).message());
        }
    }

    if (!failed.isEmpty())
        throw FPMError::failedVersions(failed);
}
