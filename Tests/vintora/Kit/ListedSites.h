#pragma once

#include "vintora/Models/SiteSaves.h"

#include <QList>

// A site list that reads back `onDisk` and keeps no save: for tests of what the window shows, not of what it writes.
class ListedSites : public SiteFiles {
public:
    QList<Domain> onDisk;
    QList<Domain> read() override { return onDisk; }
    void save(const QList<Domain>&, const SaveOptions&) override {}
};
