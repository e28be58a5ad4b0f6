#include "vintora/Theme/DefaultsWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSettings>

DefaultsWatcher::DefaultsWatcher(QSettings& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_watcher(new QFileSystemWatcher(this))
{
    // The folder too: a settings file is replaced by a rename, which ends the watch on the file itself.
    const QString folder = QFileInfo(m_defaults.fileName()).absolutePath();
    QDir().mkpath(folder);
    m_watcher->addPath(folder);
    watchFile();
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &DefaultsWatcher::reread);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &DefaultsWatcher::reread);
}

void DefaultsWatcher::watchFile()
{
    const QString file = m_defaults.fileName();
    if (QFileInfo::exists(file) && !m_watcher->files().contains(file))
        m_watcher->addPath(file);
}

void DefaultsWatcher::reread()
{
    watchFile();
    m_defaults.sync();
    emit changed();
}
