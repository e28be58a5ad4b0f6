#pragma once

#include <QString>

// Homebrew's environment line in the user's ~/.zprofile, so that new Terminal windows find Homebrew's programs.
namespace ShellProfile {

// "<home>/.zprofile".
QString path(const QString& home);
// The profile mentions "brew shellenv" anywhere, a comment included; a missing or unreadable profile does not.
bool hasBrewShellenv(const QString& home);
// Appends Homebrew's block once, writing through a profile that is a symbolic link (into a dotfiles repository,
// say) and keeping its mode. Throws `Error`, changing nothing, when the profile exists but is not UTF-8 text or
// cannot be written.
void ensureBrewShellenv(const QString& prefix, const QString& home);

} // namespace ShellProfile
