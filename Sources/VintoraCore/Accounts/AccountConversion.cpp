#include "VintoraCore/Accounts/AccountConversion.h"

#include "VintoraCore/Apache/ApacheBaseConfig.h"
#include "VintoraCore/Apache/ApacheModules.h"
#include "VintoraCore/Apache/ExistingSites.h"
#include "VintoraCore/Apache/ManagedBlock.h"
#include "VintoraCore/Privileged/PrivilegedAccess.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Sites/AccountSites.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/ConfigText.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/FileOwner.h"

#include <QFile>

#include <unistd.h>

namespace {

const QString conversionFailed = QStringLiteral("Setting up sites for several accounts failed: ");
const QString sharingFailed = QStringLiteral("Your other sites could not be served for every account: ");

QString httpdConfOf(const QString& prefix)
{
    return prefix + QStringLiteral("/etc/httpd/httpd.conf");
}

// Whether httpd.conf, once fitted, would still load the old shared list. The fitting switches off only the plain
// include of its path in httpd.conf itself; a wildcard, a relative path or an include in another file would go on
// serving the old sites ahead of the live ones, for every account.
bool stillLoadsOldList(const QString& conf, const QString& prefix, const QString& me, const QString& oldList,
                       const ApacheBaseConfig::IncludedFiles& files)
{
    const QStringList fitted =
        ApacheBaseConfig::applying(conf, prefix, me, oldList, files, true, std::nullopt).split(u'\n');
    return ApacheBaseConfig::hasInclude(ApacheBaseConfig::effectiveLines(fitted, prefix, files),
                                        ApacheBaseConfig::roots(fitted, prefix), oldList);
}

} // namespace

// The files that one attempt made. Unless the attempt is kept, they go again when it ends, so that the next attempt
// starts from the old shared list as the user has edited it since, not from a copy of it as it was.
class AccountConversion::MadeFiles {
public:
    explicit MadeFiles(std::function<void()> forgetAnswers)
        : m_forgetAnswers(std::move(forgetAnswers))
    {
    }
    MadeFiles(const MadeFiles&) = delete;
    MadeFiles& operator=(const MadeFiles&) = delete;

    ~MadeFiles()
    {
        if (!m_kept)
            for (const QString& path : std::as_const(m_paths))
                QFile::remove(path);
        m_forgetAnswers();
    }

    void add(const QString& path) { m_paths.append(path); }
    void keep() { m_kept = true; }

private:
    std::function<void()> m_forgetAnswers;
    QStringList m_paths;
    bool m_kept = false;
};

AccountConversion& AccountConversion::shared()
{
    static AccountConversion conversion({
        .vhostsPath = [] { return ConfigStore::shared().config().vhostsPath; },
        .brewPrefix = [] { return BrewManager::shared().prefix(); },
        .rootHelperReady = [] { return PrivilegedAccess::shared().status() == PrivilegedAccess::Status::ready; },
        .homebrewOwner = [] { return BrewManager::shared().owner(); },
        .me = accountName(::getuid()).value_or(QString()),
        .ownList = AccountSites::sourcePath(),
        .runner = &ShellRunner::shared(),
        .files = ApacheBaseConfig::IncludedFiles::live(),
        .activate = [] { ConfigFileManager::shared().activateAccountSites(); },
        .restartApache = [] { ConfigFileManager::shared().restartApache(); },
        .forgetAnswers = [] { AccountSites::shared().refresh(); },
    });
    return conversion;
}

AccountConversion::AccountConversion(Setting setting)
    : m_setting(std::move(setting))
{
}

std::optional<QString> AccountConversion::bootstrapIfNeeded() const
{
    const QString vhostsPath = m_setting.vhostsPath();
    const std::optional<QString> prefix = m_setting.brewPrefix();
    if (!prefix || prefix->isEmpty() || !vhostsPath.startsWith(*prefix + QStringLiteral("/etc/httpd/")))
        return std::nullopt;
    if (!m_setting.rootHelperReady() || m_setting.homebrewOwner() != m_setting.me)
        return std::nullopt;
    const std::optional<QString> conf = ApacheBaseConfig::readUtf8(httpdConfOf(*prefix));
    if (!conf)
        return std::nullopt;

    if (AccountSites::isConverted(*conf))
        return shareSitesIfNeeded(*prefix, *conf, vhostsPath);
    return convert(*prefix, *conf, vhostsPath);
}

std::optional<QString> AccountConversion::convert(const QString& prefix, const QString& conf,
                                                  const QString& oldList) const
{
    MadeFiles made(m_setting.forgetAnswers);
    if (stillLoadsOldList(conf, prefix, m_setting.me, oldList, m_setting.files))
        return conversionFailed + oldList
               + QStringLiteral(" is loaded by an Include line that Vintora cannot switch off.");

    std::optional<EveryAccountFile> everyAccount;
    try {
        // Apache running as _www, or as no account at all, served the list for whoever converts: that account
        // inherits it rather than going live with no sites.
        if (AccountSites::migrateIfNeeded(oldList, ApacheModules::configuredUser(conf), m_setting.me,
                                          AccountSites::Heir::apacheUserOrConverter, m_setting.ownList))
            made.add(m_setting.ownList);
        everyAccount = shareSites(prefix, oldList);
        if (everyAccount && everyAccount->created)
            made.add(everyAccount->path);
        ApacheBaseConfig::ensure(prefix, m_setting.me, oldList, *m_setting.runner, m_setting.files, true,
                                 everyAccount ? std::optional(everyAccount->path) : std::nullopt);
    } catch (const std::exception& failure) {
        return conversionFailed + messageOf(failure);
    }

    // The site list is read from the account's own list from now on.
    m_setting.forgetAnswers();
    try {
        m_setting.activate();
    } catch (const std::exception& failure) {
        return putBack(prefix, made)
            .value_or(QStringLiteral("Your sites stay as they were: setting up sites for several accounts failed. ")
                      + messageOf(failure));
    }
    made.keep();
    return std::nullopt;
}

std::optional<QString> AccountConversion::putBack(const QString& prefix, MadeFiles& made) const
{
    const QString failed =
        QStringLiteral("Setting up sites for several accounts failed, and the previous setup could not be put back: ");
    const QString conf = httpdConfOf(prefix);
    try {
        const std::optional<QString> text = ApacheBaseConfig::readUtf8(conf);
        if (!text)
            throw Error(conf + QStringLiteral(" could not be read."));
        writeAtomically(conf, ApacheBaseConfig::removingMultiAccount(*text).toUtf8());
    } catch (const std::exception& failure) {
        // httpd.conf still loads the files of this attempt, and the site list is read from the own list: both stay
        // as long as it does.
        made.keep();
        return failed + messageOf(failure);
    }
    try {
        // Until it restarts, Apache runs on the converted file, which serves none of this account's sites.
        m_setting.restartApache();
    } catch (const std::exception& failure) {
        return failed + messageOf(failure);
    }
    return std::nullopt;
}

std::optional<QString> AccountConversion::shareSitesIfNeeded(const QString& prefix, const QString& conf,
                                                             const QString& sharedVhostsPath) const
{
    const QString path = ApacheBaseConfig::everyAccountSitesPath(prefix);
    const QStringList lines = conf.split(u'\n');
    if (std::any_of(lines.begin(), lines.end(),
                    [&](const QString& line) { return ApacheBaseConfig::includeTarget(line) == path; }))
        return std::nullopt;

    MadeFiles made([] {});
    try {
        const std::optional<EveryAccountFile> everyAccount = shareSites(prefix, sharedVhostsPath);
        if (!everyAccount)
            return std::nullopt;
        if (everyAccount->created)
            made.add(everyAccount->path);
        ApacheBaseConfig::ensure(prefix, m_setting.me, sharedVhostsPath, *m_setting.runner, m_setting.files, true,
                                 everyAccount->path);
    } catch (const std::exception& failure) {
        return sharingFailed + messageOf(failure);
    }
    made.keep();
    return std::nullopt;
}

std::optional<AccountConversion::EveryAccountFile> AccountConversion::shareSites(const QString& prefix,
                                                                                 const QString& sharedVhostsPath) const
{
    const QString path = ApacheBaseConfig::everyAccountSitesPath(prefix);
    if (QFile::exists(path))
        return EveryAccountFile{.path = path, .created = false};

    const ConfigText shared = ConfigText::read(sharedVhostsPath);
    const std::optional<QString> content =
        everyAccountSitesContent(shared.text, sharedVhostsPath, m_setting.clock->now().toLocalTime().date());
    if (!content)
        return std::nullopt;
    const QByteArray data = shared.data(*content);

    // Made only if no file is there, even one that appeared a moment ago: that one is the user's.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw Error(QStringLiteral("Could not create %1: %2").arg(path, file.errorString()));
    if (file.write(data) != data.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.remove();
        // A part of the file would be taken for the user's own and never made again.
        throw Error(QStringLiteral("Could not write %1: %2").arg(path, reason));
    }
    return EveryAccountFile{.path = path, .created = true};
}

std::optional<QString> AccountConversion::everyAccountSitesContent(const QString& sharedVhosts,
                                                                   const QString& sharedPath, const QDate& date)
{
    QString rest = sharedVhosts;
    if (const std::optional<ManagedBlock> block = ManagedBlock::find(rest)) {
        qsizetype end = block->end;
        if (QStringView(rest).mid(end).startsWith(u"\r\n"))
            end += 2;
        else if (QStringView(rest).mid(end).startsWith(u'\n'))
            end += 1;
        rest.remove(block->begin, end - block->begin);
    }
    if (ExistingSites::sites(ExistingSites::vhostBlocks(rest.split(u'\n'), sharedPath)).isEmpty())
        return std::nullopt;

    return QStringLiteral("# Sites served for every account on this Mac. Vintora copied them here from\n")
           + QStringLiteral("# %1 on %2, when it set Apache up for several accounts\n")
                 .arg(sharedPath, date.toString(Qt::ISODate))
           + QStringLiteral("# (that file is no longer loaded). Edit this file to change them: Vintora does not "
                            "change it,\n")
           + QStringLiteral("# and makes it again from that file only if it is deleted.\n\n") + rest;
}
