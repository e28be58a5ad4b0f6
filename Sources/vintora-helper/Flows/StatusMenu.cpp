#include "vintora-helper/Flows/StatusMenu.h"

#include <algorithm>

namespace {

const QString indent = QStringLiteral("   ");

MenuRow text(const QString& title)
{
    return {.title = title};
}

MenuRow separator()
{
    return {.kind = MenuRow::Kind::separator};
}

MenuRow action(const QString& title, MenuRow::Action action, const QString& path = {})
{
    return {.kind = MenuRow::Kind::action, .title = title, .enabled = true, .action = action, .path = path};
}

QString driveTitle(const DriveInfo& drive)
{
    const auto count = drive.sites.size();
    return (drive.connected ? QStringLiteral("●") : QStringLiteral("○")) + u' ' + drive.name + QStringLiteral(" · ")
           + QString::number(count) + QStringLiteral(" site") + (count == 1 ? QString() : QStringLiteral("s"));
}

QString databaseState(const DriveInfo& drive)
{
    if (*drive.databasesRunning)
        return QStringLiteral("running");
    return drive.databaseCrashed ? QStringLiteral("crashed on start") : QStringLiteral("stopped");
}

void addDrive(QList<MenuRow>& rows, const DriveInfo& drive, const QSet<QString>& busy)
{
    rows.append(text(driveTitle(drive)));
    if (!drive.connected) {
        rows.append(text(indent + QStringLiteral("Not connected")));
        return;
    }
    if (drive.databasesRunning)
        rows.append(text(indent + QStringLiteral("Databases ") + databaseState(drive)));
    if (drive.databasesRunning == false)
        rows.append(action(indent + QStringLiteral("Start databases"), MenuRow::Action::startDatabases));
    auto eject = action(indent + QStringLiteral("Eject ") + drive.name, MenuRow::Action::eject, drive.path);
    if (busy.contains(drive.path)) {
        eject.title = indent + QStringLiteral("Ejecting…");
        eject.enabled = false;
    }
    rows.append(eject);
}

QString routerRow(const MenuFacts& facts)
{
    if (facts.routingRefusal)
        return QStringLiteral("○ CLI database routing off (several accounts on this Mac)");
    if (facts.routingActive)
        return QStringLiteral("● CLI database routing on (stops on quit)");
    return QStringLiteral("○ CLI database routing off");
}

} // namespace

namespace StatusMenu {

QList<MenuRow> rows(const MenuFacts& facts)
{
    QList<MenuRow> rows;
    if (facts.drives.isEmpty())
        rows.append(text(QStringLiteral("No sites offloaded to a drive")));
    for (const DriveInfo& drive : facts.drives) {
        if (&drive != &facts.drives.first())
            rows.append(separator());
        addDrive(rows, drive, facts.busyDrives);
    }
    if (!facts.recentLinks.isEmpty()) {
        rows << separator() << text(QStringLiteral("Recent sites"));
        for (const QUrl& link : facts.recentLinks)
            rows.append({.kind = MenuRow::Kind::recentSite, .link = link, .folder = folderFor(link, facts.sites)});
    }
    rows << separator() << text(routerRow(facts));
    if (facts.status)
        rows << separator() << text(*facts.status);
    rows << separator() << action(QStringLiteral("Open Vintora"), MenuRow::Action::openApp)
         << action(QStringLiteral("Quit Drive Helper"), MenuRow::Action::quit);
    return rows;
}

bool needsAttention(const QList<DriveInfo>& drives)
{
    return std::ranges::any_of(
        drives, [](const DriveInfo& drive) { return !drive.connected || drive.databasesRunning == false; });
}

std::optional<QString> folderFor(const QUrl& link, const QList<Domain>& sites)
{
    const auto host = link.host();
    if (host.isEmpty())
        return std::nullopt;
    const auto site =
        std::ranges::find_if(sites, [&](const Domain& site) { return site.name == host && !site.isFolderMissing(); });
    return site == sites.end() ? std::nullopt : std::optional(site->path);
}

} // namespace StatusMenu
