#pragma once

#include "VintoraCore/Records/PHPCatalog.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// How a template fills an empty site folder with a project.
struct Scaffold {
    enum class Kind { none, composerCreateProject, wordPress, drupal, joomla };

    Kind kind = Kind::none;
    // The Composer "vendor/name" of `composerCreateProject`; empty for the other kinds.
    QString package;

    static Scaffold composer(const QString& package) { return {Kind::composerCreateProject, package}; }

    bool operator==(const Scaffold&) const = default;

    // {"<kind>": {}}, with {"package": ...} for `composerCreateProject`. Decoding throws `Error` with "Invalid number
    // of keys found, expected one." unless exactly one kind is named, and for a missing or non-text package.
    QJsonObject toJson() const;
    static Scaffold fromJson(const QJsonObject& object);
};

// A file written into the site folder when nothing of its name is there yet.
struct StarterFile {
    QString path;
    QString contents;

    bool operator==(const StarterFile&) const = default;
};

// How a site folder becomes a working site: its Homebrew formulae, PHP, database, project installer, starter files
// and document root.
struct SiteTemplate {
    QString id;
    QString title;
    QString summary;
    // Relative to the site folder; empty for the folder itself.
    QString docrootSubpath;
    QStringList brewPackages;
    // As the PHP catalog writes it ("8.3"); empty for a template that runs no PHP.
    QString defaultPHP;
    QMap<QString, QString> iniOverrides;
    bool needsDatabase = false;
    Scaffold scaffold;
    QList<StarterFile> starterFiles;

    bool operator==(const SiteTemplate&) const = default;

    bool usesPHP() const { return !defaultPHP.isEmpty(); }

    // What makes the template unusable against `phpCatalog`, one message a problem, in rule order; empty when it
    // is fine.
    QStringList validationErrors(const QList<PHPVersion>& phpCatalog) const;
    // The same against the PHP catalog in effect.
    QStringList validationErrors() const;

    // All ten keys; decoding needs each of them with its type, ignores any other key, and throws `Error` otherwise.
    QJsonObject toJson() const;
    static SiteTemplate fromJson(const QJsonObject& object);

    // A character below U+0020, U+007F, U+0085, U+2028 or U+2029.
    static bool hasControlCharacter(const QString& text);
    // Whether the first match of `pattern` covers all of `text`, a trailing line feed included.
    static bool matches(const QString& text, const QString& pattern);
};

// The templates on offer: the built-in nine, or the user's own list in ~/.config/vintora/templates.json.
namespace TemplateCatalog {

const QList<SiteTemplate>& builtIn();
QString defaultOverridePath();

// The file's templates when it reads, decodes to a list that is not empty, has no id twice and every template in it
// validates against `phpCatalog`; the built-in list otherwise. Reads the file afresh and never fails.
QList<SiteTemplate> load(const QString& overridePath, const QList<PHPVersion>& phpCatalog);
QList<SiteTemplate> load();

// The first template with this id.
std::optional<SiteTemplate> find(const QList<SiteTemplate>& templates, const QString& id);

} // namespace TemplateCatalog
