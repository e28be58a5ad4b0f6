/*
 * Makes and deletes a directory symlink with std::filesystem and reports the result as an Outcome,
 * with system errors put into a skipped reason. Both operations first standardise the link path
 * and read the text stored in the link there; that text alone decides whether the link is the
 * expected one. Only after these checks does either of them change the disk.
 */
#include "VintoraCore/Sites/SiteLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <optional>
#include <system_error>

namespace SiteLink {

namespace {

std::filesystem::path fileSystemPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString standardized(const QString& path)
{
    QString expanded = path;
    // Only "~" alone or before a slash stands for the home folder; "~name/x" stays as written.
    // `mid(1)` keeps the slash, so with the home /Users/me, "~/Sites/a/" becomes
    // "/Users/me/Sites/a/", and cleanPath then drops the last slash.
    if (expanded == u'~' || expanded.startsWith(QStringLiteral("~/")))
        expanded = QDir::homePath() + expanded.mid(1);
    return QDir::cleanPath(expanded);
}

// The destination stored in the link at `path`, as written; nothing when no link stands there.
std::optional<QString> storedDestination(const QString& path)
{
    std::error_code failure;
    const std::filesystem::path target = std::filesystem::read_symlink(fileSystemPath(path), failure);
    // A real file or folder fails here just as a missing path does, so an empty answer does not
    // mean that the place is free; `create` asks `standsAnything` next.
    if (failure)
        return std::nullopt;
    return QFile::decodeName(QByteArray::fromStdString(target.native()));
}

// Anything at all at `path`, a link that leads nowhere included.
bool standsAnything(const QString& path)
{
    std::error_code failure;
    return std::filesystem::exists(std::filesystem::symlink_status(fileSystemPath(path), failure));
}

QString describe(const QString& what, const QString& path, const std::error_code& failure)
{
    return QStringLiteral("Could not %1 %2: %3").arg(what, path, QString::fromStdString(failure.message()));
}

} // namespace

QString Outcome::text() const
{
    switch (kind) {
    case Kind::linked:
        return QStringLiteral("linked");
    case Kind::alreadyLinked:
        return QStringLiteral("already linked");
    case Kind::removed:
        return QStringLiteral("link removed");
    case Kind::skipped:
        break;
    }
    return QStringLiteral("skipped: ") + reason;
}

Outcome create(const QString& at, const QString& folder)
{
    const QString link = standardized(at);
    if (const auto destination = storedDestination(link)) {
        if (*destination == folder)
            return Outcome::alreadyLinked();
        return Outcome::skipped(link + " is a link to " + *destination);
    }
    if (standsAnything(link))
        return Outcome::skipped(link + " already exists");
    // Asked before any folder is made, so that an absent drive leaves no empty parent folders
    // behind. A correct link has already been answered above, even with the drive away.
    if (!QFileInfo(folder).isDir())
        return Outcome::skipped(folder + " is not available (drive not connected?)");

    std::error_code failure;
    const QString parent = QFileInfo(link).path();
    std::filesystem::create_directories(fileSystemPath(parent), failure);
    if (failure)
        return Outcome::skipped(describe(QStringLiteral("create the folder"), parent, failure));
    std::filesystem::create_directory_symlink(fileSystemPath(folder), fileSystemPath(link), failure);
    if (failure)
        return Outcome::skipped(describe(QStringLiteral("create the link"), link, failure));
    return Outcome::linked();
}

Outcome remove(const QString& at, const QString& pointingTo)
{
    const QString link = standardized(at);
    const auto destination = storedDestination(link);
    if (!destination)
        return Outcome::skipped("no link at " + link);
    if (*destination != pointingTo)
        return Outcome::skipped(link + " is a link to " + *destination + ", not ours");

    // Removing a link removes the link itself; what it leads to is not touched.
    std::error_code failure;
    std::filesystem::remove(fileSystemPath(link), failure);
    if (failure)
        return Outcome::skipped(describe(QStringLiteral("remove the link"), link, failure));
    return Outcome::removed();
}

} // namespace SiteLink
