#include "vintora-helper/Flows/HelperAlerts.h"

#include "VintoraCore/Offload/DriveServers.h"

QString nameOf(QuitChoice choice)
{
    switch (choice) {
    case QuitChoice::stopDatabases:
        return QStringLiteral("stopDatabases");
    case QuitChoice::keepRunning:
        return QStringLiteral("keepRunning");
    case QuitChoice::dontQuit:
        return QStringLiteral("dontQuit");
    }
    return QStringLiteral("dontQuit");
}

namespace HelperAlerts {

HelperAlert notice(const QString& title, const QString& message)
{
    return {.name = title, .title = title, .message = message};
}

HelperAlert quitQuestion(const QStringList& sites)
{
    const auto count = sites.size();
    return {
        .name = QStringLiteral("quit"),
        .title = QStringLiteral("Stop drive databases before quitting?"),
        .message = QStringLiteral("Databases for ") + QString::number(count) + QStringLiteral(" offloaded site")
                   + (count == 1 ? QString() : QStringLiteral("s"))
                   + QStringLiteral(" are running. Stopping them takes those sites offline until the databases start "
                                    "again. If you keep them running, ejecting the drive from Finder will not check "
                                    "for database work or stop them first."),
        .buttons = {QStringLiteral("Stop Databases and Quit"), QStringLiteral("Keep Running and Quit"),
                    QStringLiteral("Don't Quit")},
        .escapeIndex = 2,
    };
}

QuitChoice quitChoice(int answer)
{
    switch (answer) {
    case 0:
        return QuitChoice::stopDatabases;
    case 1:
        return QuitChoice::keepRunning;
    default:
        return QuitChoice::dontQuit;
    }
}

HelperAlert interruptQuestion(const QStringList& work, const QString& stopTitle, const QString& retry)
{
    return {
        .name = QStringLiteral("interrupt"),
        .title = QStringLiteral("Database work in progress"),
        .message = work.join(u'\n')
                   + QStringLiteral("\n\nStopping the database now rolls back the open transaction. The database "
                                    "stays consistent, but a migration or import that spans several steps is left "
                                    "half done. Wait for it to finish, then ")
                   + retry + u'.',
        .buttons = {QStringLiteral("Don't Stop"), stopTitle},
        .escapeIndex = 0,
        .warning = true,
    };
}

HelperAlert closeQuestion(const EjectResult& result)
{
    return {
        .name = QStringLiteral("close"),
        .title = QStringLiteral("Close sessions using the drive?"),
        .message =
            result.closableSessions.join(QStringLiteral(", "))
            + QStringLiteral(" will be asked to quit so the drive can be ejected. Unsaved work in them is lost."),
        .buttons = {QStringLiteral("Close and Eject"), QStringLiteral("Cancel")},
        .escapeIndex = 1,
    };
}

HelperAlert forcedNotice(const QStringList& sites)
{
    return {
        .name = QStringLiteral("quit forced"),
        .title = QStringLiteral("A database was force-stopped"),
        .message = QStringLiteral("The database server for ") + sites.join(QStringLiteral(", "))
                   + QStringLiteral(" did not shut down cleanly. Committed data is kept, and crash recovery runs the "
                                    "next time it starts."),
        .activate = false,
    };
}

HelperAlert crashNotice(const QStringList& sites, const QString& report)
{
    return notice(QStringLiteral("Drive database crashed on start"),
                  QStringLiteral("The database server for ") + sites.join(QStringLiteral(", "))
                      + QStringLiteral(" crashed when it started, so it is not started again automatically. Each "
                                       "start would repeat crash recovery on the same data. Back up and repair the "
                                       "database folder, then use Start databases.\n\n")
                      + report);
}

HelperAlert disconnectNotice(const QString& name, const QStringList& sites)
{
    return notice(name + QStringLiteral(" was disconnected without ejecting"), DriveServers::disconnectWarning(sites));
}

} // namespace HelperAlerts
