#include "vintora/Models/SiteListModel.h"

#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Records/OffloadRecordStore.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/BrewManager.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <qcoro/qcorosignal.h>

struct SiteListModel::Read {
    QList<Domain> domains;
    QList<ExistingSite> unmanaged;
    std::optional<QString> unreadable;
    Layout layout;
};

SiteListModel::Services SiteListModel::Services::live()
{
    return {.unmanaged = [] {
        return ExistingSites::current(ConfigStore::shared().config(), BrewManager::shared().prefix());
    }};
}

SiteListModel::SiteListModel(SiteFiles& files, Services services, QObject* parent)
    : QObject(parent)
    , m_files(files)
    , m_services(std::move(services))
{
}

std::optional<Domain> SiteListModel::find(const QString& name) const
{
    return siteNamed(m_domains, name);
}

QCoro::Task<> SiteListModel::reload()
{
    QPointer<SiteListModel> self(this);
    const quint64 version = ++m_version;
    ++m_reading;
    SiteFiles& files = m_files;
    const auto unmanaged = m_services.unmanaged;
    Read read = co_await background([&files, unmanaged] {
        // vnta or the menu-bar helper may have offloaded or restored a site meanwhile: the records say which sites
        // live on a drive, and the cards, the menus and the template sheet follow them.
        files.refreshRecords();
        Read found{.unreadable = files.unreadable()};
        if (!found.unreadable)
            found.domains = files.read();
        found.unmanaged = unmanaged();
        found.layout = layoutOf(found.domains);
        return found;
    });
    if (!self)
        co_return;
    --m_reading;
    if (version != m_version)
        co_return;
    m_unmanaged = std::move(read.unmanaged);
    m_unreadable = std::move(read.unreadable);
    show(std::move(read.domains), std::move(read.layout));
}

QCoro::Task<> SiteListModel::firstRead()
{
    if (m_loaded)
        co_return;
    if (m_reading == 0)
        co_await reload();
    else
        co_await qCoro(this, &SiteListModel::changed);
}

void SiteListModel::take(const SaveOutcome& outcome)
{
    // A file that cannot be read gives no sites, and so does one whose last site went: only a read tells which.
    if (outcome.sites.isEmpty()) {
        reload();
        return;
    }
    ++m_version;
    m_unreadable.reset();
    show(outcome.sites, layoutOf(outcome.sites));
}

void SiteListModel::setPinned(const QString& name, bool pinned)
{
    QList<Domain> domains = m_domains;
    if (Domain* const site = findSite(domains, name))
        site->pinned = pinned;
    // A pin moves no folder: the groups and the missing folders stay as found.
    show(std::move(domains), {.groups = m_groups, .missingFolders = m_missingFolders});
}

SiteListModel::Layout SiteListModel::layoutOf(const QList<Domain>& domains)
{
    Layout layout{.groups = MultisiteDetector::shared().groups(domains, OffloadRecordStore::shared().records()),
                  .missingFolders = {}};
    for (const Domain& site : domains) {
        if (site.isFolderMissing())
            layout.missingFolders.insert(site.name);
    }
    return layout;
}

void SiteListModel::show(QList<Domain> domains, Layout layout)
{
    // Every read makes new ids. A site of the same name is the same site to the window: it keeps its id, so that a
    // view can tell a site read again from another one. The groups found with the list follow.
    QHash<QString, QUuid> known;
    for (const Domain& site : m_domains)
        known.insert(site.name, site.id);
    QHash<QUuid, QUuid> kept;
    for (Domain& site : domains) {
        if (const auto id = known.take(site.name); !id.isNull()) {
            kept.insert(site.id, id);
            site.id = id;
        }
    }
    for (MultisiteGroup& group : layout.groups) {
        for (QUuid& id : group.domainIDs)
            id = kept.value(id, id);
    }
    m_domains = std::move(domains);
    m_groups = std::move(layout.groups);
    m_missingFolders = std::move(layout.missingFolders);
    m_loaded = true;
    emit changed();
}
