#include "vintora/Models/SiteDeletion.h"

#include "VintoraCore/Support/Background.h"

namespace {

struct DatabaseCheck {
    std::optional<QString> database;
    QString dumpFolder;
};

QString quoted(const QString& text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

QString titleFor(const Domain& site)
{
    return QStringLiteral("Delete ") + site.name + QStringLiteral("?");
}

Alert offloadedNotice(const Domain& site)
{
    return {.title = titleFor(site),
            .message = site.name
                       + QStringLiteral(" is offloaded to an external drive. Restore it first, or use Mark as "
                                        "Restored if the drive is gone."),
            .buttons = {{QStringLiteral("Cancel"), Alert::Button::Role::cancel}}};
}

} // namespace

Alert deletionQuestion(const Domain& site, const std::optional<QString>& database, const QString& dumpFolder)
{
    const QString removes = QStringLiteral("Removes the vhost, hosts entry and the site's PHP settings, and drops it "
                                           "from the SSL certificate. Files in ")
                            + site.path;
    if (!database)
        return {.title = titleFor(site),
                .message = removes + QStringLiteral(" and its database are not deleted."),
                .buttons = {{QStringLiteral("Delete Site and Disable Vhost"), Alert::Button::Role::destructive},
                            {QStringLiteral("Cancel"), Alert::Button::Role::cancel}}};
    return {
        .title = titleFor(site),
        .message = removes + QStringLiteral(" are not deleted.\n\nThe site uses the database ") + quoted(*database)
                   + QStringLiteral(". Deleting it saves a dump to ") + dumpFolder
                   + QStringLiteral(" first, then drops the database."),
        .buttons = {{QStringLiteral("Delete Site and Database ") + quoted(*database), Alert::Button::Role::destructive},
                    {QStringLiteral("Delete Site, Keep Database")},
                    {QStringLiteral("Cancel"), Alert::Button::Role::cancel}}};
}

QCoro::Task<std::optional<SaveOutcome>> confirmDeletion(Dialogs* dialogs, QPointer<SiteSaves> saves,
                                                        DeletionRequest request, DeletionServices services)
{
    const Domain site = request.site;
    if (request.records.contains(site.name)) {
        co_await dialogs->ask(offloadedNotice(site));
        co_return std::nullopt;
    }
    // The user asked for the deletion with the click: a quit while the database is checked and the question waits
    // must wait for the deletion as for a save that runs.
    std::optional<SiteSaves::Asked> asked;
    if (saves)
        asked.emplace(*saves);
    const DatabaseCheck check = co_await background([services, site, shown = request.shown] {
        return DatabaseCheck{.database = services.removableDatabase(site, shown),
                             .dumpFolder = services.dumpFolder(site)};
    });
    // A later request replaced this one while its check ran: only that one is asked.
    if (!request.current())
        co_return std::nullopt;
    const Alert question = deletionQuestion(site, check.database, check.dumpFolder);
    const int answer = co_await dialogs->ask(question);
    if (answer == question.cancelIndex())
        co_return std::nullopt;
    co_return co_await deleteSite(saves, site, request.records, services, check.database && answer == 0);
}
