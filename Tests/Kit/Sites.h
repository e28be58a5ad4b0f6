#pragma once

#include "VintoraCore/Records/Domain.h"

#include <QStringList>

// A site by the two things most tests care about: its name and the folder it serves.
inline Domain site(const QString& name, const QString& path)
{
    return Domain{.name = name, .path = path};
}

// The names of `sites`, in their order.
inline QStringList namesOf(const QList<Domain>& sites)
{
    QStringList names;
    for (const Domain& site : sites)
        names.append(site.name);
    return names;
}
