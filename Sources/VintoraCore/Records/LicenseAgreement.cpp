#include "VintoraCore/Records/LicenseAgreement.h"

#include "VintoraCore/Records/VintoraFolders.h"
#include "VintoraCore/Support/ConfigText.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/JsonFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>
#include <QTimeZone>

std::optional<LicenseAgreement> LicenseAgreement::fromText(const QString& text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|[\\n\\v\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    static const QRegularExpression edgeBlanks(QStringLiteral("^[\\h]+|[\\h]+$"));
    for (const QString& line : text.split(lineBreaks)) {
        if (line.startsWith(QStringLiteral("Version ")))
            return LicenseAgreement{text, line.mid(8).remove(edgeBlanks)};
    }
    return std::nullopt;
}

std::optional<LicenseAgreement> LicenseAgreement::fromFile(const QString& path)
{
    const std::optional<QString> text = readUtf8File(path);
    if (!text)
        return std::nullopt;
    return fromText(*text);
}

const std::optional<LicenseAgreement>& LicenseAgreement::bundled()
{
    static const std::optional<LicenseAgreement> terms = []() -> std::optional<LicenseAgreement> {
        if (!QCoreApplication::instance())
            return std::nullopt;
        return fromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/LICENSE"));
    }();
    return terms;
}

LicenseAcceptanceStore::LicenseAcceptanceStore(QString file)
    : m_file(std::move(file))
{
}

const LicenseAcceptanceStore& LicenseAcceptanceStore::shared()
{
    static const LicenseAcceptanceStore store(vintoraConfigFile(QStringLiteral("license-agreement.json")));
    return store;
}

std::optional<LicenseAcceptance> LicenseAcceptanceStore::acceptance() const
{
    QJsonObject record;
    try {
        record = readJsonObject(m_file);
    } catch (const Error&) {
        // No record, or one that cannot be read, asks for the terms again.
        return std::nullopt;
    }
    const QJsonValue version = record.value(QStringLiteral("version"));
    const QJsonValue acceptedAt = record.value(QStringLiteral("acceptedAt"));
    const QJsonValue appVersion = record.value(QStringLiteral("appVersion"));
    if (!version.isString() || !acceptedAt.isString() || !appVersion.isString())
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(acceptedAt.toString(), Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    return LicenseAcceptance{version.toString(), at, appVersion.toString()};
}

bool LicenseAcceptanceStore::needsAcceptance(const std::optional<LicenseAgreement>& agreement) const
{
    if (!agreement)
        return false;
    const auto accepted = acceptance();
    return !accepted || accepted->version != agreement->version;
}

void LicenseAcceptanceStore::accept(const LicenseAgreement& agreement, const QDateTime& at,
                                    const QString& appVersion) const
{
    const QDateTime utc = at.toTimeZone(QTimeZone::utc());
    writeJsonFile(m_file,
                  QJsonObject{{QStringLiteral("version"), agreement.version},
                              {QStringLiteral("acceptedAt"), utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))},
                              {QStringLiteral("appVersion"), appVersion}});
}
