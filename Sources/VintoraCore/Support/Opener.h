#pragma once

#include "VintoraCore/Support/CommandRunning.h"

#include <QString>
#include <QUrl>

// Hands links and folders to the desktop through /usr/bin/open: a link to the default browser, a folder to the
// Finder, a folder to another application. Every call returns once `open` has passed the item on and throws
// `CommandFailed` when it could not. Paths must be absolute and links must have a scheme, or `open` could read them
// as options or file names: anything else throws `Error` and runs nothing.
class Opener {
public:
    // `runner` must outlive this.
    explicit Opener(CommandRunning& runner);

    static Opener& shared();

    void openURL(const QUrl& url) const;
    // Opens `folder` in the Finder.
    void openFolder(const QString& folder) const;
    // Shows `path` selected in its folder in the Finder.
    void reveal(const QString& path) const;
    // Opens `path` with the application of `bundleIdentifier` ("com.apple.Terminal").
    void openWith(const QString& bundleIdentifier, const QString& path) const;

private:
    CommandRunning& m_runner;
};
