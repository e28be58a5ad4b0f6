#pragma once

#include "VintoraCore/Apache/ExistingSites.h"
#include "VintoraCore/Records/Domain.h"

#include <QList>
#include <QString>

#include <optional>

// What a change to an existing site may not do, shared by the edit-site sheet and the inspector, and the site it
// hands over. The other sites are those of the list less the entry named as the site was when the edit began: ids
// change at every read of the list, names do not.
struct SiteEditCheck {
    // The site as it was when the edit began.
    Domain original;
    QList<Domain> existing;
    // Virtual hosts that Apache serves outside the managed block.
    QList<ExistingSite> unmanaged;
    // The site has an offload record, which is kept under its name.
    bool offloaded = false;

    // The name handed over: the old name when it was left as it was, else the typed one trimmed and lower-cased.
    QString nameFor(const QString& typed) const;
    bool renames(const QString& typed) const { return nameFor(typed) != original.name; }

    // The first problem, as shown under the fields; nothing when the change may be saved. A new name must be a free
    // valid host name and is refused while the site is offloaded; each alias must be valid and not another site's;
    // no name or alias the site did not have before may be served by an unmanaged host.
    std::optional<QString> problem(const QString& name, const QString& aliases) const;

    // The changed site, keeping its id and pin; aliases cleaned of repeats, case and the site's own name.
    Domain edited(const QString& name, const QString& aliases, const QString& path, bool sslEnabled) const;

private:
    QList<Domain> others() const;
};
