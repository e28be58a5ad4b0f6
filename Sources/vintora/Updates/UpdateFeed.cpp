/*
 * Reads the update announcement, compares versions and checks a signature with OpenSSL. parse
 * yields a feed only when its fields are usable, so callers need not test them again.
 * signatureVerifies stands apart from it, because the signature covers the archive's bytes, which
 * are fetched later.
 */
#include "vintora/Updates/UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVersionNumber>

#include <memory>

#include <openssl/evp.h>

std::optional<UpdateFeed> UpdateFeed::parse(const QByteArray& json)
{
    // Text that is not JSON, or whose top level is not an object, gives an empty object here and
    // fails the version test below.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const QString version = object.value(QStringLiteral("version")).toString();
    const QUrl address(object.value(QStringLiteral("address")).toString(), QUrl::StrictMode);
    const auto signature = QByteArray::fromBase64Encoding(
        object.value(QStringLiteral("signature")).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (version.isEmpty() || QVersionNumber::fromString(version).isNull() || !address.isValid() || address.isRelative()
        || !signature || signature.decoded.isEmpty())
        return std::nullopt;
    return UpdateFeed{version, address, *signature};
}

bool UpdateFeed::isNewerThan(const QString& current) const
{
    // Compares number by number: 0.305 is newer than 0.31, as 305 exceeds 31.
    return QVersionNumber::fromString(version) > QVersionNumber::fromString(current);
}

bool signatureVerifies(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey)
{
    constexpr qsizetype keySize = 32;
    constexpr qsizetype signatureSize = 64;
    if (publicKey.size() != keySize || signature.size() != signatureSize)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), keySize),
        EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // No digest is named, because Ed25519 hashes internally and OpenSSL expects null here.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // The result is 1 for a match, 0 for a mismatch and negative for other errors, so only 1 may
    // count as true.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
                            size_t(data.size()))
           == 1;
}
