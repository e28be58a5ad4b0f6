#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Support/Error.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

// What a caller of the save says about it.
struct SaveOptions {
    // Restart Apache once the files are installed.
    bool restart = true;
    // The list is the whole site list, so that an empty one means no site rather than nothing to do.
    bool authoritative = false;
    // Receives the PHP-FPM and nginx sync failures and the notices of several-accounts mode; without it the first
    // sync failure is thrown once the files are installed.
    std::function<void(const Error&)> syncWarning;
    // Receives "The HTTPS certificate could not be updated: ..."; without it the line is printed as a warning.
    std::function<void(const QString&)> certificateWarning;
    // The list holds the installed sites with their names, folders and PHP, and changes only how some of them are
    // served, as a hold while their data moves does when it begins and ends: the certificate and the PHP pools are
    // left as they are, and a root-owned file whose content would stay the same is not installed again.
    bool sameSites = false;
};

// What the save asks of the services around it. Each `prepare` returns a failure that the save reports and goes
// on from, and throws one that ends it. The live services are the shared ones; tests record and fail.
class SaveServices {
public:
    virtual ~SaveServices() = default;

    // The offload records as the file has them now, unless this process is working on them.
    virtual void refreshOffloadRecords() = 0;
    virtual bool isConverted() = 0;
    virtual bool usesNginx(const QList<Domain>& domains) = 0;
    virtual std::optional<QString> homebrewOwner() = 0;
    virtual QString userName() = 0;
    // Throws when the sites' PHP settings are on disk but cannot be read, before anything is written from them.
    virtual void checkEnvironments() = 0;
    // Throws `UnsafeSite` for a site that renders into configuration that could not serve it safely.
    virtual void checkSites(const QList<Domain>& domains) = 0;

    virtual std::exception_ptr prepareCertificate(const QList<Domain>& domains) = 0;
    virtual std::exception_ptr prepareFPM(const QList<Domain>& domains, bool authoritative) = 0;
    virtual std::exception_ptr prepareNginx(const QList<Domain>& domains, bool authoritative) = 0;
    // Installs the files, restarting Apache with `options.restart`; a notice when the list was saved but is not live.
    virtual std::exception_ptr writeConfig(const QList<Domain>& domains, const SaveOptions& options) = 0;
    // The PHP settings of sites that left the list, dropped once the new list is installed.
    virtual void forgetSitesNotIn(const QList<Domain>& domains, bool authoritative) = 0;
    // After a failed save: the pools again for the list that is on disk.
    virtual void resyncPools() = 0;
};

// The first site of the list that must not be written into configuration, as "Nothing was saved: ...".
std::optional<QString> configProblem(const QList<Domain>& domains);

// Makes `domains` live through `services`, in the order that keeps the sites served at every step: nginx before
// Apache proxies to it, and after Apache stops. Throws what stops the save; reports the rest through `options`.
void runSave(SaveServices& services, const QList<Domain>& domains, const SaveOptions& options);

// Hands each failure to `syncWarning` in order, or without it throws the first.
void finishSave(const QList<std::exception_ptr>& problems, const std::function<void(const Error&)>& syncWarning);
