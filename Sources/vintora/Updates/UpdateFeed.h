#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The small document that announces the latest version: {"version": "0.305", "address": "<archive>",
// "signature": "<base64>"}. The archive is a gzipped tar of the app bundle, and the signature is the Ed25519
// signature of the archive's bytes.
struct UpdateFeed {
    QString version;
    QUrl address;
    QByteArray signature;

    // Nothing for a document without all three, with an address that is not absolute, or a signature that is not
    // base64.
    static std::optional<UpdateFeed> parse(const QByteArray& json);

    bool isNewerThan(const QString& version) const;
};

// Whether `signature` is the Ed25519 signature of `data` under the 32-byte `publicKey`. False for a key or a
// signature of the wrong form.
bool signatureVerifies(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);
