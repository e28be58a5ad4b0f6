#include "VintoraCore/Offload/OffloadError.h"

OffloadError::OffloadError(Kind kind, const QString& message, Written written)
    : Error(message, written)
    , m_kind(kind)
{
}

QString OffloadError::gigabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1073741824.0, 'f', 1) + QStringLiteral(" GB");
}

OffloadError OffloadError::driveNotMounted(const QString& path)
{
    return {Kind::driveNotMounted, QStringLiteral("Drive is not accessible at: ") + path, Written::nothing};
}

OffloadError OffloadError::insufficientSpace(qint64 required, qint64 available)
{
    return {Kind::insufficientSpace,
            QStringLiteral("Insufficient space: need %1, have %2 free").arg(gigabytes(required), gigabytes(available)),
            Written::nothing};
}

OffloadError OffloadError::fileTransferFailed(const QString& detail)
{
    return {Kind::fileTransferFailed, QStringLiteral("File transfer failed: ") + detail};
}

OffloadError OffloadError::databaseExportFailed(const QString& detail)
{
    return {Kind::databaseExportFailed, QStringLiteral("Database export failed: ") + detail};
}

OffloadError OffloadError::databaseImportFailed(const QString& detail)
{
    return {Kind::databaseImportFailed, QStringLiteral("Database import failed: ") + detail};
}

OffloadError OffloadError::commandFailed(const QString& detail)
{
    return {Kind::commandFailed, QStringLiteral("Command failed: ") + detail};
}

OffloadError OffloadError::metadataNotFound()
{
    return {Kind::metadataNotFound,
            QStringLiteral("offload.json not found at the offload path. Was the drive modified or is it unmounted?"),
            Written::nothing};
}

OffloadError OffloadError::alreadyProcessing()
{
    return {Kind::alreadyProcessing, QStringLiteral("An offload or restore operation is already in progress."),
            Written::nothing};
}
