#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/OffloadRecord.h"
#include "VintoraCore/Records/VintoraFolders.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <mutex>
#include <optional>

// Two or more sites served from one and the same folder, such as the sites of one Drupal installation.
struct MultisiteGroup {
    // The shared folder, as `FolderResolver::normalizedRoot` gives it.
    QString docroot;
    // The member sites, in the order of the site list.
    QList<QUuid> domainIDs;
    // The folder is, or was once seen to be, a Drupal root.
    bool verifiedDrupal = false;
    // The group name that an offloaded member's record keeps.
    std::optional<QString> recordedName;

    bool operator==(const MultisiteGroup&) const = default;

    const QString& id() const { return docroot; }
    QString name() const;
};

// Finds the groups of a site list, names projects after their folders, and remembers in
// ~/.config/vintora/multisite-roots.json the folders it has once seen to be Drupal roots, so that a group stays one
// while its folder is away on a drive. Safe from any thread: one lock guards the remembered folders and the cache of
// Drupal checks, and nothing here reports a failure: a check that fails counts as "not found".
class MultisiteDetector {
public:
    static MultisiteDetector& shared();

    explicit MultisiteDetector(QString rootsFile);

    // The groups of `sites`, in the order in which their folders first occur. `records` are the offload records by
    // site name.
    QList<MultisiteGroup> groups(const QList<Domain>& sites, const QMap<QString, OffloadRecord>& records);

    static QString projectName(const QString& docroot);
    // Forgets the Drupal checks, so that changed folders are looked at again.
    void resetCache();
    // A folder moved from `from` to `to`: the remembered folders at or below it move with it.
    void relocate(const QString& from, const QString& to);

private:
    bool isDrupalRootLocked(const QString& folder);
    void loadLocked();
    void saveLocked() const;

    const QString m_rootsFile;
    std::mutex m_mutex;
    std::optional<QSet<QString>> m_roots;
    QHash<QString, bool> m_drupal;
};
