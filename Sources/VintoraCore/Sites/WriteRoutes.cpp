#include "VintoraCore/Sites/WriteRoutes.h"

#include "VintoraCore/Apache/HostsFile.h"
#include "VintoraCore/Sites/AdministratorScript.h"
#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/Backups.h"
#include "VintoraCore/Support/ConfigFileManagerErrors.h"
#include "VintoraCore/Support/Quoting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <unistd.h>

namespace {

const QString rootOwner = QStringLiteral("root:wheel");

QString folderOf(const QString& path)
{
    return QFileInfo(path).path();
}

// The copy beside the vhosts file before it is replaced. A file that is not there yet has nothing to keep.
void backUpInProcess(const QString& file, const QDateTime& moment)
{
    if (QFileInfo::exists(file))
        ignoringFailure("the vhosts file was saved without a backup copy", [&] { backUpFile(file, moment); });
}

// Whether a root-owned file may stay as it is: only for a save that changes no site, and only while it holds the
// text that it would be given.
bool keeps(const WriteRoutes::Rendered& rendered, const std::optional<QString>& installed, const QString& text)
{
    return rendered.sameSites && installed == text;
}

// The text of a file as it is installed; none when it cannot be read.
std::optional<QString> installedText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// Deletes a file when it goes out of scope; a file that is already gone is fine.
struct RemovedAtEnd {
    QString path;
    ~RemovedAtEnd() { QFile::remove(path); }
};

} // namespace

SavedNotLive::SavedNotLive(const QString& activeAccount)
    : Error(QStringLiteral("Saved. Your sites go live when this account is in front; %1's sites are live now.")
                .arg(activeAccount))
    , m_activeAccount(activeAccount)
{
}

WriteRoutes::WriteRoutes(Setting setting)
    : m_setting(std::move(setting))
{
}

std::exception_ptr WriteRoutes::write(const Rendered& rendered, bool restart)
{
    const QByteArray hosts = rendered.oldHosts.data(rendered.newHosts);
    const QByteArray vhosts = rendered.oldVhosts.data(rendered.newVhosts);

    if (m_setting.accounts->isConverted())
        return writeOwnList(rendered.vhostsPath, vhosts, hosts);
    // The root helper refuses such a hosts file, and the password route must not stand in for it unasked.
    if (const auto stray = HostsFile::strayMarker(rendered.oldHosts.text))
        throw Error(*stray, Error::Written::nothing);
    if (saveWithoutPassword(rendered, hosts, vhosts)) {
        if (restart)
            restartAfterHelper();
    } else {
        saveWithPassword(rendered, hosts, vhosts, restart);
    }
    m_setting.installed();
    return {};
}

std::exception_ptr WriteRoutes::writeOwnList(const QString& listPath, const QByteArray& vhosts, const QByteArray& hosts)
{
    std::exception_ptr notice;
    if (m_setting.accounts->isEnabled()) {
        const std::optional<QString> active = m_setting.root->activeAccount();
        AccountSites::writeList(vhosts, listPath);
        if (!active || *active == m_setting.userName) {
            AccountSites::activateStaged(
                vhosts, hosts,
                [this](const QString& vhostsFile, const QString& hostsFile) { activate(vhostsFile, hostsFile); },
                m_setting.temporaryFolder, m_setting.liveRecord);
        } else {
            notice = std::make_exception_ptr(SavedNotLive(*active));
        }
    } else {
        AccountSites::writeList(vhosts, listPath);
        notice = std::make_exception_ptr(AccountSites::AdminUpdateNeeded());
    }
    m_setting.installed();
    return notice;
}

void WriteRoutes::activate(const QString& vhostsFile, const QString& hostsFile)
{
    try {
        m_setting.root->activate(vhostsFile, hostsFile);
    } catch (const PrivilegedHelperFailed& failure) {
        if (const auto output = AccountSites::apacheRefusal(failure.detail()))
            throw ApacheRestartFailed(*output);
        throw;
    }
}

bool WriteRoutes::saveWithoutPassword(const Rendered& rendered, const QByteArray& hosts, const QByteArray& vhosts)
{
    if (!m_setting.root->isReady() || !m_setting.isWritable(rendered.vhostsPath)
        || !m_setting.isWritable(folderOf(rendered.vhostsPath)))
        return false;

    const RemovedAtEnd staged{m_setting.temporaryFolder + "/vintora-hosts-"
                              + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()};
    backUpInProcess(rendered.vhostsPath, m_setting.clock->now());
    // Any failure here falls back to the password route, which writes everything again.
    try {
        writeAtomically(rendered.vhostsPath, vhosts);
        if (!keeps(rendered, rendered.oldHosts.text, rendered.newHosts)) {
            writeAtomically(staged.path, hosts);
            if (!m_setting.root->run({"hosts-install", staged.path}))
                return false;
        }
        // The helper installs its own copy of the text, ended by a line feed.
        return keeps(rendered, installedText(m_setting.newsyslogConfPath), rendered.newsyslogText + u'\n')
               || m_setting.root->run({"newsyslog-install"}).has_value();
    } catch (const Error&) {
        return false;
    }
}

void WriteRoutes::restartAfterHelper()
{
    if (m_setting.root->apache(QStringLiteral("restart")))
        return;
    const QString output =
        m_setting.root->administrator(AdministratorScript::wrappedRestart(m_setting.restartCommand()));
    if (const auto failure = AdministratorScript::restartFailure(output))
        throw ApacheRestartFailed(*failure);
}

void WriteRoutes::saveWithPassword(const Rendered& rendered, const QByteArray& hosts, const QByteArray& vhosts,
                                   bool restart)
{
    const QString& vhostsPath = rendered.vhostsPath;
    const bool userWritesVhosts = m_setting.isWritable(folderOf(vhostsPath));
    const bool vhostsExisted = QFileInfo::exists(vhostsPath);
    const QDateTime moment = m_setting.clock->now();

    QStringList script{AdministratorScript::backupCommand(m_setting.hostsPath, moment),
                       AdministratorScript::installFileCommand(hosts, m_setting.hostsPath, rootOwner)};
    if (!userWritesVhosts)
        script << AdministratorScript::backupCommand(vhostsPath, moment)
               << AdministratorScript::installFileCommand(vhosts, vhostsPath, rootOwner);
    script << "mkdir -p " + shellQuoted(folderOf(m_setting.newsyslogConfPath))
           << AdministratorScript::installFileCommand(rendered.newsyslogText, m_setting.newsyslogConfPath, rootOwner,
                                                      ConfigText::Encoding::utf8);
    if (restart)
        script << AdministratorScript::wrappedRestart(m_setting.restartCommand());

    if (userWritesVhosts) {
        backUpInProcess(vhostsPath, moment);
        writeAtomically(vhostsPath, vhosts);
    }
    QString output;
    try {
        output = m_setting.root->administrator(script.join(QStringLiteral("; ")));
    } catch (const Error&) {
        if (userWritesVhosts) {
            ignoringFailure("the vhosts file keeps the unsaved list", [&] {
                if (vhostsExisted)
                    writeAtomically(vhostsPath, rendered.oldVhosts.data(rendered.oldVhosts.text));
                else
                    QFile::remove(vhostsPath);
            });
        }
        throw;
    }
    if (const auto failure = AdministratorScript::restartFailure(output))
        throw ApacheRestartFailed(*failure);
}

bool WriteRoutes::userMayWrite(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}
