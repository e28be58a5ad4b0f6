#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// A site's own PHP: its version, its php.ini overrides, and the web server in front of it. A site without one is
// served by Apache's PHP module, if any.
struct SiteEnvironment {
    enum class Mode { easy, pro };
    enum class Server { apache, nginx };

    QString phpVersion;
    Mode mode = Mode::easy;
    QMap<QString, QString> iniOverrides;
    Server server = Server::apache;
    // Whether requests for paths that do not exist go to the site's index.php.
    bool frontController = true;

    bool operator==(const SiteEnvironment&) const = default;

    bool usesNginx() const { return server == Server::nginx; }

    // The stored form: `server` only when it is nginx and `frontController` only when it is false. Decoding gives
    // nothing for an object that lacks a required key or has a value of the wrong kind.
    QJsonObject toJson() const;
    static std::optional<SiteEnvironment> fromJson(const QJsonObject& object);
};

QString serverName(SiteEnvironment::Server server);
