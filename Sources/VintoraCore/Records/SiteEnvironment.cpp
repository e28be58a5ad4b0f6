#include "VintoraCore/Records/SiteEnvironment.h"

#include <QJsonValue>

namespace {

std::optional<SiteEnvironment::Mode> modeNamed(const QJsonValue& value)
{
    if (value == QLatin1String("easy"))
        return SiteEnvironment::Mode::easy;
    if (value == QLatin1String("pro"))
        return SiteEnvironment::Mode::pro;
    return std::nullopt;
}

// `server` may be absent or null (Apache); anything else must name one of the two.
std::optional<SiteEnvironment::Server> serverNamed(const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull() || value == QLatin1String("apache"))
        return SiteEnvironment::Server::apache;
    if (value == QLatin1String("nginx"))
        return SiteEnvironment::Server::nginx;
    return std::nullopt;
}

std::optional<QMap<QString, QString>> overridesFrom(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    QMap<QString, QString> overrides;
    const QJsonObject object = value.toObject();
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        if (!entry.value().isString())
            return std::nullopt;
        overrides.insert(entry.key(), entry.value().toString());
    }
    return overrides;
}

} // namespace

QString serverName(SiteEnvironment::Server server)
{
    return server == SiteEnvironment::Server::nginx ? QStringLiteral("nginx") : QStringLiteral("apache");
}

QJsonObject SiteEnvironment::toJson() const
{
    QJsonObject overrides;
    for (auto entry = iniOverrides.begin(); entry != iniOverrides.end(); ++entry)
        overrides.insert(entry.key(), entry.value());
    QJsonObject object{{"phpVersion", phpVersion},
                       {"mode", mode == Mode::pro ? QStringLiteral("pro") : QStringLiteral("easy")},
                       {"iniOverrides", overrides}};
    if (usesNginx())
        object.insert("server", serverName(server));
    if (!frontController)
        object.insert("frontController", false);
    return object;
}

std::optional<SiteEnvironment> SiteEnvironment::fromJson(const QJsonObject& object)
{
    const QJsonValue version = object.value("phpVersion");
    const auto mode = modeNamed(object.value("mode"));
    const auto overrides = overridesFrom(object.value("iniOverrides"));
    const auto server = serverNamed(object.value("server"));
    const QJsonValue frontController = object.value("frontController");
    const bool frontControllerAbsent = frontController.isUndefined() || frontController.isNull();
    if (!version.isString() || !mode || !overrides || !server || (!frontControllerAbsent && !frontController.isBool()))
        return std::nullopt;
    return SiteEnvironment{version.toString(), *mode, *overrides, *server,
                           frontControllerAbsent || frontController.toBool()};
}
