#pragma once

#include "VintoraCore/Records/PHPCatalog.h"
#include "VintoraCore/Setup/BaseStack.h"
#include "VintoraCore/Setup/Recipe.h"
#include "VintoraCore/Setup/SetupSystem.h"

#include <QList>
#include <QString>

#include <optional>

// Which steps of the base stack this Mac has done, which missing ones matter enough to say so, and the one line
// that says it. Changes nothing.
namespace StackCheck {

struct Item {
    RecipeStep step;
    bool done = false;

    bool operator==(const Item&) const = default;
};

// Within this many seconds of boot, the services that start at boot may still be starting.
inline constexpr double startingPeriod = 180;

// The configured Apache is Homebrew's, and Homebrew is this account's (or its owner cannot be told).
bool applies(const SetupSystem& system = SetupSystem::live());

// One item per step of the base stack for `phpVersion`: else the configured default when the catalog still has it,
// else the catalog's first. Any installed PHP of the catalog counts for the PHP step.
QList<Item> live(const std::optional<QString>& phpVersion, const SetupSystem& system = SetupSystem::live());

QList<Item> check(const Recipe& recipe, const RecipeRunner::IsSatisfied& isSatisfied);

// The undone steps without which sites do not work: not the notes, the shell profile, the administrator step or
// the mail catcher.
QList<RecipeStep> missingEssentials(const QList<Item>& items);
// Apache's and MariaDB's starts are left out while the Mac has been up less than `startingPeriod`.
QList<RecipeStep> withoutStartingServices(const QList<RecipeStep>& steps, double uptime);
// Empty for no step.
QString bannerText(const QList<RecipeStep>& missing);

} // namespace StackCheck
