#include "vintora/Models/PHPDraft.h"

#include "VintoraCore/Sites/SiteOperations.h"
#include "VintoraCore/Support/Blanks.h"

PHPDraft::PHPDraft(const std::optional<SiteEnvironment>& environment)
{
    if (!environment)
        return;
    version = environment->phpVersion;
    server = environment->server;
    frontController = environment->frontController;
    base = *environment;
    for (auto it = environment->iniOverrides.cbegin(); it != environment->iniOverrides.cend(); ++it)
        iniRows.append({.key = it.key(), .value = it.value()});
}

std::optional<SiteEnvironment> PHPDraft::environment() const
{
    if (version.isEmpty())
        return std::nullopt;
    QMap<QString, QString> overrides;
    for (const IniRow& row : iniRows) {
        const QString key = trimmedBlanks(row.key);
        if (!key.isEmpty())
            overrides.insert(key, trimmedBlanks(row.value));
    }
    return SiteOperations::servedBy({.phpVersion = version,
                                     .mode = base.mode,
                                     .iniOverrides = overrides,
                                     .server = base.server,
                                     .frontController = frontController},
                                    server);
}
