#include "VintoraCore/Certificates/PemCertificate.h"

#include <QStringList>

std::optional<QSslCertificate> certificateFromPem(const QString& pem)
{
    if (!pem.contains(QLatin1String("-----BEGIN CERTIFICATE-----")))
        return std::nullopt;
    QString body;
    for (const auto& line : pem.split(u'\n')) {
        if (!line.startsWith(QLatin1String("-----")))
            body += line;
    }
    const QByteArray der = QByteArray::fromBase64(body.toLatin1());
    if (der.isEmpty())
        return std::nullopt;
    QSslCertificate certificate(der, QSsl::Der);
    if (certificate.isNull())
        return std::nullopt;
    return certificate;
}
