#pragma once

#include <QString>

#include <functional>

// Saves the site list after one site's stored environment changed, and puts the old environment back when the save
// fails. The failure is printed as "Error: " and its message. A save that had already written files when it failed is
// run once more with the old environment, and its outcome is told: "The previous <setting> setting was restored." or
// "Restoring the previous <setting> setting also failed: " and the message. Returns whether the first save went
// through; a save that did not always ends the command with status 1.
bool savedOrPutBack(const std::function<void()>& save, const std::function<void()>& putBack, const QString& setting);
