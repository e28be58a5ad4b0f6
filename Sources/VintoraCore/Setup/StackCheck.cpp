#include "VintoraCore/Setup/StackCheck.h"

#include "VintoraCore/Apache/VhostRenderer.h"
#include "VintoraCore/Support/FileOwner.h"

#include <algorithm>

namespace StackCheck {

bool applies(const SetupSystem& system)
{
    if (!VhostSettings::supportsFPM(system.config(), system.prefix()))
        return false;
    const auto owner = system.brew->owner();
    return !owner || *owner == system.userName;
}

namespace {

QString chosenVersion(const std::optional<QString>& given, const SetupSystem& system, const QList<PHPVersion>& catalog)
{
    if (given)
        return *given;
    // A default that the catalog dropped would make the recipe one note, always done, and hide every missing step.
    if (const auto stored = system.config().defaultPHPVersion;
        stored && std::ranges::find(catalog, *stored, &PHPVersion::version) != catalog.end())
        return *stored;
    return catalog.isEmpty() ? QString() : catalog.first().version;
}

} // namespace

QList<Item> live(const std::optional<QString>& phpVersion, const SetupSystem& system)
{
    const QList<PHPVersion> catalog = PHPCatalog::load();
    QSet<QString> installed;
    try {
        installed = system.brew->installedFormulae();
    } catch (const Error&) {
        // A listing that fails says nothing is installed; the live checks still ask each step.
        installed.clear();
    }
    const bool anyPHP =
        std::ranges::any_of(catalog, [&](const PHPVersion& php) { return installed.contains(php.formulaName()); });
    const LiveSatisfaction satisfaction(system);

    const Recipe recipe = BaseStack::recipe(chosenVersion(phpVersion, system, catalog), true, catalog);
    return check(recipe, [&](const RecipeStep& step) {
        const bool isPHP =
            step.kind() == RecipeStep::Kind::brewInstall
            && std::ranges::any_of(catalog, [&](const PHPVersion& php) { return php.formula == step.payload(); });
        return (isPHP && anyPHP) || satisfaction.isSatisfied(step);
    });
}

QList<Item> check(const Recipe& recipe, const RecipeRunner::IsSatisfied& isSatisfied)
{
    QList<Item> items;
    for (const RecipeStep& step : recipe.steps)
        items.append({step, isSatisfied(step)});
    return items;
}

namespace {

bool isEssential(const RecipeStep& step)
{
    using Kind = RecipeStep::Kind;
    switch (step.kind()) {
    case Kind::note:
    case Kind::shellProfile:
    case Kind::administratorAccess:
    case Kind::startMailpit:
        return false;
    default:
        return !step.isBrewInstall(QStringLiteral("mailpit"));
    }
}

} // namespace

QList<RecipeStep> missingEssentials(const QList<Item>& items)
{
    QList<RecipeStep> missing;
    for (const Item& item : items)
        if (!item.done && isEssential(item.step))
            missing.append(item.step);
    return missing;
}

QList<RecipeStep> withoutStartingServices(const QList<RecipeStep>& steps, double uptime)
{
    if (!(uptime < startingPeriod))
        return steps;
    QList<RecipeStep> kept;
    for (const RecipeStep& step : steps)
        if (step.kind() != RecipeStep::Kind::startApache && step.kind() != RecipeStep::Kind::startMariaDB)
            kept.append(step);
    return kept;
}

QString bannerText(const QList<RecipeStep>& missing)
{
    if (missing.isEmpty())
        return {};
    if (missing.size() == 1)
        return "Setup is not finished (1 step left: " + missing.first().title() + ").";
    return "Setup is not finished (" + QString::number(missing.size())
           + " steps left, starting with: " + missing.first().title() + ").";
}

} // namespace StackCheck
