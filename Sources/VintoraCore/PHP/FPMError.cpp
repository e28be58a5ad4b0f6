#include "VintoraCore/PHP/FPMError.h"

#include <QStringList>

FPMError::FPMError(Kind kind, QString message, QMap<QString, QString> failed)
    : Error(std::move(message), kind == Kind::brewMissing ? Written::nothing : Written::unknown)
    , m_kind(kind)
    , m_failed(std::move(failed))
{
}

FPMError FPMError::unknownVersion(const QString& version)
{
    return {Kind::unknownVersion, QStringLiteral("PHP %1 is not in the catalog.").arg(version)};
}

FPMError FPMError::launchctl(const QString& message)
{
    return {Kind::launchctl, QStringLiteral("launchctl could not load PHP-FPM: ") + message};
}

FPMError FPMError::binaryMissing(const QString& program)
{
    return {Kind::binaryMissing, QStringLiteral("php-fpm is not installed or not executable at %1.").arg(program)};
}

FPMError FPMError::validationFailed(const QString& message)
{
    return {Kind::validationFailed, QStringLiteral("php-fpm rejected the generated configuration: ") + message};
}

FPMError FPMError::socketTooLong(const QString& socket)
{
    return {Kind::socketTooLong, QStringLiteral("Socket path is too long for a unix socket: ") + socket};
}

FPMError FPMError::failedVersions(const QMap<QString, QString>& messages)
{
    QStringList parts;
    // QMap keeps the versions in string order, so "10.0" comes before "8.3".
    for (auto entry = messages.begin(); entry != messages.end(); ++entry)
        parts.append(QStringLiteral("PHP %1: %2").arg(entry.key(), entry.value()));
    return {Kind::failedVersions, parts.join(QStringLiteral("; ")), messages};
}

FPMError FPMError::brewMissing()
{
    return {Kind::brewMissing, QStringLiteral("Homebrew is not installed.")};
}

bool mustRollBack(const std::exception& failure, const QSet<QString>& ownVersions)
{
    const auto* fpm = dynamic_cast<const FPMError*>(&failure);
    if (!fpm || fpm->kind() != FPMError::Kind::failedVersions)
        return true;
    const auto versions = fpm->failed().keys();
    return std::any_of(versions.begin(), versions.end(),
                       [&](const QString& version) { return ownVersions.contains(version); });
}

bool configWasWritten(const std::exception& failure)
{
    const auto* error = dynamic_cast<const Error*>(&failure);
    return !error || !error->wroteNothing();
}
