#include "Kit/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TemporaryFolder::TemporaryFolder()
{
    if (!m_folder.isValid())
        ADD_FAILURE() << "no temporary folder: " << m_folder.errorString().toStdString();
}

QString TemporaryFolder::file(const QString& relative) const
{
    return m_folder.filePath(relative);
}

QString TemporaryFolder::write(const QString& relative, const QByteArray& content) const
{
    const QString target = file(relative);
    QDir().mkpath(QFileInfo(target).path());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size())
        ADD_FAILURE() << "cannot write " << target.toStdString();
    return target;
}

QByteArray TemporaryFolder::read(const QString& relative) const
{
    QFile in(file(relative));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}
