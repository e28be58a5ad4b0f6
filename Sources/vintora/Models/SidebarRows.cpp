#include "vintora/Models/SidebarRows.h"

#include "VintoraCore/Sites/MultisiteDetector.h"

#include <QStringList>

GroupRowFacts groupRowFacts(const SidebarEntry& group, const QSet<QUuid>& syncedOffloaded,
                            const QMap<QString, OffloadRecord>& records)
{
    GroupRowFacts facts{
        .name = group.group->recordedName.value_or(MultisiteDetector::projectName(group.group->docroot)),
        .total = static_cast<int>(group.members.size()),
        .verifiedDrupal = group.group->verifiedDrupal,
    };
    for (const Domain& member : group.members) {
        const bool synced = syncedOffloaded.contains(member.id);
        facts.offloaded += synced ? 1 : 0;
        if (!facts.anyMissing && !synced && !records.contains(member.name))
            facts.anyMissing = member.isFolderMissing();
    }
    return facts;
}

QString groupCaption(const GroupRowFacts& facts)
{
    const QString separator = QStringLiteral(" · ");
    QString caption = (facts.verifiedDrupal ? QStringLiteral("Drupal multisite") : QStringLiteral("Shared docroot"))
                      + separator + QString::number(facts.total);
    if (facts.offloaded == facts.total)
        caption += separator + QStringLiteral("offloaded");
    else if (facts.offloaded != 0)
        caption += separator + QStringLiteral("%1/%2 offloaded").arg(facts.offloaded).arg(facts.total);
    return caption;
}

ThemeToken groupDot(const GroupRowFacts& facts)
{
    if (facts.anyMissing)
        return ThemeToken::statusError;
    if (facts.offloaded == 0)
        return ThemeToken::statusOK;
    return facts.offloaded == facts.total ? ThemeToken::accent : ThemeToken::statusWarn;
}

UnmanagedRowText unmanagedRowText(const ExistingSite& site, const std::optional<Domain>& clash,
                                  const std::optional<QString>& brewPrefix)
{
    UnmanagedRowText text{.name = site.name.isEmpty() ? QStringLiteral("Site without a name") : site.name};
    if (clash) {
        text.clashes = true;
        text.caption = QStringLiteral("Same name as ") + clash->name;
        text.captionHelp = QStringLiteral("Apache sends a name to the first site it reads with it, so one of the two "
                                          "is never reached. Rename one of them, or remove this one from ")
                           + (site.locations.isEmpty() ? QStringLiteral("its file") : site.locations.first().file)
                           + QStringLiteral(".");
        text.accessibleValue = QStringLiteral("Not managed, same name as ") + clash->name;
        return text;
    }
    QString caption =
        site.keptReason ? QStringLiteral("Kept as it is. ") + *site.keptReason : QStringLiteral("Simple site.");
    if (const auto note = ExistingSites::everyAccountNote(site, brewPrefix))
        caption = *note + QLatin1Char(' ') + caption;
    QStringList locations;
    for (const ExistingSite::Location& location : site.locations)
        locations << location.file + QStringLiteral(", line ") + QString::number(location.line);
    text.caption = caption;
    text.captionHelp = caption + QLatin1Char('\n') + locations.join(QLatin1Char('\n'));
    text.accessibleValue = QStringLiteral("Not managed");
    return text;
}
