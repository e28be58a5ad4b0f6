#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/OffloadRecord.h"
#include "VintoraCore/Sites/FolderResolver.h"
#include "VintoraCore/Sites/MultisiteDetector.h"

#include <QDir>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

// The disk each site takes, its folder and its database, as last measured. The sizes are cached in
// ~/.config/vintora/site-sizes.json so that they show at once after a launch while a fresh pass runs behind them.
// Within a run every folder and database is measured successfully at most once, unless the user recalculates or the
// site's offload state changes; an archived site and a site whose drive is away keep their last known sizes.
//
// Folders are keyed by their resolved path (links resolved, no "." or "..", no trailing "/"); databases by site
// name. Everything runs on the interface thread; the walks run in the background.
class SiteSizeStore : public QObject {
    Q_OBJECT

public:
    struct Progress {
        int done = 0;
        int total = 0;
        QString path;
        bool operator==(const Progress&) const = default;
    };

    // Beside a size whose value is only the last one known.
    struct SizeMark {
        QString symbol;
        QString help;
        bool operator==(const SizeMark&) const = default;
    };

    struct Snapshot {
        std::optional<qint64> files;
        std::optional<qint64> database;
        // The sizes are the last known ones: the site is archived or its drive is away.
        bool cached = false;
        bool hasDatabase = false;
        bool operator==(const Snapshot&) const = default;
    };

    // Where the sizes come from. The three measurements block and run off the interface thread.
    struct Services {
        std::function<QMap<QString, OffloadRecord>()> records;
        std::function<std::optional<qint64>(const QString& folder, const QSet<QString>& excluding)> folderBytes;
        // The site's local database and its size; nothing when its files name none.
        std::function<std::optional<std::pair<QString, qint64>>(const Domain& site)> databaseInfo;
        std::function<std::optional<qint64>(const OffloadRecord& record)> driveDatabaseBytes;
        QString cacheFile;
        QString home = QDir::homePath();

        static Services live();
    };

    explicit SiteSizeStore(Services services = Services::live(), QObject* parent = nullptr);

    // Plans a pass over `domains` and starts it, replacing a running one. Nothing runs before the offload state is
    // known.
    void refresh(const QList<Domain>& domains);
    // Forgets what this run measured and measures everything again.
    void recalculateAll(const QList<Domain>& domains);
    // The names of every site with an offload record, each time the records change: a site that moved to or from a
    // drive or an archive is measured again.
    void offloadStateChanged(const QSet<QString>& offloaded, const QList<Domain>& domains);
    // Measures one site now, beside any pass.
    QCoro::Task<> measure(Domain domain, QList<Domain> domains);
    // The cached folder sizes follow a renamed folder: only once the old path is gone and the new one is there, so a
    // rename that failed, or a drive that was pulled, moves nothing.
    void relocate(const QString& from, const QString& to);

    Snapshot snapshot(const Domain& domain) const;
    std::optional<qint64> size(const Domain& domain) const;
    std::optional<qint64> size(const MultisiteGroup& group, const QList<Domain>& members) const;
    std::optional<SizeMark> sizeMark(const Domain& domain) const;
    std::optional<SizeMark> sizeMark(const QList<Domain>& members) const;
    const std::optional<Progress>& progress() const { return m_progress; }

    const QMap<QString, qint64>& fileBytes() const { return m_fileBytes; }
    const QMap<QString, qint64>& dbBytes() const { return m_dbBytes; }
    const QMap<QString, QString>& dbKeys() const { return m_dbKeys; }

    // The first-level folders of `root` that hold another site's folder, left out of its size.
    static QSet<QString> nestedProjectDirs(const QString& root, const QList<Domain>& domains);

signals:
    void changed();

private:
    std::optional<OffloadRecord> record(const Domain& domain) const;
    std::optional<qint64> storedFiles(const Domain& domain) const;
    bool filesMeasurable(const Domain& domain) const;
    bool databaseMeasurable(const Domain& domain) const;
    bool needsFiles(const Domain& domain) const;
    bool needsDatabase(const Domain& domain) const;
    void invalidate(const QList<Domain>& domains);
    // The resolved folder of a site's path, resolved once per plan: the list's paints and a pass's steps ask for
    // every site's folder again and again.
    QString folderOf(const QString& path) const;
    QString displayPath(const QString& path) const;
    void setProgress(std::optional<Progress> progress);

    // Both return whether the measurement counted; `generation` is the pass it belongs to, nothing for `measure`.
    QCoro::Task<> measureFiles(Domain domain, QList<Domain> domains, std::optional<int> generation);
    QCoro::Task<> measureDatabase(Domain domain, std::optional<int> generation);
    QCoro::Task<> pass(QList<Domain> domains, int total, int generation);
    bool current(std::optional<int> generation) const { return !generation || *generation == m_generation; }

    void load();
    void save() const;

    Services m_services;
    QMap<QString, qint64> m_fileBytes;
    QMap<QString, qint64> m_dbBytes;
    QMap<QString, QString> m_dbKeys;
    std::optional<Progress> m_progress;
    QSet<QString> m_measured;
    bool m_initialPassDone = false;
    // A pass runs while its generation is the current one; a new refresh makes the running pass stale.
    int m_generation = 0;
    std::optional<QSet<QString>> m_lastOffloaded;
    // Forgotten whenever the folders may have changed: at each plan, at each measurement asked for, and when a folder
    // is renamed.
    mutable FolderResolver m_folders;
};
