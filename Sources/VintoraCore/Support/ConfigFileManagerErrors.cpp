#include "VintoraCore/Support/ConfigFileManagerErrors.h"

AppleScriptFailed::AppleScriptFailed(const QString& message, Written written)
    : Error(message, written)
{
}

PrivilegedHelperFailed::PrivilegedHelperFailed(QString detail)
    : Error(QStringLiteral("Privileged action failed: ") + detail)
    , m_detail(std::move(detail))
{
}

ApacheRestartFailed::ApacheRestartFailed(QString output)
    : Error(QStringLiteral("Config was written, but the Apache restart failed: ") + output)
    , m_output(std::move(output))
{
}

UnsafeSite::UnsafeSite(const QString& message)
    : Error(message, Written::nothing)
{
}
