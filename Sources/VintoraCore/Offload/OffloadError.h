#pragma once

#include "VintoraCore/Support/Error.h"

#include <QString>

// Why an offload, a restore or a recovery failed, as the sentence the user reads. A refusal that has no kind of its
// own is `commandFailed`, which reads like the failure of a command run through the shell.
class OffloadError : public Error {
public:
    enum class Kind {
        driveNotMounted,
        insufficientSpace,
        fileTransferFailed,
        databaseExportFailed,
        databaseImportFailed,
        commandFailed,
        metadataNotFound,
        alreadyProcessing,
    };

    static OffloadError driveNotMounted(const QString& path);
    static OffloadError insufficientSpace(qint64 required, qint64 available);
    static OffloadError fileTransferFailed(const QString& detail);
    static OffloadError databaseExportFailed(const QString& detail);
    static OffloadError databaseImportFailed(const QString& detail);
    static OffloadError commandFailed(const QString& detail);
    static OffloadError metadataNotFound();
    static OffloadError alreadyProcessing();

    Kind kind() const noexcept { return m_kind; }

    // Bytes as gigabytes of 2^30 with one decimal, "1.5 GB", whatever the locale.
    static QString gigabytes(qint64 bytes);

private:
    OffloadError(Kind kind, const QString& message, Written written = Written::unknown);

    Kind m_kind;
};
