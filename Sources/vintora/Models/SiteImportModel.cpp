/*
 * Holds the state behind the import sheet: a scan gives the sites, ticks are kept as a set of site
 * ids, and the import runs in the background on copies. Its result comes back to the model only if
 * that still exists. Every outside effect goes through the service functions, which live() binds
 * to the real configuration, lock and save. After a failure the model scans again and reconciles
 * its ticks with what it finds.
 */
#include "vintora/Models/SiteImportModel.h"

#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/SitesLock.h"
#include "VintoraCore/Setup/SetupDefaults.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Sites/SiteImport.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/Error.h"

#include <QPointer>

#include <algorithm>

SiteImportServices SiteImportServices::live()
{
    return {
        .scan = [] { return ExistingSites::current(ConfigStore::shared().config(), BrewManager::shared().prefix()); },
        .problem =
            [](const ExistingSite& site, const QList<Domain>& existing) {
                // PHP support is asked for at each call, not captured once when the services are
                // built.
                return SiteImport::problem(site, existing, SiteImport::PHPSupport::current());
            },
        .readSites = [] { return ConfigFileManager::shared().parseDomains(); },
        .import =
            [](const QList<ExistingSite>& chosen) {
                // The list is read under the lock that the save takes too, so that a site another program added
                // meanwhile stays in it.
                const SitesLock lock;
                const QList<Domain> existing = ConfigFileManager::shared().parseDomains();
                return SiteImport::run(
                    chosen, existing,
                    {.php = SiteImport::PHPSupport::current(),
                     .phpVersion = [] { return SiteImport::installedNewSitePHP(NewSitePHP::current()); },
                     .save =
                         [](const QList<Domain>& domains) {
                             ConfigFileManager::shared().save(domains, {.restart = true, .authoritative = false});
                         }});
            },
    };
}

// The scan goes through m_services because the parameter has been moved from by then; this relies
// on m_services being declared before m_sites.
SiteImportModel::SiteImportModel(QList<Domain> existing, const std::optional<QString>& preselected,
                                 SiteImportServices services, QObject* parent)
    : QObject(parent)
    , m_existing(std::move(existing))
    , m_services(std::move(services))
    , m_sites(m_services.scan())
{
    // A preselected site that has a problem stays listed but unticked.
    if (preselected)
        for (const ExistingSite& site : m_sites)
            if (site.name == *preselected && !problem(site))
                m_chosen.insert(site.id());
}

std::optional<QString> SiteImportModel::problem(const ExistingSite& site) const
{
    // Judged against the list given at construction, whereas the import reads the list again under
    // the lock, so it can still fail for a site that showed no problem here.
    return m_services.problem(site, m_existing);
}

void SiteImportModel::choose(const ExistingSite& site, bool on)
{
    if (on)
        m_chosen.insert(site.id());
    else
        m_chosen.remove(site.id());
    emit changed();
}

QList<ExistingSite> SiteImportModel::selected() const
{
    // Walking m_sites gives the order of the scan, which the hash set of ids does not keep.
    QList<ExistingSite> chosen;
    for (const ExistingSite& site : m_sites)
        if (isChosen(site))
            chosen.append(site);
    return chosen;
}

QString SiteImportModel::importTitle() const
{
    const auto count = selected().size();
    // Zero and one share the singular title; three ticks give "Import 3 Sites".
    return count < 2 ? QStringLiteral("Import Site") : QStringLiteral("Import %1 Sites").arg(count);
}

QString SiteImportModel::importHelp() const
{
    return selected().isEmpty() ? QStringLiteral("Tick the sites to import first.") : QString();
}

namespace {

// How an import ended, with a fresh look at the list after a failure.
struct ImportOutcome {
    // Exactly one of imported and failure is set.
    std::optional<QList<Domain>> imported;
    std::optional<QString> failure;
    // A chosen site is in the list although the import failed: putting the old list back failed too.
    bool leftInList = false;
};

bool anyListed(const QList<ExistingSite>& chosen, const QList<Domain>& sites)
{
    return std::ranges::any_of(chosen,
                               [&](const ExistingSite& site) { return siteNamed(sites, site.name).has_value(); });
}

} // namespace

QCoro::Task<std::optional<QList<Domain>>> SiteImportModel::runImport()
{
    m_importing = true;
    m_errorMessage.reset();
    emit changed();
    // Fixed before the first suspension, so ticks changed while the import runs do not alter what
    // is imported.
    const QList<ExistingSite> chosen = selected();
    QPointer<SiteImportModel> self(this);
    // The lambda captures copies and never the model, which may be destroyed while this runs.
    const auto outcome = co_await background([services = m_services, chosen]() -> ImportOutcome {
        try {
            return {.imported = services.import(chosen)};
        } catch (const Error& error) {
            ImportOutcome failed{.failure = error.message()};
            ignoringFailure("a list that cannot be read is not one the import left behind",
                            [&] { failed.leftInList = anyListed(chosen, services.readSites()); });
            return failed;
        }
    });
    // With the model gone no member may be touched, but the awaiting caller still gets the
    // imported sites.
    if (!self)
        co_return outcome.imported;
    m_importing = false;
    if (outcome.failure) {
        m_errorMessage = failureMessage(*outcome.failure, outcome.leftInList);
        m_sites = m_services.scan();
        // Ticks survive only for ids the new scan still finds; with A and B ticked and only A
        // found, A stays ticked.
        QSet<QString> still;
        for (const ExistingSite& site : m_sites)
            if (m_chosen.contains(site.id()))
                still.insert(site.id());
        m_chosen = still;
    }
    // Emitted after the flag, message, sites and ticks are all updated, so listeners never see a
    // half-changed state.
    emit changed();
    co_return outcome.imported;
}

QString SiteImportModel::failureMessage(const QString& description, bool leftInList)
{
    QString message = description;
    // "Disk full" and "Disk full." both become "Disk full. Nothing was imported." when no chosen
    // site was left in the list.
    if (!message.endsWith(u'.'))
        message += u'.';
    return message
           + (leftInList ? QStringLiteral(" The previous site list could not be put back; check your sites.")
                         : QStringLiteral(" Nothing was imported."));
}

QString importStatusLine(const ExistingSite& site, const std::optional<QString>& problem)
{
    if (problem)
        return QStringLiteral("Stays as it is. ") + *problem;
    QString line = site.sslEnabled() ? QStringLiteral("HTTP and HTTPS") : QStringLiteral("HTTP");
    if (site.needsPHP)
        line += QStringLiteral(". PHP runs with Vintora's PHP settings.");
    return line;
}
