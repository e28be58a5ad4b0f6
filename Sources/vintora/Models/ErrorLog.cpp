#include "vintora/Models/ErrorLog.h"

#include "VintoraCore/Support/Error.h"

#include <QFile>
#include <QFileInfo>

std::optional<QString> openErrorLog(const QString& log, const std::function<void(const QString& path)>& open)
{
    if (!QFileInfo::exists(log) && !QFile(log).open(QIODevice::WriteOnly))
        return QStringLiteral("There is no error log to show: %1 does not exist and could not be created. Apache "
                              "writes it again when it restarts.")
            .arg(log);
    try {
        open(log);
    } catch (const Error& error) {
        return QStringLiteral("The error log could not be opened: ") + error.message();
    }
    return std::nullopt;
}
