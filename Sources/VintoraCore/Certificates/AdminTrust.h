#pragma once

#include "VintoraCore/Support/Clock.h"
#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Support/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <optional>

// Trusts certificate authorities for SSL in the administrator trust settings of macOS, through `security`. The
// system asks an administrator to authorise each change itself, so several authorities are written as one merged
// document when that can be done: one authorisation for all of them.
class AdminTrust {
public:
    // The system refused: "Privileged action failed: macOS did not trust the local certificate authority: " and why.
    class Failure : public Error {
    public:
        explicit Failure(QString reason);

        const QString& reason() const noexcept { return m_reason; }

    private:
        QString m_reason;
    };

    // The trust settings, or a certificate, are not of the shape that a merge can work on.
    class Unreadable : public Error {
    public:
        Unreadable();
    };

    // `runner` and `clock` must outlive it.
    AdminTrust(CommandRunning& runner, Clock& clock);

    static AdminTrust& shared();

    // Trusts each of `certificates` as a root for SSL. Two or more are first written as one merged document; when
    // the present settings cannot be read or merged, or the import fails for another reason than a refusal, they are
    // trusted one by one, each asking for its own authorisation. Throws `Failure` at the first refusal; those
    // trusted before it stay trusted. An empty list does nothing.
    void set(const QList<QSslCertificate>& certificates) const;

    // The administrator trust settings `existing` (none when there are none yet), in the form that `security
    // trust-settings-export` writes, with an entry that trusts each of `certificates` as a root for SSL, stamped
    // `date`. Every other key and entry is kept; an entry for the same certificate is replaced. Throws the reader's
    // `Error` for data that is no property list, and `Unreadable` for settings of another shape or a certificate
    // whose issuer or serial number cannot be found.
    static QByteArray merged(const std::optional<QByteArray>& existing, const QList<QSslCertificate>& certificates,
                             const QDateTime& date);

    // The DER encoding of the certificate's issuer name, tag and length included, as `der` holds it; nothing when
    // the certificate is cut short or its lengths do not fit.
    static std::optional<QByteArray> issuer(const QByteArray& der);
    // The contents of the certificate's serial number, as the system hands them out.
    static std::optional<QByteArray> serialNumber(const QByteArray& der);
    // The key of a certificate's entry: the SHA-1 of its DER as 40 upper-case hexadecimal digits.
    static QString digestKey(const QSslCertificate& certificate);

private:
    // True when the merged document was imported, false when the certificates must be trusted one by one.
    bool setTogether(const QList<QSslCertificate>& certificates) const;
    void setAlone(const QSslCertificate& certificate) const;
    // The administrator trust settings, exported to `path` and read back; none when there are none yet.
    std::optional<QByteArray> exportedSettings(const QString& path) const;

    CommandRunning& m_runner;
    Clock& m_clock;
};
