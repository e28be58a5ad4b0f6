#include "vintora/Settings/GeneralSettings.h"

QList<ApachePreset> apachePresets(const QString& machine)
{
    const bool appleSilicon = machine == QStringLiteral("arm64");
    return {
        appleSilicon ? ApachePreset{QStringLiteral("Homebrew (Apple Silicon)"), AppConfiguration::defaultAppleSilicon}
                     : ApachePreset{QStringLiteral("Homebrew (Intel)"), AppConfiguration::defaultIntel},
        {QStringLiteral("Native macOS"), AppConfiguration::defaultNative},
        {QStringLiteral("MAMP"), AppConfiguration::defaultMAMP},
        {QStringLiteral("XAMPP"), AppConfiguration::defaultXAMPP},
    };
}

AppConfiguration withPreset(AppConfiguration current, const AppConfiguration& preset)
{
    current.vhostsPath = preset.vhostsPath;
    current.sslCertPath = preset.sslCertPath;
    current.sslKeyPath = preset.sslKeyPath;
    current.apacheRestartCommand = preset.apacheRestartCommand;
    current.mysqlDataPath = preset.mysqlDataPath;
    return current;
}

QString apacheErrorLog(const QString& machine)
{
    return machine == QStringLiteral("arm64") ? QStringLiteral("/opt/homebrew/var/log/httpd/error_log")
                                              : QStringLiteral("/usr/local/var/log/httpd/error_log");
}
