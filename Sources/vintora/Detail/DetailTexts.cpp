#include "vintora/Detail/DetailTexts.h"

#include "VintoraCore/Support/ByteCount.h"

#include <QFileInfo>

QString statusText(const Domain& site, const SiteState& state)
{
    QStringList parts;
    if (state.offloaded)
        parts.append(QStringLiteral("Offloaded"));
    else if (state.folderMissing)
        parts.append(QStringLiteral("Missing folder"));
    parts.append(site.sslEnabled ? QStringLiteral("HTTPS") : QStringLiteral("HTTP"));
    parts.append(site.sslEnabled ? QStringLiteral(":443") : QStringLiteral(":80"));
    if (state.environment && !state.environment->phpVersion.isEmpty()) {
        parts.append(QStringLiteral("PHP ") + state.environment->phpVersion);
        if (state.environment->usesNginx())
            parts.append(QStringLiteral("nginx"));
    }
    return parts.join(QStringLiteral(" · "));
}

ThemeToken statusDot(const SiteState& state)
{
    if (state.offloaded)
        return ThemeToken::accent;
    return state.folderMissing ? ThemeToken::statusError : ThemeToken::statusOK;
}

QString diskText(const SiteSizeStore::Snapshot& sizes, bool measuring)
{
    if (sizes.files)
        return formattedByteCount(*sizes.files);
    return measuring ? QStringLiteral("Calculating…") : QStringLiteral("—");
}

QString databaseText(const SiteSizeStore::Snapshot& sizes, bool measuring)
{
    if (!sizes.hasDatabase)
        return !sizes.database && measuring ? QStringLiteral("Sniffing DB…") : QStringLiteral("N/A");
    if (!sizes.database)
        return measuring ? QStringLiteral("Calculating…") : QStringLiteral("—");
    return *sizes.database < 1 ? QStringLiteral("DB Not Found") : formattedByteCount(*sizes.database);
}

QString folderOf(const QString& file)
{
    return QFileInfo(file).absolutePath();
}
