/*
 * Describes site templates as plain values, converts them to and from JSON, checks them against a
 * PHP catalog and chooses the list on offer. Decoding and validating are separate steps: fromJson
 * checks only that keys and types are there, and validationErrors then judges the values.
 * TemplateCatalog::load runs both over the user's file and takes that list whole or not at all,
 * falling back to the built-in one. Decoding reports trouble by throwing Error through
 * undecodable, which load catches; validation returns messages instead.
 */
#include "VintoraCore/Templates/SiteTemplate.h"

#include "VintoraCore/Records/VintoraFolders.h"
#include "VintoraCore/Support/Error.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

namespace {

// These patterns are meant for SiteTemplate::matches, which also insists that the match covers the
// whole text; the anchors alone would let a trailing line feed through.
const QString slugPattern = QStringLiteral("^[a-z0-9][a-z0-9-]*$");
const QString formulaPiecePattern = QStringLiteral("^[A-Za-z0-9][A-Za-z0-9@._+-]*$");
// No quantified group may hold a quantifier of its own that can match the same letters, or a name that almost
// matches takes a backtracking engine exponential time; each separator is therefore required inside its group.
const QString composerPackagePattern = QStringLiteral("^[a-z0-9]+([_.-][a-z0-9]+)*/[a-z0-9]+([_.-][a-z0-9]+)*$");
// Lowercase only, with dots after the first character: opcache.enable passes, Memory_Limit does
// not.
const QString iniKeyPattern = QStringLiteral("^[a-z_][a-z0-9_.]*$");

// The one table of JSON names, read by both toJson and fromJson. A new kind needs a row here, or
// it encodes as an empty object that fromJson refuses.
const QList<std::pair<Scaffold::Kind, QString>> scaffoldKeys{
    {Scaffold::Kind::none, QStringLiteral("none")},
    {Scaffold::Kind::composerCreateProject, QStringLiteral("composerCreateProject")},
    {Scaffold::Kind::wordPress, QStringLiteral("wordPress")},
    {Scaffold::Kind::drupal, QStringLiteral("drupal")},
    {Scaffold::Kind::joomla, QStringLiteral("joomla")},
};

[[noreturn]] void undecodable(const QString& why)
{
    throw Error(why);
}

// Splitting at the slash turns a leading, trailing or doubled slash into an empty piece, so the
// piece test also rejects absolute paths: "/web" gives "" and "web". Empty text gives one empty
// piece and is refused too, so a caller that allows it must test for it first.
bool isSafeRelativePath(const QString& path)
{
    if (SiteTemplate::hasControlCharacter(path) || path.contains(u'\\') || path.startsWith(u'~'))
        return false;
    const QStringList pieces = path.split(u'/');
    return std::none_of(pieces.begin(), pieces.end(),
                        [](const QString& piece) { return piece.isEmpty() || piece == u"." || piece == u".."; });
}

// Accepts a bare formula (one piece) or a tap's full name, user/tap/formula (three pieces). Two
// pieces name a tap and no formula, so they are refused.
bool isValidFormulaName(const QString& name)
{
    const QStringList pieces = name.split(u'/');
    if (pieces.size() != 1 && pieces.size() != 3)
        return false;
    return std::all_of(pieces.begin(), pieces.end(),
                       [](const QString& piece) { return SiteTemplate::matches(piece, formulaPiecePattern); });
}

QString requiredText(const QJsonObject& object, const QString& key)
{
    // A missing key yields an undefined value, which is not a string either, so one test covers
    // both cases. Empty text is accepted here; whether it may be empty is for validationErrors to
    // say.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        undecodable("The key '" + key + "' is missing or is not text.");
    return value.toString();
}

QStringList requiredTextList(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        undecodable("The key '" + key + "' is missing or is not a list.");
    QStringList texts;
    // An empty list is fine, but a single entry that is not text rejects the whole list rather
    // than being skipped.
    for (const QJsonValue& entry : value.toArray()) {
        if (!entry.isString())
            undecodable("The list '" + key + "' holds something other than text.");
        texts.append(entry.toString());
    }
    return texts;
}

QJsonObject requiredObject(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        undecodable("The key '" + key + "' is missing or is not an object.");
    return value.toObject();
}

StarterFile starterFileFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        undecodable(QStringLiteral("A starter file is not an object."));
    return {requiredText(value.toObject(), QStringLiteral("path")),
            requiredText(value.toObject(), QStringLiteral("contents"))};
}

// Fills the SiteTemplate by position, so the order here must follow the order of its members.
// Several neighbours are all QString, so swapping two of them would still compile and would put,
// say, the summary where the title belongs.
SiteTemplate make(QString id, QString title, QString summary, QString docroot, QStringList brew, QString php,
                  QMap<QString, QString> ini, bool database, Scaffold scaffold, QList<StarterFile> files = {})
{
    return {std::move(id),  std::move(title), std::move(summary), std::move(docroot),  std::move(brew),
            std::move(php), std::move(ini),   database,           std::move(scaffold), std::move(files)};
}

const QString indexPHP = QStringLiteral(R"php(<?php
// phpinfo() is only served to localhost.
if (in_array($_SERVER['REMOTE_ADDR'] ?? '', ['127.0.0.1', '::1'], true)) {
    phpinfo();
} else {
    echo 'Hello from Vintora.';
}
)php");

const QString indexHTML = QStringLiteral(R"html(<!doctype html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <title>Hello</title>
</head>
<body>
  <h1>Hello from Vintora</h1>
</body>
</html>
)html");

// TemplateCatalog::load hands this list out without validating it, so an entry added here has to
// meet the rules of validationErrors by itself, including a defaultPHP that the catalog knows and
// an id that no other entry uses.
QList<SiteTemplate> makeBuiltIn()
{
    const QMap<QString, QString> bigMemory{{QStringLiteral("memory_limit"), QStringLiteral("512M")}};
    const QStringList composer{QStringLiteral("composer")};
    using Kind = Scaffold::Kind;
    // An empty PHP version, as in static-html, is allowed only with no packages, no ini overrides,
    // no database and no scaffold. An empty docroot serves the site folder itself; the Composer
    // projects here name the subfolder that holds their public files.
    return {
        make("plain-php", "Plain PHP", "An index.php that shows phpinfo() on localhost.", "", {}, "8.3", {}, false, {},
             {{"index.php", indexPHP}}),
        make("static-html", "Static HTML", "A single index.html, no PHP.", "", {}, "", {}, false, {},
             {{"index.html", indexHTML}}),
        make("wordpress", "WordPress", "Latest WordPress via wp-cli with a new database.", "", {"wp-cli"}, "8.3",
             bigMemory, true, {Kind::wordPress, {}}),
        make("drupal", "Drupal", "Drupal recommended project via Composer with a new database.", "web", composer, "8.5",
             bigMemory, true, Scaffold::composer("drupal/recommended-project")),
        make("drupal-cms", "Drupal CMS", "Drupal CMS via Composer with a new database: Drupal with ready-made recipes.",
             "web", composer, "8.4", bigMemory, true, Scaffold::composer("drupal/cms")),
        make("laravel", "Laravel", "A new Laravel app via Composer with a new database.", "public", composer, "8.3", {},
             true, Scaffold::composer("laravel/laravel")),
        make("joomla", "Joomla", "Latest Joomla full package with a new database.", "", {}, "8.3", bigMemory, true,
             {Kind::joomla, {}}),
        make("symfony", "Symfony", "A new Symfony skeleton via Composer with a new database.", "public", composer,
             "8.3", {}, true, Scaffold::composer("symfony/skeleton")),
        make("codeigniter", "CodeIgniter", "A new CodeIgniter 4 app via Composer with a new database.", "public",
             composer, "8.3", {}, true, Scaffold::composer("codeigniter4/appstarter")),
    };
}

} // namespace

QJsonObject Scaffold::toJson() const
{
    // The package is written for composerCreateProject alone; one set on another kind is dropped,
    // so such a value does not come back equal after a round trip.
    const QJsonObject payload = kind == Kind::composerCreateProject ? QJsonObject{{"package", package}} : QJsonObject{};
    for (const auto& [each, key] : scaffoldKeys) {
        if (each == kind)
            return {{key, payload}};
    }
    return {};
}

Scaffold Scaffold::fromJson(const QJsonObject& object)
{
    // Only names from the table are counted, so an unknown extra key is ignored: joomla beside a
    // foreign key still counts 1, joomla beside drupal counts 2 and throws, and an empty object
    // counts 0 and throws.
    const auto known = std::count_if(scaffoldKeys.begin(), scaffoldKeys.end(),
                                     [&](const auto& entry) { return object.contains(entry.second); });
    if (known != 1)
        undecodable(QStringLiteral("Invalid number of keys found, expected one."));
    // The count of exactly one guarantees that the search finds an entry, so its result can be
    // dereferenced without a test.
    const auto& [kind, key] = *std::find_if(scaffoldKeys.begin(), scaffoldKeys.end(),
                                            [&](const auto& entry) { return object.contains(entry.second); });
    // Every kind needs an object as its value, even those that carry nothing: {"joomla": null}
    // throws.
    const QJsonObject payload = requiredObject(object, key);
    if (kind == Kind::composerCreateProject)
        return composer(requiredText(payload, QStringLiteral("package")));
    return {kind, {}};
}

bool SiteTemplate::hasControlCharacter(const QString& text)
{
    const QList<uint> scalars = text.toUcs4();
    return std::any_of(scalars.begin(), scalars.end(), [](uint scalar) {
        // Tab (0x09) and line feed (0x0A) count as control characters, a space (0x20) does not.
        // The last three values are line breaks outside ASCII.
        return scalar < 0x20 || scalar == 0x7F || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
    });
}

bool SiteTemplate::matches(const QString& text, const QString& pattern)
{
    // The few patterns are compiled once each; the cache is per thread, so no lock is needed.
    thread_local QHash<QString, QRegularExpression> compiled;
    auto found = compiled.find(pattern);
    if (found == compiled.end())
        found = compiled.insert(pattern, QRegularExpression(pattern));
    const QRegularExpressionMatch match = found->match(text);
    // In these patterns $ also matches just before a final line feed: for "laravel" plus a line
    // feed the match ends at 7 while the text is 8 long, so the comparison with the size refuses
    // it. Because only the first match is looked at, a pattern like a|ab would refuse "ab".
    return match.hasMatch() && match.capturedStart() == 0 && match.capturedEnd() == text.size();
}

// Collects every problem instead of stopping at the first, so the checks must not rely on earlier
// ones having passed. The object is left unchanged.
QStringList SiteTemplate::validationErrors(const QList<PHPVersion>& phpCatalog) const
{
    QStringList errors;
    if (!matches(id, slugPattern))
        errors << "id '" + id + "' is not a lowercase slug";
    if (!docrootSubpath.isEmpty() && !isSafeRelativePath(docrootSubpath))
        errors << "docrootSubpath '" + docrootSubpath + "' is not a safe relative path";
    for (const StarterFile& file : starterFiles) {
        if (file.path.isEmpty() || !isSafeRelativePath(file.path))
            errors << "starter file path '" + file.path + "' is not a safe relative path";
    }
    if (!defaultPHP.isEmpty()) {
        // Versions are compared as text, so "8.3" has to be written just as the catalog writes it;
        // "8.3.0" would not be found.
        if (std::none_of(phpCatalog.begin(), phpCatalog.end(),
                         [&](const PHPVersion& entry) { return entry.version == defaultPHP; }))
            errors << "defaultPHP '" + defaultPHP + "' is not in the PHP catalog";
    } else if (scaffold.kind != Scaffold::Kind::none || needsDatabase || !iniOverrides.isEmpty()
               || !brewPackages.isEmpty()) {
        // Without a PHP version a template may only place starter files and set a document root; a
        // scaffold, database, ini override or brew package each makes a version necessary.
        errors << QStringLiteral("defaultPHP is empty but the template needs PHP");
    }
    for (const QString& name : brewPackages) {
        if (!isValidFormulaName(name))
            errors << "brew package '" + name + "' is not a valid formula name";
    }
    // Only this kind takes its package from the template, so only here is it checked. "drupal/cms"
    // passes; "symfony" without a vendor and "Laravel/laravel" with a capital do not.
    if (scaffold.kind == Scaffold::Kind::composerCreateProject && !matches(scaffold.package, composerPackagePattern))
        errors << "composer package '" + scaffold.package + "' is not vendor/name";
    for (auto entry = iniOverrides.cbegin(); entry != iniOverrides.cend(); ++entry) {
        if (!matches(entry.key(), iniKeyPattern))
            errors << "ini key '" + entry.key() + "' is not valid";
        // In an ini file a semicolon starts a comment and a line break starts a new directive, so
        // either would change more than the one value.
        if (hasControlCharacter(entry.value()) || entry.value().contains(u';'))
            errors << "ini value for '" + entry.key() + "' is not valid";
    }
    return errors;
}

QStringList SiteTemplate::validationErrors() const
{
    return validationErrors(PHPCatalog::load());
}

QJsonObject SiteTemplate::toJson() const
{
    QJsonObject ini;
    for (auto entry = iniOverrides.cbegin(); entry != iniOverrides.cend(); ++entry)
        ini.insert(entry.key(), entry.value());
    QJsonArray files;
    for (const StarterFile& file : starterFiles)
        files.append(QJsonObject{{"path", file.path}, {"contents", file.contents}});
    return {
        {"id", id},
        {"title", title},
        {"summary", summary},
        {"docrootSubpath", docrootSubpath},
        {"brewPackages", QJsonArray::fromStringList(brewPackages)},
        {"defaultPHP", defaultPHP},
        {"iniOverrides", ini},
        {"needsDatabase", needsDatabase},
        {"scaffold", scaffold.toJson()},
        {"starterFiles", files},
    };
}

// Fields are read in a fixed order, and the first one that is missing or of the wrong type throws,
// so a file with several mistakes reports only one. The result may still be invalid: an id with
// capitals decodes without complaint.
SiteTemplate SiteTemplate::fromJson(const QJsonObject& object)
{
    SiteTemplate decoded;
    decoded.id = requiredText(object, QStringLiteral("id"));
    decoded.title = requiredText(object, QStringLiteral("title"));
    decoded.summary = requiredText(object, QStringLiteral("summary"));
    decoded.docrootSubpath = requiredText(object, QStringLiteral("docrootSubpath"));
    decoded.brewPackages = requiredTextList(object, QStringLiteral("brewPackages"));
    decoded.defaultPHP = requiredText(object, QStringLiteral("defaultPHP"));
    const QJsonObject ini = requiredObject(object, QStringLiteral("iniOverrides"));
    for (auto entry = ini.begin(); entry != ini.end(); ++entry) {
        // Numbers are not converted: {"memory_limit": 512} throws, while "512M" is taken as it
        // stands.
        if (!entry.value().isString())
            undecodable("The ini override '" + entry.key() + "' is not text.");
        decoded.iniOverrides.insert(entry.key(), entry.value().toString());
    }
    const QJsonValue database = object.value(QStringLiteral("needsDatabase"));
    // Neither 0 and 1 nor the text "true" is accepted, and a missing key does not count as false.
    if (!database.isBool())
        undecodable(QStringLiteral("The key 'needsDatabase' is missing or is not true or false."));
    decoded.needsDatabase = database.toBool();
    decoded.scaffold = Scaffold::fromJson(requiredObject(object, QStringLiteral("scaffold")));
    const QJsonValue files = object.value(QStringLiteral("starterFiles"));
    if (!files.isArray())
        undecodable(QStringLiteral("The key 'starterFiles' is missing or is not a list."));
    for (const QJsonValue& file : files.toArray())
        decoded.starterFiles.append(starterFileFromJson(file));
    return decoded;
}

const QList<SiteTemplate>& TemplateCatalog::builtIn()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost nothing.
    static const QList<SiteTemplate> templates = makeBuiltIn();
    return templates;
}

QString TemplateCatalog::defaultOverridePath()
{
    return vintoraConfigFile(QStringLiteral("templates.json"));
}

QList<SiteTemplate> TemplateCatalog::load(const QString& overridePath, const QList<PHPVersion>& phpCatalog)
{
    QFile file(overridePath);
    // A missing file is the ordinary case of a user without a list, so it is handled like an
    // unreadable one, without a message.
    if (!file.open(QIODevice::ReadOnly))
        return builtIn();
    QJsonParseError parsing;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parsing);
    if (parsing.error != QJsonParseError::NoError || !document.isArray())
        return builtIn();
    QList<SiteTemplate> templates;
    QSet<QString> ids;
    try {
        for (const QJsonValue& entry : document.array()) {
            if (!entry.isObject())
                return builtIn();
            templates.append(SiteTemplate::fromJson(entry.toObject()));
        }
    } catch (const Error&) {
        // A user's list that does not decode counts as no list at all: the built-in templates stand in for it.
        return builtIn();
    }
    // A repeated id would leave the later template out of reach, since find stops at the first
    // match; the whole list is refused instead.
    for (const SiteTemplate& each : templates) {
        if (ids.contains(each.id))
            return builtIn();
        ids.insert(each.id);
    }
    // The user's list replaces the built-in one and is never merged with it. One template with a
    // single problem, such as a defaultPHP that the catalog lacks, therefore drops all the others
    // too.
    const bool allValid = std::all_of(templates.begin(), templates.end(), [&](const SiteTemplate& each) {
        return each.validationErrors(phpCatalog).isEmpty();
    });
    // all_of is true for an empty list, so emptiness needs its own test; otherwise a file holding
    // [] would offer no templates at all.
    return templates.isEmpty() || !allValid ? builtIn() : templates;
}

QList<SiteTemplate> TemplateCatalog::load()
{
    return load(defaultOverridePath(), PHPCatalog::load());
}

std::optional<SiteTemplate> TemplateCatalog::find(const QList<SiteTemplate>& templates, const QString& id)
{
    const auto found =
        std::find_if(templates.begin(), templates.end(), [&](const SiteTemplate& each) { return each.id == id; });
    // Returns a copy, so the result stays usable after the list is gone; an unknown id gives
    // nothing.
    return found == templates.end() ? std::nullopt : std::optional(*found);
}
