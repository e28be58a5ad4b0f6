#include "VintoraCore/Privileged/Certificate.h"

#include <QStringList>

namespace {

struct Element {
    unsigned char tag;
    qsizetype contents; // where its contents start
    qsizetype end;      // one past its last byte
};

// The DER element at `at`, with definite lengths of up to three bytes; nothing when it would run past `limit`.
std::optional<Element> elementAt(const QByteArray& der, qsizetype at, qsizetype limit)
{
    if (limit - at < 2)
        return std::nullopt;
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(der[i]); };
    qsizetype length = byte(at + 1);
    qsizetype contents = at + 2;
    if (length >= 0x80) {
        const qsizetype count = length - 0x80;
        if (count < 1 || count > 3 || contents + count > limit)
            return std::nullopt;
        length = 0;
        for (qsizetype i = 0; i < count; ++i)
            length = length << 8 | byte(contents + i);
        contents += count;
    }
    if (contents + length > limit)
        return std::nullopt;
    return Element{byte(at), contents, contents + length};
}

constexpr unsigned char sequence = 0x30;
constexpr unsigned char bitString = 0x03;
constexpr unsigned char explicitVersion = 0xA0;

struct SignedPart {
    qsizetype serial; // where the serial number's element starts
    qsizetype issuer; // where the issuer's element starts
};

// Where the serial number and the issuer start in the to-be-signed part, after the explicit version when there is
// one; nothing when an element on the way cannot be read.
std::optional<SignedPart> signedPart(const QByteArray& der)
{
    const auto whole = elementAt(der, 0, der.size());
    const auto tbs = whole ? elementAt(der, whole->contents, der.size()) : std::nullopt;
    if (!tbs)
        return std::nullopt;
    qsizetype at = tbs->contents;
    if (at < der.size() && static_cast<unsigned char>(der[at]) == explicitVersion) {
        const auto version = elementAt(der, at, der.size());
        if (!version)
            return std::nullopt;
        at = version->end;
    }
    const auto serial = elementAt(der, at, der.size());
    const auto algorithm = serial ? elementAt(der, serial->end, der.size()) : std::nullopt;
    if (!algorithm)
        return std::nullopt;
    return SignedPart{at, algorithm->end};
}

} // namespace

std::optional<Certificate> Certificate::fromDER(const QByteArray& der)
{
    // Certificate ::= SEQUENCE { tbsCertificate SEQUENCE, signatureAlgorithm SEQUENCE, signatureValue BIT STRING }
    const auto whole = elementAt(der, 0, der.size());
    if (!whole || whole->tag != sequence || whole->end != der.size())
        return std::nullopt;
    qsizetype at = whole->contents;
    for (const unsigned char tag : {sequence, sequence, bitString}) {
        const auto part = elementAt(der, at, whole->end);
        if (!part || part->tag != tag)
            return std::nullopt;
        at = part->end;
    }
    if (at != whole->end)
        return std::nullopt;
    return Certificate(der);
}

std::optional<Certificate> Certificate::fromPEM(const QString& text)
{
    if (!text.contains(QLatin1StringView("-----BEGIN CERTIFICATE-----")))
        return std::nullopt;
    QString body;
    for (const auto& line : text.split(u'\n'))
        if (!line.startsWith(QLatin1StringView("-----")))
            body += line;
    const auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::Base64Encoding);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return fromDER(*decoded);
}

std::optional<QByteArray> Certificate::issuerOf(const QByteArray& der)
{
    const auto part = signedPart(der);
    const auto issuer = part ? elementAt(der, part->issuer, der.size()) : std::nullopt;
    if (!issuer)
        return std::nullopt;
    return der.mid(part->issuer, issuer->end - part->issuer);
}

std::optional<QByteArray> Certificate::serialNumberOf(const QByteArray& der)
{
    const auto part = signedPart(der);
    const auto serial = part ? elementAt(der, part->serial, der.size()) : std::nullopt;
    if (!serial)
        return std::nullopt;
    return der.mid(serial->contents, serial->end - serial->contents);
}

QByteArray Certificate::pem() const
{
    QByteArray text = "-----BEGIN CERTIFICATE-----\n";
    const QByteArray base64 = m_der.toBase64();
    for (qsizetype at = 0; at < base64.size(); at += 64)
        text += base64.mid(at, 64) + '\n';
    return text + "-----END CERTIFICATE-----\n";
}
