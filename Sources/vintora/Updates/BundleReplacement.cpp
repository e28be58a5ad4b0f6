/*
 * Swaps an app bundle for the one in an archive by unpacking into a staging folder and then
 * renaming twice. Until the first rename the installed app is untouched, so a failed unpacking
 * needs no undoing. The staging folder deletes itself when the function ends, by return or by
 * exception, and takes whatever is still inside with it.
 */
#include "vintora/Updates/BundleReplacement.h"

#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/Quoting.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

void replaceBundle(const QString& archive, const QString& bundle, CommandRunning& runner)
{
    replaceBundle(archive, bundle, runner,
                  [](const QString& from, const QString& to) { return QDir().rename(from, to); });
}

void replaceBundle(const QString& archive, const QString& bundle, CommandRunning& runner, const Renaming& rename)
{
    const QFileInfo current(bundle);
    // On the bundle's own file system, so that both renames stay renames.
    QTemporaryDir staging(current.absolutePath() + QStringLiteral("/.update-XXXXXX"));
    if (!staging.isValid())
        throw Error(QStringLiteral("The update could not be unpacked: ") + staging.errorString());
    runner.run(QStringLiteral("/usr/bin/tar -xzf ") + shellQuoted(archive) + QStringLiteral(" -C ")
               + shellQuoted(staging.path()));
    // For "/Applications/Vintora.app" this is a path like
    // "/Applications/.update-ab12CD/Vintora.app", so the archive's folder must bear the installed
    // bundle's current name.
    const QString unpacked = staging.path() + u'/' + current.fileName();
    if (!QFileInfo(unpacked + QStringLiteral("/Contents/MacOS")).isDir())
        throw Error(QStringLiteral("The update does not hold ") + current.fileName() + QStringLiteral("."));

    // Inside the staging folder, so the old app is deleted along with it once the new one is in
    // place.
    const QString aside = staging.path() + QStringLiteral("/previous");
    if (!rename(bundle, aside))
        throw Error(QStringLiteral("The app could not be moved aside for the update."));
    if (rename(unpacked, bundle))
        return;
    // Must come before the staging folder goes, which would take the old app with it.
    if (rename(aside, bundle))
        throw Error(QStringLiteral("The update could not be put in place; the app is unchanged."));
    // The folder aside holds the only copy of the app now.
    staging.setAutoRemove(false);
    throw Error(QStringLiteral("The update could not be put in place, and the app could not be moved back. It is "
                               "kept in %1; move it to %2 by hand.")
                    .arg(aside, bundle));
}
