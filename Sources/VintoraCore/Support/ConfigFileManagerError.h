#pragma once

#include "VintoraCore/Support/Error.h"

#include <optional>

// The failures of every route that writes, prompts, asks the root helper or restarts Apache for the site list. The
// message is what the user reads; `kind` lets a caller tell a failed restart (whose output the diagnosis explains)
// from the rest.
class ConfigFileManagerError : public Error {
public:
    enum class Kind { appleScriptFailed, apacheRestartFailed, privilegedHelperFailed, unsafeSite };

    // The administrator prompt could not run its script, or was cancelled: `message` unchanged. A cancelled prompt
    // ran nothing.
    static ConfigFileManagerError appleScriptFailed(const QString& message, Written written = Written::unknown);
    // The files were installed, but the restart printed its failure marker: "Config was written, but the Apache
    // restart failed: <output>".
    static ConfigFileManagerError apacheRestartFailed(const QString& output);
    // A root helper job failed, or several-accounts mode refuses the list: "Privileged action failed: <message>".
    static ConfigFileManagerError privilegedHelperFailed(const QString& message);
    // A site name or folder cannot be written into configuration: `message` unchanged. Nothing has been written.
    static ConfigFileManagerError unsafeSite(const QString& message);

    Kind kind() const noexcept { return m_kind; }
    // The message without its prefix: the text of the helper's refusal, for instance.
    const QString& detail() const noexcept { return m_detail; }
    // The text of what the restart printed, for `apacheRestartFailed` only.
    std::optional<QString> restartOutput() const;

private:
    ConfigFileManagerError(Kind kind, QString detail, QString message, Written written);

    Kind m_kind;
    QString m_detail;
};
