#pragma once

#include "VintoraCore/Apache/ExistingSites.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Sites/MultisiteDetector.h"
#include "VintoraCore/Sites/SiteRoad.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The sites as the window shows them: the vhosts file's list, the virtual hosts that Apache serves outside it, and
// why the file could not be read when it could not, with what the sidebar needs of the disk: the multisite groups and
// the sites whose folder is missing. The list is read off the interface thread, follows the list that each save read
// back, and says when it changed. Main thread only.
class SiteListModel : public QObject {
    Q_OBJECT

public:
    struct Services {
        // The virtual hosts outside the managed block, as Apache's configuration has them now. Blocks.
        std::function<QList<ExistingSite>()> unmanaged;
        static Services live();
    };

    explicit SiteListModel(SiteFiles& files, Services services = Services::live(), QObject* parent = nullptr);

    const QList<Domain>& domains() const { return m_domains; }
    const QList<ExistingSite>& unmanaged() const { return m_unmanaged; }
    // The groups of `domains()`, and the names of its sites whose folder is not there, as found with the list.
    const QList<MultisiteGroup>& groups() const { return m_groups; }
    const QSet<QString>& missingFolders() const { return m_missingFolders; }
    std::optional<Domain> find(const QString& name) const;
    // Why the vhosts file cannot be read: the list is then empty because it is unknown, and nothing may be written
    // from it.
    const std::optional<QString>& unreadable() const { return m_unreadable; }
    // The list was read at least once: before, no site is known, not even that there is none.
    bool isLoaded() const { return m_loaded; }

    // Reads the offload records, the list and the unmanaged sites again in the background. A read overtaken by a
    // later read or save leaves the list as that one made it.
    QCoro::Task<> reload();
    // Ends once the list has been read: at once when it was, else with the read under way or a new one.
    QCoro::Task<> firstRead();
    // Takes the list that a save read back under its lock.
    void take(const SaveOutcome& outcome);
    // Moves the site between the pinned and the other sites at once; the pins are stored by the caller.
    void setPinned(const QString& name, bool pinned);

signals:
    void changed();

private:
    // What the sidebar needs of the disk for a list.
    struct Layout {
        QList<MultisiteGroup> groups;
        QSet<QString> missingFolders;
    };
    struct Read;

    // Looks at the disk: off the interface thread but after a save.
    static Layout layoutOf(const QList<Domain>& domains);
    void show(QList<Domain> domains, Layout layout);

    SiteFiles& m_files;
    Services m_services;
    QList<Domain> m_domains;
    QList<ExistingSite> m_unmanaged;
    QList<MultisiteGroup> m_groups;
    QSet<QString> m_missingFolders;
    std::optional<QString> m_unreadable;
    bool m_loaded = false;
    int m_reading = 0;
    // Counts the reads and saves taken, so that a read which ends late cannot put an older list back.
    quint64 m_version = 0;
};
