#include "VintoraCore/Records/AppConfiguration.h"

#include "VintoraCore/Support/Error.h"

#include <QJsonValue>

namespace {

AppConfiguration preset(QString vhosts, QString cert, QString key, QString restart, QString data)
{
    AppConfiguration configuration;
    configuration.vhostsPath = std::move(vhosts);
    configuration.sslCertPath = std::move(cert);
    configuration.sslKeyPath = std::move(key);
    configuration.apacheRestartCommand = std::move(restart);
    configuration.mysqlDataPath = std::move(data);
    return configuration;
}

AppConfiguration homebrewPreset(const QString& prefix)
{
    return preset(prefix + "/etc/httpd/extra/httpd-vhosts.conf", prefix + "/etc/httpd/ssl/localhost+2.pem",
                  prefix + "/etc/httpd/ssl/localhost+2-key.pem", prefix + "/bin/apachectl restart",
                  prefix + "/var/mysql");
}

const QString appleSiliconPrefix = QStringLiteral("/opt/homebrew");
const QString intelPrefix = QStringLiteral("/usr/local");

QString requiredText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        throw Error(QStringLiteral("The key \"%1\" %2.").arg(key, value.isUndefined() ? "is missing" : "is not text"));
    return value.toString();
}

template <typename Value>
std::optional<Value> optionalValue(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if constexpr (std::is_same_v<Value, bool>) {
        if (value.isBool())
            return value.toBool();
        throw Error(QStringLiteral("The key \"%1\" is not true or false.").arg(key));
    } else {
        if (value.isString())
            return value.toString();
        throw Error(QStringLiteral("The key \"%1\" is not text.").arg(key));
    }
}

template <typename Value>
void insertPresent(QJsonObject& object, const char* key, const std::optional<Value>& value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

} // namespace

bool AppConfiguration::usesSystemApache() const
{
    return vhostsPath.startsWith(u"/private/etc/apache2") || vhostsPath.startsWith(u"/etc/apache2");
}

std::optional<QString> AppConfiguration::apacheCommand(const QString& verb) const
{
    const QString restart = QStringLiteral("restart");
    if (verb == restart)
        return apacheRestartCommand;
    const qsizetype at = apacheRestartCommand.lastIndexOf(restart);
    if (at < 0)
        return std::nullopt;
    return QString(apacheRestartCommand).replace(at, restart.size(), verb);
}

AppConfiguration AppConfiguration::defaultAppleSilicon()
{
    return homebrewPreset(appleSiliconPrefix);
}

AppConfiguration AppConfiguration::defaultIntel()
{
    return homebrewPreset(intelPrefix);
}

AppConfiguration AppConfiguration::defaultNative()
{
    return preset("/private/etc/apache2/extra/httpd-vhosts.conf", "/private/etc/apache2/ssl/server.crt",
                  "/private/etc/apache2/ssl/server.key", "apachectl restart", "/usr/local/mysql/data");
}

AppConfiguration AppConfiguration::defaultMAMP()
{
    return preset("/Applications/MAMP/conf/apache/extra/httpd-vhosts.conf", "/Applications/MAMP/conf/apache/server.crt",
                  "/Applications/MAMP/conf/apache/server.key", "/Applications/MAMP/bin/apache2/bin/apachectl restart",
                  "/Applications/MAMP/db/mysql57");
}

AppConfiguration AppConfiguration::defaultXAMPP()
{
    return preset("/Applications/XAMPP/xamppfiles/etc/extra/httpd-vhosts.conf",
                  "/Applications/XAMPP/xamppfiles/etc/ssl.crt/server.crt",
                  "/Applications/XAMPP/xamppfiles/etc/ssl.key/server.key",
                  "/Applications/XAMPP/xamppfiles/xampp restartapache", "/Applications/XAMPP/xamppfiles/var/mysql");
}

AppConfiguration AppConfiguration::homebrewDefault(const std::optional<QString>& brewPrefix, const QString& machine)
{
    if (brewPrefix == intelPrefix)
        return defaultIntel();
    if (brewPrefix == appleSiliconPrefix)
        return defaultAppleSilicon();
    return machine == u"x86_64" ? defaultIntel() : defaultAppleSilicon();
}

AppConfiguration AppConfiguration::adaptedToHomebrew(const std::optional<QString>& prefix,
                                                     const std::function<bool(const QString&)>& fileExists) const
{
    if (prefix != appleSiliconPrefix && prefix != intelPrefix)
        return *this;
    const QString other = *prefix == appleSiliconPrefix ? intelPrefix : appleSiliconPrefix;
    if (!vhostsPath.startsWith(other + "/etc/httpd/") || fileExists(other + "/bin/brew"))
        return *this;

    AppConfiguration moved = *this;
    for (QString* field : {&moved.vhostsPath, &moved.sslCertPath, &moved.sslKeyPath, &moved.apacheRestartCommand,
                           &moved.mysqlDataPath}) {
        if (field->startsWith(other + u'/'))
            field->replace(0, other.size(), *prefix);
    }
    return moved;
}

QJsonObject AppConfiguration::toJson() const
{
    QJsonObject object{{"vhostsPath", vhostsPath},
                       {"sslCertPath", sslCertPath},
                       {"sslKeyPath", sslKeyPath},
                       {"apacheRestartCommand", apacheRestartCommand},
                       {"mysqlDataPath", mysqlDataPath}};
    insertPresent(object, "offloadedSiteLinks", offloadedSiteLinks);
    insertPresent(object, "setupWizardDoneFlag", setupWizardDoneFlag);
    insertPresent(object, "accountSetupDoneFlag", accountSetupDoneFlag);
    insertPresent(object, "defaultPHPVersion", defaultPHPVersion);
    insertPresent(object, "mailCatcherEnabledFlag", mailCatcherEnabledFlag);
    return object;
}

AppConfiguration AppConfiguration::fromJson(const QJsonObject& object)
{
    return AppConfiguration{requiredText(object, "vhostsPath"),
                            requiredText(object, "sslCertPath"),
                            requiredText(object, "sslKeyPath"),
                            requiredText(object, "apacheRestartCommand"),
                            requiredText(object, "mysqlDataPath"),
                            optionalValue<bool>(object, "offloadedSiteLinks"),
                            optionalValue<bool>(object, "setupWizardDoneFlag"),
                            optionalValue<bool>(object, "accountSetupDoneFlag"),
                            optionalValue<QString>(object, "defaultPHPVersion"),
                            optionalValue<bool>(object, "mailCatcherEnabledFlag")};
}
