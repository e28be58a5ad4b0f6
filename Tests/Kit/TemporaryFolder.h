#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A folder that lives as long as the test, with small helpers to lay files in it.
class TemporaryFolder {
public:
    TemporaryFolder();

    QString path() const { return m_folder.path(); }
    // The absolute path of `relative` inside the folder.
    QString file(const QString& relative) const;
    // Writes `content` to `relative`, making the folders on the way, and returns its absolute path.
    QString write(const QString& relative, const QByteArray& content) const;
    QByteArray read(const QString& relative) const;

private:
    QTemporaryDir m_folder;
};
