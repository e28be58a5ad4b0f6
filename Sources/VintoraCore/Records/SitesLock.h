#pragma once

#include "VintoraCore/Records/VintoraFolders.h"

#include <QString>

// Held by whoever reads the site list, changes it and saves it, from the read to the end of the save, so that two
// programs changing the list at once cannot each save a list without the other's change. It is an exclusive `flock`
// on ~/.config/vintora/sites.lock that waits for the holder; a thread that holds it may take it again, and the file
// lock goes when the last of its holds in this process ends.
class SitesLock {
public:
    // Waits for the lock. Throws `Error` when the lock file cannot be opened.
    explicit SitesLock(const QString& file = vintoraConfigFile(QStringLiteral("sites.lock")));
    ~SitesLock();
    SitesLock(const SitesLock&) = delete;
    SitesLock& operator=(const SitesLock&) = delete;

private:
    QString m_file;
};
