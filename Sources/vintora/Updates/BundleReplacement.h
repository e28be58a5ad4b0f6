#pragma once

#include <QString>

#include <functional>

class CommandRunning;

// Puts the app bundle inside `archive` (a gzipped tar holding one folder of the bundle's name) in the place of
// `bundle`. The new bundle is unpacked beside the old one first, and the old one is moved aside only for the two
// renames, so that a failure at any point leaves a working app where it was; should even the move back fail, the old
// app is kept where it was moved aside and the error says where. Throws `Error`.
void replaceBundle(const QString& archive, const QString& bundle, CommandRunning& runner);

// Moves a file or folder; false when it did not. The moves of the bundle go through one.
using Renaming = std::function<bool(const QString& from, const QString& to)>;
void replaceBundle(const QString& archive, const QString& bundle, CommandRunning& runner, const Renaming& rename);
