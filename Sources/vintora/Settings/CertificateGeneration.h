#pragma once

#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/SitesLock.h"
#include "VintoraCore/Support/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What the generation of the shared server certificate touches. All of it blocks; keep it off the main thread.
struct CertificateServices {
    // Held from the read of the sites to the end of their save, so that a site another program adds while the
    // certificate is made is not saved away.
    std::function<std::unique_ptr<SitesLock>()> lockSites;
    std::function<QList<Domain>()> readSites;
    // The certificate's and the key's paths; throws `Error`.
    std::function<std::pair<QString, QString>(const QStringList& names)> generate;
    std::function<void(const QString& certificate, const QString& key)> storePaths;
    // Saves the sites and restarts Apache; a notice that they are not live comes to `notice`. Throws `Error`.
    std::function<void(const QList<Domain>&, const std::function<void(const Error&)>& notice)> save;

    static CertificateServices live();
};

// How an action of a settings tab ended, for its message strip.
struct StripMessage {
    QString text;
    bool isError = false;

    bool operator==(const StripMessage&) const = default;
};

// What a save told besides succeeding: that the sites were stored but are not live (another account's are, or
// administrator access must be updated first), and the first PHP-FPM or nginx sync that failed.
struct SaveNotices {
    std::optional<QString> notLive;
    std::optional<QString> syncFailure;
};

// Runs `save` with a receiver of its notices. A save that throws still throws.
SaveNotices saveWithNotices(const std::function<void(const std::function<void(const Error&)>&)>& save);

// Makes one certificate for every site's names, points the configuration at it and saves the sites with a restart.
// A save that stored the sites but could not put them live says so in place of the restart.
StripMessage generateCertificates(const CertificateServices& services);
