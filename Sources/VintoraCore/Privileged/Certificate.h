#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// An X.509 certificate, as its DER bytes.
class Certificate {
public:
    // The certificate in PEM text: nothing unless the text holds "-----BEGIN CERTIFICATE-----" and the Base64 between
    // the marker lines (characters outside the alphabet ignored) decodes to the shape of a certificate.
    static std::optional<Certificate> fromPEM(const QString& text);
    // Nothing unless `der` is one DER sequence, exactly as long as the bytes, of the three parts of a certificate.
    static std::optional<Certificate> fromDER(const QByteArray& der);

    // The issuer name as `der` encodes it, tag and length included, and the contents of the serial number: what the
    // system keys a certificate's trust settings by. Nothing when the bytes are cut short before them or a length
    // does not fit.
    static std::optional<QByteArray> issuerOf(const QByteArray& der);
    static std::optional<QByteArray> serialNumberOf(const QByteArray& der);

    const QByteArray& der() const noexcept { return m_der; }
    QByteArray pem() const;

    friend bool operator==(const Certificate&, const Certificate&) = default;

private:
    explicit Certificate(QByteArray der)
        : m_der(std::move(der))
    {
    }

    QByteArray m_der;
};
