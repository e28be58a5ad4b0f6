#pragma once

#include "VintoraCore/Support/Error.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <exception>

// What went wrong with PHP-FPM, in the words the user reads.
class FPMError : public Error {
public:
    enum class Kind {
        unknownVersion,
        launchctl,
        binaryMissing,
        validationFailed,
        socketTooLong,
        failedVersions,
        brewMissing
    };

    static FPMError unknownVersion(const QString& version);
    static FPMError launchctl(const QString& message);
    static FPMError binaryMissing(const QString& program);
    static FPMError validationFailed(const QString& message);
    static FPMError socketTooLong(const QString& socket);
    // Version to its message. A sync that throws this has handled every other version.
    static FPMError failedVersions(const QMap<QString, QString>& messages);
    // Says that nothing was written, which is what the save road needs to know of it.
    static FPMError brewMissing();

    Kind kind() const { return m_kind; }
    // The versions of `failedVersions`, with their messages; empty for the other kinds.
    const QMap<QString, QString>& failed() const { return m_failed; }

private:
    FPMError(Kind kind, QString message, QMap<QString, QString> failed = {});

    Kind m_kind;
    QMap<QString, QString> m_failed;
};

// Whether a front end must undo the change it saved, given the PHP versions its change touched: a failure of other
// versions only leaves its own change standing, any other failure does not.
bool mustRollBack(const std::exception& failure, const QSet<QString>& ownVersions);

// Whether the site configuration was written although the save failed with `failure`: no for whatever stopped the
// save before its write (no Homebrew, a certificate, nginx not ready, Apache's modules), which say so by writing
// nothing; yes for the rest, the PHP versions that failed among them.
bool configWasWritten(const std::exception& failure);
