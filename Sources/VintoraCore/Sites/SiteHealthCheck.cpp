#include "VintoraCore/Sites/SiteHealthCheck.h"

#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/Error.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace SiteHealthCheck {

QList<MissingSite> missingSites(const QList<Domain>& domains, const QMap<QString, OffloadRecord>& offloads)
{
    QList<MissingSite> missing;
    for (const Domain& site : domains) {
        if (offloads.contains(site.name) || QFileInfo(site.path).isDir())
            continue;
        missing.append({site.name, site.path});
    }
    return missing;
}

void createPlaceholder(const MissingSite& site)
{
    std::error_code failure;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(site.path).toStdString()), failure);
    if (failure || !QFileInfo(site.path).isDir())
        throw Error(QStringLiteral("Could not create the folder %1: %2")
                        .arg(site.path, failure ? QString::fromStdString(failure.message())
                                                : QStringLiteral("something else is in its place")));

    const QString page = site.path + QStringLiteral("/index.html");
    if (QFileInfo::exists(page))
        return;
    writeAtomically(page, placeholderPage(site).toUtf8());
}

QString placeholderPage(const MissingSite& site)
{
    const QString name = site.name.toHtmlEscaped();
    return QStringLiteral("<!doctype html>\n<meta charset=\"utf-8\">\n<title>") + name
           + QStringLiteral("</title>\n<body style=\"font-family: -apple-system, sans-serif; margin: 4rem auto; "
                            "max-width: 40rem;\">\n<h1>")
           + name + QStringLiteral("</h1>\n<p>Placeholder created by Vintora. The original document root at\n<code>")
           + site.path.toHtmlEscaped()
           + QStringLiteral("</code> was missing, so this folder was recreated to let Apache start.</p>\n<p>Restore "
                            "your project files here, or point the site at a new folder with Relocate\u2026.</p>\n"
                            "</body>");
}

} // namespace SiteHealthCheck
