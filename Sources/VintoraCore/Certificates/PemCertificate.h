#pragma once

#include <QSslCertificate>
#include <QString>

#include <optional>

// The certificate that PEM text holds: the lines between the markers, read as Base64 (characters outside its
// alphabet are skipped) and taken as DER. Nothing unless the text has a "-----BEGIN CERTIFICATE-----" line and the
// bytes are a certificate. Never throws.
std::optional<QSslCertificate> certificateFromPem(const QString& pem);
