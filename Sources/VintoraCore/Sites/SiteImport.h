#pragma once

#include "VintoraCore/Apache/ApacheConfigReading.h"
#include "VintoraCore/Apache/ExistingSites.h"
#include "VintoraCore/Records/Domain.h"
#include "VintoraCore/Records/EnvironmentStore.h"
#include "VintoraCore/Records/PHPCatalog.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/Error.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Taking over sites that Apache already serves outside Vintora's block. Each chosen site becomes a `Domain`; its
// <VirtualHost> blocks are commented out where they stand, so that Apache does not serve the host twice, after a
// backup of every file that changes; sites that need PHP get an environment; and the enlarged list goes to the
// caller's save, with everything put back when that save fails.
//
// Every operation blocks. The caller holds the `SitesLock` from reading the site list it passes to the end of `run`.
namespace SiteImport {

// The word that opens every line an import commented out.
inline const QString marker = QStringLiteral("#VN-IMPORTED");

// What PHP the Apache in use can run.
struct PHPSupport {
    // Apache's live httpd.conf loads a PHP module.
    bool apacheModule = false;
    // The configured Apache is Homebrew's, for which Vintora writes PHP-FPM pools.
    bool fpm = false;

    bool operator==(const PHPSupport&) const = default;

    // From Homebrew's httpd.conf and the shared configuration.
    static PHPSupport current();
};

class ImportError : public Error {
public:
    enum class Kind { refused, changed };

    // "<site> cannot be imported: <reason>"
    static ImportError refused(const QString& site, const QString& reason);
    // "<file> changed since it was read. Nothing was imported; look again and retry."
    static ImportError changed(const QString& file);

    Kind kind() const noexcept { return m_kind; }
    const QString& site() const noexcept { return m_site; }
    const QString& reason() const noexcept { return m_reason; }
    const QString& file() const noexcept { return m_file; }

    bool operator==(const ImportError& other) const
    {
        return m_kind == other.m_kind && m_site == other.m_site && m_reason == other.m_reason && m_file == other.m_file;
    }

private:
    ImportError(Kind kind, QString site, QString reason, QString file, const QString& message);

    Kind m_kind;
    QString m_site;
    QString m_reason;
    QString m_file;
};

using CanWrite = std::function<bool(const QString& path)>;
using IsInstalled = std::function<bool(const QString& formula)>;

// Whether this account may write the file at `path`.
bool isWritable(const QString& path);

// `newSitePHP`, the version that new sites get, when the catalog's first entry of that version is installed;
// nothing otherwise, and later entries of the same version are not tried.
std::optional<QString> installedNewSitePHP(
    const std::optional<QString>& newSitePHP, const QList<PHPVersion>& catalog = PHPCatalog::load(),
    const IsInstalled& isInstalled = [](const QString& formula) { return BrewManager::shared().isInstalled(formula); });

// The site as a managed one, with a new identifier: SSL when it has a block on port 443.
Domain domain(const ExistingSite& site);

// Why `site` cannot join `existing`, or nothing when it can: the discovery's own reason, PHP that this Apache cannot
// run, a name, folder or alias that the list refuses, or a file that this account cannot write.
std::optional<QString> problem(const ExistingSite& site, const QList<Domain>& existing, const PHPSupport& php,
                               const CanWrite& canWrite = isWritable);

// Whether Apache's live configuration loads `path` through one of its include lines, so that a backup there would be
// served as well.
bool loadedByLiveApache(const QString& path);
// The same test from the configuration file `start`, following its includes.
bool isIncluded(const QString& path, const QString& start, const std::optional<QString>& prefix,
                const ApacheBaseConfig::IncludedFiles& files);

struct RunSettings {
    PHPSupport php;
    // The PHP version that sites needing PHP get, usually `installedNewSitePHP` of the new-site version. Asked at
    // most once, and only when a chosen site needs PHP.
    std::function<std::optional<QString>()> phpVersion;
    // Saves a complete site list: the caller's save road.
    std::function<void(const QList<Domain>&)> save;
    EnvironmentStore& environments = EnvironmentStore::shared();
    // The moment of the import, which stamps the comments and the backups.
    QDateTime date = QDateTime::currentDateTime();
    CanWrite canWrite = isWritable;
    std::function<bool(const QString& path)> loadedByApache = loadedByLiveApache;
};

// Imports `chosen`, in that order, into `existing` and returns the new sites. A site that cannot be imported, or a
// block that is no longer where and what the discovery saw, fails the run before anything is written. A failed
// write or save puts the files and the environments back (backups stay), and a failed save is followed by a save of
// `existing` as it was. Throws `ImportError`, a file error or the save's error.
QList<Domain> run(const QList<ExistingSite>& chosen, const QList<Domain>& existing, const RunSettings& settings);

// `text` with the blocks that open at the 1-based `lines` commented out: each of their lines gets "#VN-IMPORTED ",
// `stamp` (the day of the import, as yyyyMMdd) and a blank in front, indentation and line ends kept. Throws
// `ImportError::changed(file)` when a line is out of range, opens no <VirtualHost> or starts a block that never
// closes.
QString commentingOut(const QString& text, QList<int> lines, const QString& stamp, const QString& file);

} // namespace SiteImport
