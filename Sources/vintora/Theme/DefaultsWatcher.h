#pragma once

#include <QObject>

class QFileSystemWatcher;
class QSettings;

// Tells when the file behind `defaults` was written, by this program or another, after reading it again. Whoever
// switches the system between light and dark writes "AppleInterfaceStyle" there, so the app follows at once.
// `defaults` must outlive the watcher. Main thread only.
class DefaultsWatcher : public QObject {
    Q_OBJECT

public:
    explicit DefaultsWatcher(QSettings& defaults, QObject* parent = nullptr);

signals:
    void changed();

private:
    void watchFile();
    void reread();

    QSettings& m_defaults;
    QFileSystemWatcher* m_watcher;
};
