#pragma once

#include <QString>

class CommandRunning;

// Puts the app bundle inside `archive` (a gzipped tar holding one folder of the bundle's name) in the place of
// `bundle`. The new bundle is unpacked beside the old one first, and the old one is moved aside only for the two
// renames, so that a failure at any point leaves a working app where it was. Throws `Error`.
void replaceBundle(const QString& archive, const QString& bundle, CommandRunning& runner);
