#include "VintoraCore/Platform/FileMove.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>

std::optional<QString> renameWithoutReplacing(const QString& source, const QString& target)
{
    if (::renameat2(AT_FDCWD, QFile::encodeName(source).constData(), AT_FDCWD, QFile::encodeName(target).constData(),
                    RENAME_NOREPLACE)
        == 0)
        return std::nullopt;
    return QString::fromLocal8Bit(std::strerror(errno));
}
