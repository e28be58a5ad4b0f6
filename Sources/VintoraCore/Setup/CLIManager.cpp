#include "VintoraCore/Setup/CLIManager.h"

#include "VintoraCore/Support/Quoting.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool entryExists(const QString& path)
{
    struct stat status{};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// What the link at `path` holds; nothing when it is no link or is gone.
std::optional<QString> storedDestination(const QString& path)
{
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer.data(), buffer.size());
    if (length < 0 || length >= buffer.size())
        return std::nullopt;
    buffer.truncate(length);
    return QFile::decodeName(buffer);
}

std::optional<QString> toolInThisApp()
{
    if (!QCoreApplication::instance())
        return std::nullopt;
    const QString executable = QCoreApplication::applicationFilePath();
    if (executable.isEmpty())
        return std::nullopt;
    return CLIManager::toolBeside(executable);
}

} // namespace

CLIManager& CLIManager::shared()
{
    static CLIManager manager({.bundledPath = toolInThisApp,
                               .administrator = [](const QString& command, const std::optional<QString>& prompt) {
                                   return PrivilegedShell::runAsAdministrator(command, prompt);
                               }});
    return manager;
}

CLIManager::CLIManager(Setting setting)
    : m_setting(std::move(setting))
{
    checkInstallation();
}

bool CLIManager::isInstalled() const
{
    const std::lock_guard lock(m_mutex);
    return m_installed;
}

void CLIManager::checkInstallation()
{
    const bool installed = entryExists(m_setting.linkPath);
    {
        const std::lock_guard lock(m_mutex);
        if (m_installed == installed)
            return;
        m_installed = installed;
    }
    emit installedChanged(installed);
}

bool CLIManager::isOutdated() const
{
    if (!isInstalled())
        return false;
    const auto bundled = bundledPath();
    if (!bundled)
        return false;
    // The destination as stored, unresolved: a relative one, or another path to the same file, is outdated.
    const auto destination = storedDestination(m_setting.linkPath);
    return !destination || *destination != *bundled;
}

void CLIManager::install()
{
    const auto bundled = bundledPath();
    // A link to a tool that is not there would replace a working vnta by a dangling link, reported as current.
    if (!bundled || !QFileInfo(*bundled).isExecutable() || !QFileInfo(*bundled).isFile())
        throw Error(QStringLiteral("Bundled CLI tool not found."), Error::Written::nothing);
    runAsAdministrator(linkCommand(*bundled, m_setting.linkPath));
}

void CLIManager::uninstall()
{
    runAsAdministrator("rm -f " + shellQuoted(m_setting.linkPath));
}

void CLIManager::runAsAdministrator(const QString& command)
{
    m_setting.administrator(command, std::nullopt);
    checkInstallation();
}

QString CLIManager::linkCommand(const QString& target, const QString& link)
{
    return "mkdir -p " + shellQuoted(QFileInfo(link).path()) + "; ln -sfn " + shellQuoted(target) + u' '
           + shellQuoted(link);
}

QString CLIManager::toolBeside(const QString& executable)
{
    return QFileInfo(executable).path() + QStringLiteral("/vnta");
}
