#pragma once

#include "VintoraCore/Apache/ExistingSites.h"
#include "VintoraCore/Records/Domain.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the import reads and does on this Mac. `scan` and `problem` are quick and run on the main thread; `import`
// and `readSites` block and run off it.
struct SiteImportServices {
    std::function<QList<ExistingSite>()> scan;
    std::function<std::optional<QString>(const ExistingSite&, const QList<Domain>&)> problem;
    std::function<QList<Domain>()> readSites;
    // Imports `chosen` into the site list as it is on disk now, and returns the new sites. Throws `Error`.
    std::function<QList<Domain>(const QList<ExistingSite>& chosen)> import;

    static SiteImportServices live();
};

// The sheet "Sites Already on This Mac" without its widgets: the sites Apache serves outside the managed list,
// which of them can be taken over, the ticks, and the import. Main thread only.
class SiteImportModel : public QObject {
    Q_OBJECT

public:
    SiteImportModel(QList<Domain> existing, const std::optional<QString>& preselected,
                    SiteImportServices services = SiteImportServices::live(), QObject* parent = nullptr);

    const QList<ExistingSite>& sites() const { return m_sites; }
    std::optional<QString> problem(const ExistingSite& site) const;
    bool isChosen(const ExistingSite& site) const { return m_chosen.contains(site.id()); }
    void choose(const ExistingSite& site, bool on);
    QList<ExistingSite> selected() const;
    bool importing() const { return m_importing; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    QString importTitle() const;
    // Why the import button is off; empty when it is on.
    QString importHelp() const;

    // The sites it imported; nothing after a failure, which is then the error message.
    QCoro::Task<std::optional<QList<Domain>>> runImport();

signals:
    void changed();

private:
    static QString failureMessage(const QString& description, bool leftInList);

    QList<Domain> m_existing;
    SiteImportServices m_services;
    QList<ExistingSite> m_sites;
    QSet<QString> m_chosen;
    bool m_importing = false;
    std::optional<QString> m_errorMessage;
};

// "HTTP and HTTPS. PHP runs with Vintora's PHP settings.", or "Stays as it is. " and the reason.
QString importStatusLine(const ExistingSite& site, const std::optional<QString>& problem);
