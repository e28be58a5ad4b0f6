#include "VintoraCore/Support/ConfigFileManagerError.h"

ConfigFileManagerError::ConfigFileManagerError(Kind kind, QString detail, QString message, Written written)
    : Error(std::move(message), written)
    , m_kind(kind)
    , m_detail(std::move(detail))
{
}

ConfigFileManagerError ConfigFileManagerError::appleScriptFailed(const QString& message, Written written)
{
    return {Kind::appleScriptFailed, message, message, written};
}

ConfigFileManagerError ConfigFileManagerError::apacheRestartFailed(const QString& output)
{
    return {Kind::apacheRestartFailed, output,
            QStringLiteral("Config was written, but the Apache restart failed: ") + output, Written::unknown};
}

ConfigFileManagerError ConfigFileManagerError::privilegedHelperFailed(const QString& message)
{
    return {Kind::privilegedHelperFailed, message, QStringLiteral("Privileged action failed: ") + message,
            Written::unknown};
}

ConfigFileManagerError ConfigFileManagerError::unsafeSite(const QString& message)
{
    return {Kind::unsafeSite, message, message, Written::nothing};
}

std::optional<QString> ConfigFileManagerError::restartOutput() const
{
    if (m_kind != Kind::apacheRestartFailed)
        return std::nullopt;
    return m_detail;
}
