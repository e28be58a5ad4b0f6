#include "vintora/Settings/BundleReplacement.h"

#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/Quoting.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

void replaceBundle(const QString& archive, const QString& bundle, CommandRunning& runner)
{
    const QFileInfo current(bundle);
    // On the bundle's own file system, so that both renames stay renames.
    QTemporaryDir staging(current.absolutePath() + QStringLiteral("/.update-XXXXXX"));
    if (!staging.isValid())
        throw Error(QStringLiteral("The update could not be unpacked: ") + staging.errorString());
    runner.run(QStringLiteral("/usr/bin/tar -xzf ") + shellQuoted(archive) + QStringLiteral(" -C ")
               + shellQuoted(staging.path()));
    const QString unpacked = staging.path() + u'/' + current.fileName();
    if (!QFileInfo(unpacked + QStringLiteral("/Contents/MacOS")).isDir())
        throw Error(QStringLiteral("The update does not hold ") + current.fileName() + QStringLiteral("."));

    const QString aside = staging.path() + QStringLiteral("/previous");
    if (!QDir().rename(bundle, aside))
        throw Error(QStringLiteral("The app could not be moved aside for the update."));
    if (!QDir().rename(unpacked, bundle)) {
        QDir().rename(aside, bundle);
        throw Error(QStringLiteral("The update could not be put in place; the app is unchanged."));
    }
}
