#include "VintoraCore/Platform/FileMove.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <stdio.h>

std::optional<QString> renameWithoutReplacing(const QString& source, const QString& target)
{
    if (::renamex_np(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), RENAME_EXCL) == 0)
        return std::nullopt;
    return QString::fromLocal8Bit(std::strerror(errno));
}
