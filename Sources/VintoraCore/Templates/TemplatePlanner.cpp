/*
 * Turns a template, a site, the user's choices and a snapshot of machine facts into an ordered
 * list of changes, without making any of them. The planner first runs through its refusals,
 * settling the PHP entry, ini settings and database name on the way, and only then builds the
 * list, so a caller gets a whole plan or an exception. Nothing is kept between calls: the machine
 * is seen only through the facts passed in. The order of the list matters, because the changes are
 * carried out in that order.
 */
#include "VintoraCore/Templates/TemplatePlanner.h"

#include "VintoraCore/Templates/TemplateError.h"

namespace {

using Mode = SiteEnvironment::Mode;

const QString iniKeyPattern = QStringLiteral("^[a-z_][a-z0-9_.]*$");
const QString databaseNamePattern = QStringLiteral("^[A-Za-z0-9_$]{1,64}$");
constexpr int maximumDatabaseName = 64;
constexpr int lastNumberedName = 1000;

// The first piece, before the leading slash, is always empty and is skipped. Another empty piece
// means a doubled or trailing slash, so "/a//b", "/a/" and "/" itself are refused, as is
// "/a/../b".
bool isSafeAbsolutePath(const QString& path)
{
    if (!path.startsWith(u'/') || SiteTemplate::hasControlCharacter(path))
        return false;
    const QStringList pieces = path.split(u'/');
    return std::none_of(pieces.begin() + 1, pieces.end(),
                        [](const QString& piece) { return piece.isEmpty() || piece == u"." || piece == u".."; });
}

// Installed formulae are known by short name, so a tapped one such as "owner/tap/tool" has to be
// looked up as "tool".
QString shortFormula(const QString& formula)
{
    const QStringList pieces = formula.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? formula : pieces.last();
}

QString phpVersionFor(const SiteTemplate& siteTemplate, const TemplateOptions& options)
{
    if (options.mode == Mode::pro && options.phpVersion)
        return *options.phpVersion;
    return siteTemplate.defaultPHP;
}

// The template's settings come first and the user's replace those with the same key. A semicolon
// is refused in a value because it starts a comment in ini syntax.
QMap<QString, QString> iniSettingsFor(const SiteTemplate& siteTemplate, const TemplateOptions& options)
{
    QMap<QString, QString> settings = siteTemplate.iniOverrides;
    if (options.mode != Mode::pro)
        return settings;
    for (auto entry = options.iniOverrides.cbegin(); entry != options.iniOverrides.cend(); ++entry) {
        if (!SiteTemplate::matches(entry.key(), iniKeyPattern) || SiteTemplate::hasControlCharacter(entry.value())
            || entry.value().contains(u';'))
            throw TemplateError::iniOverrideInvalid(entry.key());
        settings.insert(entry.key(), entry.value());
    }
    return settings;
}

// The name itself when it is free, else the first free numbered variant that still fits in 64 characters.
std::optional<QString> firstFreeName(const QString& name, const std::function<bool(const QString&)>& exists)
{
    if (!exists(name))
        return name;
    // Numbering starts at 2, since the plain name counts as the first. The base is cut to make
    // room for the suffix: a name of 64 characters becomes its first 62 plus "_2". After 1000 the
    // search gives up, which bounds the number of lookups.
    for (int number = 2; number <= lastNumberedName; ++number) {
        const QString suffix = u'_' + QString::number(number);
        const QString candidate = name.left(maximumDatabaseName - suffix.size()) + suffix;
        if (!exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

// A name picked in pro mode is used exactly or refused, never renumbered; a derived name moves on
// to a free number instead.
QString databaseNameFor(const Domain& site, const TemplateOptions& options, const PlanningFacts& facts)
{
    if (options.mode == Mode::pro && options.databaseName) {
        const QString& name = *options.databaseName;
        if (!SiteTemplate::matches(name, databaseNamePattern))
            throw TemplateError::databaseNameInvalid(name);
        // The prefix alone is not a name: with prefix "ann_", "ann_" is refused and "ann_shop"
        // passes.
        if (!name.startsWith(facts.databasePrefix) || name.size() <= facts.databasePrefix.size())
            throw TemplateError::databaseNameNeedsPrefix(name, facts.databasePrefix);
        if (facts.databaseExists(name))
            throw TemplateError::databaseHasTables(name);
        return name;
    }
    const QString wanted = TemplatePlanner::databaseName(site.name, facts.databasePrefix);
    const auto free = firstFreeName(wanted, facts.databaseExists);
    if (!free)
        throw TemplateError::databaseHasTables(wanted);
    return *free;
}

QStringList wantedFormulae(const SiteTemplate& siteTemplate, const std::optional<PHPVersion>& php, bool nginx)
{
    QStringList wanted;
    if (php)
        wanted << php->formula;
    if (nginx)
        wanted << QStringLiteral("nginx");
    wanted << siteTemplate.brewPackages;
    // Keeps the first of equal entries, so a template that lists nginx itself does not get it
    // installed twice.
    wanted.removeDuplicates();
    return wanted;
}

} // namespace

QString PlannedChange::title() const
{
    switch (kind) {
    case Kind::brewInstall:
        return "Install " + text;
    case Kind::createFolder:
        return "Create folder " + text;
    case Kind::writeFile:
        return "Write " + text;
    case Kind::skipExistingFile:
        return "Keep existing " + text;
    case Kind::createDatabase:
        return "Create database " + text;
    case Kind::runScaffold:
        switch (scaffold.kind) {
        case Scaffold::Kind::none:
            return QStringLiteral("No project installer");
        case Scaffold::Kind::composerCreateProject:
            return "Install " + scaffold.package + " with Composer";
        case Scaffold::Kind::wordPress:
            return QStringLiteral("Download WordPress");
        case Scaffold::Kind::drupal:
            return QStringLiteral("Install Drupal with Composer");
        case Scaffold::Kind::joomla:
            return QStringLiteral("Download Joomla");
        }
        // Reached only when the scaffold kind matches no case above; the title then falls back to
        // the text.
        break;
    case Kind::setEnvironment:
        return "Use the PHP " + environment.phpVersion + " environment"
               + (environment.usesNginx() ? QStringLiteral(" on nginx") : QString());
    case Kind::setDocroot:
        return "Serve the site from " + text;
    case Kind::note:
        return text;
    case Kind::configureMail:
        return QStringLiteral("Send mail to Mailpit");
    }
    return text;
}

QList<PlannedChange> TemplatePlanner::plan(const SiteTemplate& siteTemplate, const Domain& site,
                                           const TemplateOptions& options, const PlanningFacts& facts)
{
    if (const QStringList problems = siteTemplate.validationErrors(facts.phpCatalog); !problems.isEmpty())
        throw TemplateError::templateInvalid(problems);
    if (!Domain::isValidHostName(site.name))
        throw TemplateError::domainUnsafe(site.name);
    if (!isSafeAbsolutePath(site.path))
        throw TemplateError::pathUnsafe(site.path);
    if (facts.isOffloaded)
        throw TemplateError::offloadedSite();
    const bool nginx = options.isNginx();
    if (nginx && !siteTemplate.usesPHP())
        throw TemplateError::nginxNeedsPHP();
    if (nginx && !facts.nginxProblems.isEmpty())
        throw TemplateError::nginxNotReady(facts.nginxProblems);

    // Stays empty for a template without PHP, and the plan then has no environment or mail step.
    std::optional<PHPVersion> php;
    QMap<QString, QString> iniSettings;
    if (siteTemplate.usesPHP()) {
        const QString version = phpVersionFor(siteTemplate, options);
        const auto entry = std::find_if(facts.phpCatalog.begin(), facts.phpCatalog.end(),
                                        [&](const PHPVersion& each) { return each.version == version; });
        if (entry == facts.phpCatalog.end())
            throw TemplateError::phpVersionUnavailable(version);
        php = *entry;
        iniSettings = iniSettingsFor(siteTemplate, options);
    }
    // Settled before the folder is looked at, so a database refusal is reported ahead of a folder
    // that is not empty.
    const QString database = siteTemplate.needsDatabase ? databaseNameFor(site, options, facts) : QString();

    const std::optional<bool> folderEmpty = facts.isDirectoryEmpty(site.path);
    const bool installsProject = siteTemplate.scaffold.kind != Scaffold::Kind::none;
    // The answer has three states: a missing folder compares unequal to false and passes, as does
    // an empty one. Only a folder with content is refused.
    if (installsProject && folderEmpty == false)
        throw TemplateError::folderNotEmptyForScaffold();

    QList<PlannedChange> changes;
    for (const QString& formula : wantedFormulae(siteTemplate, php, nginx)) {
        if (!facts.installed.contains(shortFormula(formula)))
            changes << PlannedChange::brewInstall(formula);
    }
    // Tests whether there is an answer at all, not whether the folder is empty: no answer means
    // nothing is at the path.
    if (!folderEmpty)
        changes << PlannedChange::createFolder(site.path);
    // Must come before the starter files, because the installer runs only in an empty folder.
    if (installsProject)
        changes << PlannedChange::runScaffold(siteTemplate.scaffold);
    for (const StarterFile& file : siteTemplate.starterFiles) {
        const bool exists = facts.fileExists(site.path + u'/' + file.path);
        // The title and the change carry the path relative to the site folder; only the lookup
        // uses the full path.
        changes << (exists ? PlannedChange::skipExistingFile(file.path) : PlannedChange::writeFile(file.path));
    }
    if (!siteTemplate.docrootSubpath.isEmpty())
        changes << PlannedChange::setDocroot(site.path + u'/' + siteTemplate.docrootSubpath);
    if (siteTemplate.needsDatabase)
        changes << PlannedChange::createDatabase(database);
    if (php) {
        changes << PlannedChange::setEnvironment({
            .phpVersion = php->version,
            .mode = options.mode,
            .iniOverrides = iniSettings,
            .server = nginx ? SiteEnvironment::Server::nginx : SiteEnvironment::Server::apache,
            .frontController = installsProject,
        });
        changes << PlannedChange::configureMail();
    }
    // Notes go last and change nothing. Easy mode always lands in this branch, so applying a
    // template there moves an nginx site to Apache.
    if (!nginx) {
        if (facts.existingEnvironment && facts.existingEnvironment->usesNginx())
            changes << PlannedChange::note(QStringLiteral("This site is served by nginx now; the template switches it "
                                                          "to Apache. Choose Pro and nginx to keep nginx."));
    } else {
        changes << PlannedChange::note(
            QStringLiteral("nginx does not read .htaccess; rewrite rules written for Apache are ignored."));
        if (facts.fileExists(site.path + QStringLiteral("/.htaccess")))
            changes << PlannedChange::note(
                QStringLiteral(".htaccess found in this folder; its rules will not apply on nginx."));
    }
    return changes;
}

// With no prefix, "123shop.test" becomes "s_123shop_test"; with prefix "ann_" it becomes
// "ann_123shop_test". Lowering comes first, since cleaning would turn capitals into underscores.
// Cutting takes from the end, which spares the prefix. Different sites can share a result, as
// "my-shop" and "my.shop" do; the numbering in the plan separates them.
QString TemplatePlanner::databaseName(const QString& siteName, const QString& prefix)
{
    QString name = prefix + sanitized(siteName.toLower());
    if (prefix.isEmpty() && !name.isEmpty() && name.front().isDigit())
        name.prepend(QStringLiteral("s_"));
    return name.left(maximumDatabaseName);
}

QString TemplatePlanner::sanitized(const QString& text)
{
    QString result;
    // Walks whole code points, so a character stored as two UTF-16 units gives one underscore, not
    // two.
    for (const char32_t scalar : text.toUcs4()) {
        const bool kept = (scalar >= U'a' && scalar <= U'z') || (scalar >= U'0' && scalar <= U'9');
        result.append(kept ? QChar(char16_t(scalar)) : QChar(u'_'));
    }
    return result;
}
