#include "VintoraCore/Records/RecentLinks.h"

#include "VintoraCore/Records/VintoraFolders.h"
#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

QString RecentLinks::defaultPath()
{
    return vintoraConfigFile(QStringLiteral("recent-links.json"));
}

QList<QUrl> RecentLinks::all(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(in.readAll());
    QList<QUrl> links;
    for (const QJsonValue& entry : document.array()) {
        if (!entry.isString())
            return {};
        const QUrl link(entry.toString(), QUrl::StrictMode);
        if (link.isValid() && !link.isEmpty())
            links.append(link);
    }
    return links;
}

void RecentLinks::record(const QUrl& link, const QString& file)
{
    // Stored fully encoded: the decoded form of a link with an escaped blank would not read back as a link.
    const QString newest = link.toString(QUrl::FullyEncoded);
    QStringList texts{newest};
    for (const QUrl& older : all(file))
        if (older.toString(QUrl::FullyEncoded) != newest)
            texts.append(older.toString(QUrl::FullyEncoded));
    texts = texts.mid(0, limit);
    QDir().mkpath(QFileInfo(file).path());
    ignoringFailure("the recent link is not kept", [&] {
        writeAtomically(file, QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
    });
}
