#include "VintoraCore/Certificates/AdminTrust.h"

#include "VintoraCore/Support/CommandFailed.h"
#include "VintoraCore/Support/PropertyList.h"
#include "VintoraCore/Support/Quoting.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVariantMap>

namespace {

const QString security = QStringLiteral("/usr/bin/security");

// The object identifier of the system's SSL policy, 1.2.840.113635.100.1.3, as DER contents.
const QByteArray sslPolicy = QByteArray::fromHex("2A864886F763640103");

// What `security` says for the statuses that mean that the person or the system refused the authorisation:
// errSecUserCanceled (-128), errSecAuthFailed (-25293) and errAuthorizationCanceled (-60006).
const QRegularExpression refusal(QStringLiteral("canceled the operation|cancell?ed by the user|passphrase you entered "
                                                "is not correct|(?<![0-9])-(?:128|25293|60006)(?![0-9])"),
                                 QRegularExpression::CaseInsensitiveOption);

const QString noTrustSettings = QStringLiteral("No Trust Settings were found");

bool isRefusal(const QString& detail)
{
    return refusal.match(detail).hasMatch();
}

// The system's message in what `security` printed, without the name of the call that it puts in front.
QString reasonOf(const CommandFailed& failure)
{
    static const QRegularExpression callName(QStringLiteral("^(?:security:\\s*)?(?:Sec|cssm)\\w*:\\s*"));
    QString reason = failure.detail().trimmed();
    reason.remove(callName);
    return reason.isEmpty() ? QStringLiteral("security failed without saying why") : reason;
}

bool isIntegerOne(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong() == 1;
    default:
        return false;
    }
}

QVariantMap entry(const QSslCertificate& certificate, const QDateTime& date)
{
    const QByteArray der = certificate.toDer();
    const auto issuer = AdminTrust::issuer(der);
    const auto serial = AdminTrust::serialNumber(der);
    if (!issuer || !serial)
        throw AdminTrust::Unreadable();
    const QVariantMap settings{{QStringLiteral("kSecTrustSettingsPolicy"), sslPolicy},
                               {QStringLiteral("kSecTrustSettingsPolicyName"), QStringLiteral("sslServer")},
                               {QStringLiteral("kSecTrustSettingsResult"), 1}};
    return {{QStringLiteral("issuerName"), *issuer},
            {QStringLiteral("serialNumber"), *serial},
            {QStringLiteral("modDate"), date},
            {QStringLiteral("trustSettings"), QVariantList{settings}}};
}

// One element of DER: where its tag, its contents and its end stand.
struct Element {
    qsizetype start = 0;
    qsizetype contents = 0;
    qsizetype end = 0;
};

// The element at `position`, when its length can be read and it ends inside `der`. Lengths of up to three bytes are
// enough for any certificate.
std::optional<Element> elementAt(const QByteArray& der, qsizetype position)
{
    if (position < 0 || der.size() - position < 2)
        return std::nullopt;
    const auto byte = [&](qsizetype index) { return static_cast<quint8>(der[index]); };
    qsizetype contents = position + 2;
    qsizetype length = byte(position + 1);
    if (length >= 0x80) {
        const qsizetype count = length - 0x80;
        if (count < 1 || count > 3 || der.size() - contents < count)
            return std::nullopt;
        length = 0;
        for (qsizetype index = 0; index < count; ++index)
            length = length << 8 | byte(contents + index);
        contents += count;
    }
    if (der.size() - contents < length)
        return std::nullopt;
    return Element{.start = position, .contents = contents, .end = contents + length};
}

struct SignedPart {
    Element serial;
    Element issuer;
};

// The serial number and the issuer inside the to-be-signed part of a certificate, after its explicit version.
std::optional<SignedPart> signedPart(const QByteArray& der)
{
    const auto certificate = elementAt(der, 0);
    const auto tbs = certificate ? elementAt(der, certificate->contents) : std::nullopt;
    if (!tbs)
        return std::nullopt;
    qsizetype position = tbs->contents;
    if (position < der.size() && static_cast<quint8>(der[position]) == 0xA0) {
        const auto version = elementAt(der, position);
        if (!version)
            return std::nullopt;
        position = version->end;
    }
    const auto serial = elementAt(der, position);
    const auto algorithm = serial ? elementAt(der, serial->end) : std::nullopt;
    const auto issuer = algorithm ? elementAt(der, algorithm->end) : std::nullopt;
    if (!issuer)
        return std::nullopt;
    return SignedPart{.serial = *serial, .issuer = *issuer};
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()), Error::Written::nothing);
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw Error(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()), Error::Written::nothing);
}

} // namespace

AdminTrust::Failure::Failure(QString reason)
    : Error(QStringLiteral("Privileged action failed: macOS did not trust the local certificate authority: ") + reason)
    , m_reason(std::move(reason))
{
}

AdminTrust::Unreadable::Unreadable()
    : Error(QStringLiteral("The trust settings cannot be merged."), Written::nothing)
{
}

AdminTrust::AdminTrust(CommandRunning& runner, Clock& clock)
    : m_runner(runner)
    , m_clock(clock)
{
}

AdminTrust& AdminTrust::shared()
{
    static AdminTrust trust(ShellRunner::shared(), Clock::system());
    return trust;
}

void AdminTrust::set(const QList<QSslCertificate>& certificates) const
{
    if (certificates.size() >= 2 && setTogether(certificates))
        return;
    for (const auto& certificate : certificates)
        setAlone(certificate);
}

bool AdminTrust::setTogether(const QList<QSslCertificate>& certificates) const
{
    const QTemporaryDir folder;
    const QString document = folder.filePath(QStringLiteral("merged.plist"));
    try {
        if (!folder.isValid())
            throw Error(QStringLiteral("Could not make a temporary folder: ") + folder.errorString());
        const auto existing = exportedSettings(folder.filePath(QStringLiteral("exported.plist")));
        writeFile(document, merged(existing, certificates, m_clock.now()));
    } catch (const Error&) {
        return false; // one authorisation per certificate still works, and reports its own failure
    }

    try {
        m_runner.run(security + QStringLiteral(" trust-settings-import -d ") + shellQuoted(document));
        return true;
    } catch (const CommandFailed& failure) {
        if (isRefusal(failure.detail()))
            throw Failure(reasonOf(failure));
        return false;
    }
}

std::optional<QByteArray> AdminTrust::exportedSettings(const QString& path) const
{
    try {
        m_runner.run(security + QStringLiteral(" trust-settings-export -d ") + shellQuoted(path));
    } catch (const CommandFailed& failure) {
        if (failure.detail().contains(noTrustSettings))
            return std::nullopt;
        throw;
    }
    return readFile(path);
}

void AdminTrust::setAlone(const QSslCertificate& certificate) const
{
    const QTemporaryDir folder;
    if (!folder.isValid())
        throw Error(QStringLiteral("Could not make a temporary folder: ") + folder.errorString(),
                    Error::Written::nothing);
    const QString path = folder.filePath(QStringLiteral("authority.pem"));
    writeFile(path, certificate.toPem());
    try {
        m_runner.run(security
                     + QStringLiteral(" add-trusted-cert -d -r trustRoot -k /Library/Keychains/System.keychain -p ssl ")
                     + shellQuoted(path));
    } catch (const CommandFailed& failure) {
        throw Failure(reasonOf(failure));
    }
}

QByteArray AdminTrust::merged(const std::optional<QByteArray>& existing, const QList<QSslCertificate>& certificates,
                              const QDateTime& date)
{
    QVariantMap document{{QStringLiteral("trustVersion"), 1}, {QStringLiteral("trustList"), QVariantMap()}};
    if (existing) {
        const QVariant parsed = readPropertyList(*existing);
        if (parsed.typeId() != QMetaType::QVariantMap)
            throw Unreadable();
        document = parsed.toMap();
        if (document.isEmpty() || !isIntegerOne(document.value(QStringLiteral("trustVersion")))
            || document.value(QStringLiteral("trustList")).typeId() != QMetaType::QVariantMap)
            throw Unreadable();
    }

    QVariantMap list = document.value(QStringLiteral("trustList")).toMap();
    for (const auto& certificate : certificates)
        list.insert(digestKey(certificate), entry(certificate, date));
    document.insert(QStringLiteral("trustList"), list);
    return propertyListXml(document);
}

std::optional<QByteArray> AdminTrust::issuer(const QByteArray& der)
{
    const auto part = signedPart(der);
    if (!part)
        return std::nullopt;
    return der.mid(part->issuer.start, part->issuer.end - part->issuer.start);
}

std::optional<QByteArray> AdminTrust::serialNumber(const QByteArray& der)
{
    const auto part = signedPart(der);
    if (!part)
        return std::nullopt;
    return der.mid(part->serial.contents, part->serial.end - part->serial.contents);
}

QString AdminTrust::digestKey(const QSslCertificate& certificate)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha1).toHex().toUpper());
}
