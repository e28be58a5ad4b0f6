#pragma once

#include "VintoraCore/Setup/Recipe.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// Runs `recipe` on this Mac off the interface thread, skipping what is done already: nothing when every step
// succeeded, else what failed ("Step <n> (<title>) failed: <message>").
QCoro::Task<std::optional<QString>> runRecipeLive(Recipe recipe);
