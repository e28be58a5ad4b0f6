#pragma once

#include "VintoraCore/Setup/Recipe.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the setup wizard says before it starts, given the steps still to run: the password prompts that will come,
// and the "Background Items Added" notices that macOS may show.
namespace PasswordPlan {

// `homebrewAsks`: Homebrew will not go to /opt/homebrew, so its installer asks for a password of its own.
QStringList prompts(const QList<RecipeStep>& pending, bool homebrewAsks);
std::optional<QString> backgroundNotice(const QList<RecipeStep>& pending);

} // namespace PasswordPlan
