#include "VintoraCore/Records/PoolName.h"

#include <QCryptographicHash>

QString poolName(const QString& site)
{
    const QByteArray digest = QCryptographicHash::hash(site.toLower().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("s-") + QString::fromLatin1(digest.toHex().left(12));
}
