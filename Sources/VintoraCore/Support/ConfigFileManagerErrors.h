#pragma once

#include "VintoraCore/Support/Error.h"

#include <QString>

// The failures of every route that writes the site list, prompts for a password, asks the root helper or restarts
// Apache. The message is what the user reads.

// The administrator prompt could not run its script, or the user cancelled it. The message is shown unchanged. A
// cancelled dialog ran nothing.
class AppleScriptFailed : public Error {
public:
    explicit AppleScriptFailed(const QString& message, Written written = Written::unknown);
};

// A root helper job refused or failed, or several-accounts mode refuses the list; `detail` is what was said. Reads
// "Privileged action failed: <detail>".
class PrivilegedHelperFailed : public Error {
public:
    explicit PrivilegedHelperFailed(QString detail);

    const QString& detail() const noexcept { return m_detail; }

private:
    QString m_detail;
};

// The files are in place, but Apache refused to restart with them; `restartOutput` is what Apache said, for the
// diagnosis. Reads "Config was written, but the Apache restart failed: <output>".
class ApacheRestartFailed : public Error {
public:
    explicit ApacheRestartFailed(QString output);

    const QString& restartOutput() const noexcept { return m_output; }

private:
    QString m_output;
};

// A site name or folder cannot be written into configuration. The message is shown unchanged; nothing was written.
class UnsafeSite : public Error {
public:
    explicit UnsafeSite(const QString& message);
};
