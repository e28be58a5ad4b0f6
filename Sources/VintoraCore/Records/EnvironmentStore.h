#pragma once

#include "VintoraCore/Records/SiteEnvironment.h"

#include <QMap>
#include <QString>

#include <mutex>
#include <optional>

// The sites' PHP environments, kept by site name (exactly as given) in ~/.config/vintora/environments.json. Safe
// from any thread: every operation holds the store's lock, file work included. Nothing here reports a file error:
// a missing or unreadable file is an empty store, and a failed write keeps the change in memory.
class EnvironmentStore {
public:
    static EnvironmentStore& shared();

    // Loads `file` at once; one that cannot be read or decoded gives an empty store.
    explicit EnvironmentStore(QString file);

    std::optional<SiteEnvironment> environment(const QString& site) const;
    QMap<QString, SiteEnvironment> all() const;
    void set(const SiteEnvironment& environment, const QString& site);
    // Rewrites the file even when there was nothing to remove.
    void remove(const QString& site);
    // Reads the file again. A file that is gone empties the store; one that does not decode leaves it as it was,
    // so a damaged file never wipes what is in memory.
    void reload();

private:
    void persist();

    const QString m_file;
    mutable std::mutex m_mutex;
    QMap<QString, SiteEnvironment> m_entries;
};
