#pragma once

#include "VintoraCore/Records/SiteEnvironment.h"

#include <QMap>
#include <QString>

#include <mutex>
#include <optional>

// The sites' PHP environments, kept by site name (exactly as given) in ~/.config/vintora/environments.json, which
// the three programs share. Safe from any thread: every operation holds the store's lock, file work included.
//
// A missing file is an empty store. A file that cannot be read or decoded is an empty store too at first, and is
// never written over: until it reads again, or is moved away, every change and every save from the store refuses.
class EnvironmentStore {
public:
    static EnvironmentStore& shared();

    // Loads `file` at once.
    explicit EnvironmentStore(QString file);

    std::optional<SiteEnvironment> environment(const QString& site) const;
    QMap<QString, SiteEnvironment> all() const;

    // Change one entry of the file as it is now: another program may have written it since we read it, so both
    // read it again (as `reload` does) before they change the entry and write the file. `remove` rewrites the file
    // even when there was nothing to remove. Both throw `Error`, "Could not save the PHP settings: " and the
    // reason, when the file cannot be written, and the refusal of `ensureReadable` when it cannot be read; the
    // entries are then as the file holds them.
    void set(const SiteEnvironment& environment, const QString& site);
    void remove(const QString& site);

    // Reads the file again. A file that is gone empties the store; one that does not decode leaves it as it was,
    // so a damaged file never wipes what is in memory.
    void reload();

    // Reads the file again, as `reload` does, and throws `Error` (nothing written) when it is there but does not
    // load: the sites would then be rendered and their pools synced as if none of them had PHP settings.
    void ensureReadable();

private:
    void reread();
    void refuseIfDamaged() const;
    void persist(const QMap<QString, SiteEnvironment>& entries);

    const QString m_file;
    mutable std::mutex m_mutex;
    QMap<QString, SiteEnvironment> m_entries;
    // The file on disk is there but did not load, so writing over it, or from it, would lose what it holds.
    bool m_fileDamaged = false;
};
