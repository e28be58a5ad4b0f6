#include "vintora/Models/SiteActions.h"

#include "VintoraCore/Mail/MailpitManager.h"
#include "VintoraCore/Records/PinnedSites.h"
#include "VintoraCore/Sites/LiveDatabaseDump.h"
#include "VintoraCore/Sites/SiteOperations.h"
#include "VintoraCore/Support/Background.h"

#include <algorithm>

QSet<QString> mailSurvivors(const QList<Domain>& domains, const QMap<QString, OffloadRecord>& records)
{
    if (domains.isEmpty())
        return {};
    QSet<QString> names;
    for (const Domain& site : domains)
        names.insert(site.name);
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        names.insert(it.key());
    return names;
}

DeletionServices DeletionServices::live()
{
    return {.setPinned = [](const QString& name, bool pinned) { PinnedSites::shared().set(name, pinned); },
            .deleteMail = [](const QString& name) { MailpitManager::shared().deleteMessages(name); },
            .removableDatabase =
                [](const Domain& site, const QList<Domain>& among) {
                    return liveDatabaseDump().removableDatabase(site, among);
                },
            .dumpAndDrop = [](const Domain& site,
                              const QString& database) { liveDatabaseDump().dumpAndDrop(site, database); },
            .dumpFolder = [](const Domain& site) { return liveDatabaseDump().localDirectory(site); }};
}

MailPaneSites mailPaneSites(const QList<Domain>& domains, const QMap<QString, OffloadRecord>& records,
                            const std::function<bool(const QString& site)>& hasEnvironment)
{
    QStringList withPHP;
    for (const Domain& site : domains) {
        if (hasEnvironment(site.name))
            withPHP.append(site.name);
    }
    withPHP.sort(Qt::CaseSensitive);
    return {.siteNames = withPHP, .knownSites = mailSurvivors(domains, records)};
}

SiteOperations::RemoveServices DeletionServices::removal(const QMap<QString, OffloadRecord>& records) const
{
    return {.offloads = [records] { return records; },
            .removableDatabase = [find = removableDatabase](const Domain& site,
                                                            const QList<Domain>& among) -> std::optional<QString> {
                if (!find)
                    return std::nullopt;
                return find(site, among);
            },
            .dumpAndDrop =
                [drop = dumpAndDrop](const Domain& site, const QString& database) {
                    drop(site, database);
                    return QString();
                },
            .setPinned = setPinned,
            .deleteMail =
                [remove = deleteMail](const QString& site) {
                    remove(site);
                    return true;
                }};
}

QCoro::Task<SaveOutcome> deleteSite(QPointer<SiteSaves> saves, Domain site, QMap<QString, OffloadRecord> records,
                                    DeletionServices services, bool dropDatabase)
{
    if (records.contains(site.name))
        co_return SaveOutcome{.failure = std::nullopt};
    if (!saves)
        co_return SaveOutcome::closedBeforeSaving();
    const SiteOperations::Removal removal{.name = site.name, .dropDatabase = dropDatabase};
    const SiteOperations::RemoveServices removing = services.removal(records);
    const SiteOperations::RemoveOutcome removed = co_await saves->perform<SiteOperations::RemoveOutcome>(
        [removal, removing](SiteFiles& files) { return SiteOperations::remove(files, removal, removing); });
    using Kind = SiteOperations::RemoveOutcome::Kind;
    switch (removed.kind) {
    case Kind::dropFailed:
        co_return SaveOutcome{.sites = removed.save.sites,
                              .failure = site.name + QStringLiteral(" was not deleted: dropping “")
                                         + removed.database.value_or(QString()) + QStringLiteral("” failed. ")
                                         + *removed.dropFailure};
    case Kind::recordsUnreadable:
        co_return SaveOutcome{.sites = removed.save.sites,
                              .failure = site.name + QStringLiteral(" was not deleted: ") + *removed.heldBy};
    case Kind::noDatabase:
        co_return SaveOutcome{.sites = removed.save.sites,
                              .failure = site.name
                                         + QStringLiteral(" was not deleted: its database can no longer be "
                                                          "dropped with it.")};
    case Kind::notListed:
    case Kind::offloaded:
        // Gone or offloaded meanwhile: the list read back shows it.
        co_return SaveOutcome{.sites = removed.save.sites};
    case Kind::removed:
    case Kind::saveFailed:
        break;
    }
    co_return removed.save;
}

QCoro::Task<std::optional<SaveOutcome>> editSite(QPointer<SiteSaves> saves, QList<Domain> shown, Domain original,
                                                 Domain edited, SiteOperations::EditServices services)
{
    if (!siteNamed(shown, original.name))
        co_return std::nullopt;
    if (!saves)
        co_return SaveOutcome::closedBeforeSaving();
    co_return co_await saves->save(SiteOperations::edit({.original = original, .edited = edited}, services));
}

QCoro::Task<SiteOperations::PinOutcome> pinSite(QPointer<SiteSaves> saves, QString name, bool pinned,
                                                std::function<void(const QString& site, bool pinned)> storePin)
{
    if (!saves)
        co_return SiteOperations::PinOutcome::closedBeforeSaving();
    co_return co_await saves->perform<SiteOperations::PinOutcome>([name, pinned, storePin](SiteFiles& files) {
        return SiteOperations::setPinned(files, name, pinned, storePin);
    });
}

QCoro::Task<SaveOutcome> addSite(QPointer<SiteSaves> saves, Domain site)
{
    if (!saves)
        co_return SaveOutcome::closedBeforeSaving();
    co_return co_await saves->save(SiteOperations::add({.site = site}, {}));
}

SiteChange resolutionChange(const HealthResolution& resolution)
{
    return {.apply =
                [resolution](QList<Domain> domains) {
                    domains.removeIf([&](const Domain& d) { return resolution.removing.contains(d.name); });
                    for (const auto& [name, folder] : resolution.relocating) {
                        if (Domain* const found = findSite(domains, name))
                            found->path = folder;
                    }
                    return domains;
                },
            .authoritative = !resolution.removing.isEmpty()};
}

DumpReport dumpAllReport(const QString& folder, const QList<DumpOutcome>& outcomes)
{
    QList<DumpOutcome> dumped;
    QList<DumpOutcome> skipped;
    for (const DumpOutcome& outcome : outcomes) {
        if (outcome.file && !outcome.note)
            dumped.append(outcome);
        else if (!outcome.file)
            skipped.append(outcome);
    }
    QString message = QString::number(dumped.size()) + QStringLiteral(" database dump(s) in\n") + folder;
    if (!skipped.isEmpty()) {
        QStringList lines;
        for (const DumpOutcome& outcome : skipped)
            lines.append(QStringLiteral("• ") + outcome.site + QStringLiteral(": ") + outcome.note.value_or(QString()));
        message += QStringLiteral("\n\nSkipped:\n") + lines.join(u'\n');
    }
    const bool failedSome = std::any_of(skipped.cbegin(), skipped.cend(), [](const DumpOutcome& o) {
        return o.note.value_or(QString()) != QLatin1String("no database");
    });
    return {.title =
                failedSome ? QStringLiteral("Some databases were not dumped") : QStringLiteral("All databases dumped"),
            .message = message,
            .revealed = dumped.isEmpty() ? std::nullopt : std::optional<QString>(folder)};
}
